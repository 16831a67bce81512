// Daily K-line answers are outside JSON (Eastmoney's klines, Tencent's pages, Sina's raw bars):
// each reader gives day-close pairs with positive finite closes or a parse failure, and the points
// built from them are ascending, one per day.
#include "marketdata/error/MarketDataError.h"
#include "marketdata/repository/dailyhistory/DailyKlineSources.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace lkx::marketdata;
using repository::dailyhistory::DailyKlineParsing;
using repository::dailyhistory::DayClose;

namespace {

void checkPairs(const std::vector<DayClose>& pairs)
{
    for (const auto& pair : pairs)
        if (!(pair.close > 0.0) || !std::isfinite(pair.close))
            std::abort();
    const auto points = DailyKlineParsing::points(pairs);
    for (std::size_t i = 1; i < points.size(); ++i)
        if (points[i].epochDay <= points[i - 1].epochDay)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    try {
        checkPairs(DailyKlineParsing::eastMoneyPairs(DailyKlineParsing::eastMoneyLines(body, "eastmoney", "1.600000")));
    } catch (const error::MarketDataError::ParseFailed&) {
    }
    try {
        if (auto page = DailyKlineParsing::tencentPage(body, "sh600000", "1.600000"))
            checkPairs(*page);
    } catch (const error::MarketDataError::ParseFailed&) {
    }
    try {
        const auto first = model::LocalDate::ofEpochDay(19'000);
        const auto last = model::LocalDate::ofEpochDay(20'000);
        const auto pairs = DailyKlineParsing::sinaRaw(body, "1.600000", first, last);
        for (const auto& pair : pairs)
            if (pair.epochDay < first.epochDay() || pair.epochDay > last.epochDay())
                std::abort();
        checkPairs(pairs);
    } catch (const error::MarketDataError::ParseFailed&) {
    }
    return 0;
}
