// Reads arbitrary bytes as each market-data cache file format. Whatever reads must write back and
// read again to the same record; anything else than a decode error is a fault.

#include "marketdata/model/FundAssetProfile.h"
#include "marketdata/model/FundDetail.h"
#include "marketdata/model/FundHoldings.h"
#include "marketdata/model/FundQuote.h"
#include "marketdata/model/MarketDataJson.h"
#include "marketdata/model/NavHistory.h"
#include "marketdata/model/SearchResult.h"
#include "marketdata/model/StockQuote.h"
#include "marketdata/model/Trend.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace lkx::marketdata::model;

namespace {

template <class R> void readAsFormat(const Json& json, bool writeDefaults, bool lenient)
{
    R record;
    try {
        record = readJson<R>(json, {.ignoreUnknownKeys = lenient});
    } catch (const JsonDecodeError&) {
        return;
    }
    const std::string text = writeJsonText(record, {.encodeDefaults = writeDefaults});
    if (!(readJsonText<R>(text) == record))
        std::abort();
    if constexpr (std::is_same_v<R, StockQuote>)
        (void)writeJsonText(record.sanitized(), {.encodeDefaults = true});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Json json;
    try {
        json = Json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const nlohmann::json::exception&) {
        return 0;
    }
    for (bool lenient : {true, false}) {
        readAsFormat<FundQuote>(json, true, lenient);         // quotes snapshot file
        readAsFormat<StockQuote>(json, true, lenient);        // quotes snapshot file
        readAsFormat<FundDetail>(json, false, lenient);       // fund detail cache
        readAsFormat<FundAssetProfile>(json, false, lenient); // asset profile cache
        readAsFormat<NavHistoryRangeResult>(json, false, lenient);
        readAsFormat<TrendData>(json, false, lenient);
        readAsFormat<FundHoldings>(json, false, lenient);
        readAsFormat<SearchResult>(json, false, lenient);
    }
    return 0;
}
