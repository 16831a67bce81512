// Answers of the Danjuan platform: an identity and a NAV page read from the same bytes either
// keep the source's promises or fail with a ParseFailed (or the JSON reader's type error).
#include "core/common/Json.h"
#include "marketdata/error/MarketDataError.h"
#include "marketdata/provider/DanjuanHkFundProvider.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace lkx::marketdata;
    using provider::DanjuanHkFundProvider;
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    try {
        const auto observation = DanjuanHkFundProvider::parseIdentity(body, "968001");
        if (observation && observation->code != "968001")
            std::abort();
    } catch (const error::MarketDataError::ParseFailed&) {
    }
    try {
        for (const auto& row : DanjuanHkFundProvider::parseNavPage(body, "968001", 1, 20).rows)
            if (!(row.nav > 0) || !std::isfinite(row.nav))
                std::abort();
    } catch (const error::MarketDataError::ParseFailed&) {
    } catch (const lkx::common::JsonDecodeError&) {
    }
    return 0;
}
