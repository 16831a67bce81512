// Tencent's minute and K-line answers are outside JSON: reading them gives points with a time and
// finite values, or a parse failure.
#include "marketdata/error/MarketDataError.h"
#include "marketdata/model/MarketDataJson.h"
#include "marketdata/provider/TencentTrendProvider.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace lkx::marketdata;

namespace {

void check(const model::TrendData& trend)
{
    if (trend.secid != "1.600000")
        std::abort();
    for (const auto& item : trend.items)
        if (!item.time)
            std::abort();
    (void)model::writeJsonText(trend);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    try {
        check(provider::TencentTrendProvider::parseMinutes(body, "sh600000", "1.600000",
                                                           *model::LocalDate::parse("2024-05-10")));
    } catch (const error::MarketDataError::ParseFailed&) {
    }
    for (const auto period : {model::TrendPeriod::DAY_K, model::TrendPeriod::WEEK_K}) {
        try {
            check(provider::TencentTrendProvider::parseKLines(body, "sh600000", "1.600000", period));
        } catch (const error::MarketDataError::ParseFailed&) {
        }
    }
    return 0;
}
