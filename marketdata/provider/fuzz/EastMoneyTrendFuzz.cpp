// Eastmoney's trends2 and K-line answers are outside JSON: reading them gives points with a time
// and finite values, or a parse failure.
#include "marketdata/error/MarketDataError.h"
#include "marketdata/model/MarketDataJson.h"
#include "marketdata/provider/EastMoneyTrendProvider.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace lkx::marketdata;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    for (const auto period : {model::TrendPeriod::INTRADAY, model::TrendPeriod::DAY_K}) {
        try {
            const auto trend = provider::EastMoneyTrendProvider::parse(body, "1.600519", period);
            if (trend.secid != "1.600519" || trend.period != period)
                std::abort();
            for (const auto& item : trend.items)
                if (!item.time)
                    std::abort();
            (void)model::writeJsonText(trend); // no value without a JSON form
        } catch (const error::MarketDataError::ParseFailed&) {
        }
    }
    return 0;
}
