// Answers of the overseas fund API: a directory page and a NAV page read from the same bytes
// either give rows that keep the source's promises or fail with a ParseFailed (or the JSON
// reader's type error for a row that is not an object).
#include "core/common/Json.h"
#include "marketdata/error/MarketDataError.h"
#include "marketdata/provider/EastMoneyHkFundProvider.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace lkx::marketdata;
    using provider::EastMoneyHkFundProvider;
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    try {
        for (const auto& entry : EastMoneyHkFundProvider::parseDirectoryPage(body).entries)
            if (entry.code.empty() || entry.hkfcode.empty() || (entry.nav && !std::isfinite(*entry.nav)))
                std::abort();
    } catch (const error::MarketDataError::ParseFailed&) {
    } catch (const lkx::common::JsonDecodeError&) {
    }
    for (const auto& expected : {std::optional<std::string>(), std::optional<std::string>("968001")}) {
        try {
            const auto page = EastMoneyHkFundProvider::parseNavPage(body, "1001", 0, 20, expected);
            for (const auto& row : page.rows)
                if (!(row.nav > 0) || !std::isfinite(row.nav) || (row.changeRate && !std::isfinite(*row.changeRate)))
                    std::abort();
        } catch (const error::MarketDataError::ParseFailed&) {
        } catch (const lkx::common::JsonDecodeError&) {
        }
    }
    return 0;
}
