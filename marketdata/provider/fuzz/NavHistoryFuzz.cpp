// NAV history pages are outside JSON: a walk over any answers gives sorted points inside the
// range or fails with a ParseFailed, the JSON reader's error or the transport's.
#include "core/common/Json.h"
#include "marketdata/error/MarketDataError.h"
#include "marketdata/provider/EastMoneyNavHistoryProvider.h"
#include "marketdata/provider/fuzz/FundFuzzTransport.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace lkx::marketdata;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto from = model::LocalDate::of(2024, 1, 2);
    const auto to = model::LocalDate::of(2024, 12, 31);
    for (bool bounded : {false, true}) {
        const provider::EastMoneyNavHistoryProvider source(std::make_shared<provider::fuzzing::FuzzTransport>(input),
                                                           config::MarketDataConfig());
        try {
            const auto range = bounded ? source.fetchRangeProven("000001", from, to)
                                       : source.fetchRangeProven("000001", std::nullopt, std::nullopt);
            for (std::size_t i = 0; i < range.points.size(); ++i) {
                const auto& date = range.points[i].date;
                if (!date || (i > 0 && *date < *range.points[i - 1].date))
                    std::abort();
                if (bounded && (*date < *from || *date > *to))
                    std::abort();
            }
        } catch (const error::MarketDataError::ParseFailed&) {
        } catch (const lkx::common::JsonDecodeError&) {
        } catch (const infrastructure::TransportError&) {
        }
    }
    return 0;
}
