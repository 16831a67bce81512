// Eastmoney's single and batch quote answers are outside JSON: reading them gives quotes without
// unusable prices, keyed only by requested secids, or a parse failure.
#include "marketdata/error/MarketDataError.h"
#include "marketdata/model/MarketDataJson.h"
#include "marketdata/provider/EastMoneyStockProvider.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using namespace lkx::marketdata;

namespace {

void checkPrices(const model::StockQuote& q)
{
    for (const auto& price : {q.latest, q.previousClose, q.open, q.high, q.low})
        if (price && !(std::isfinite(*price) && *price > 0.0))
            std::abort();
    (void)model::writeJsonText(q);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    try {
        const auto q = provider::EastMoneyStockProvider::parseQuote(body, "1.600519");
        if (q.secid != "1.600519")
            std::abort();
        checkPrices(q);
    } catch (const error::MarketDataError::ParseFailed&) {
    }
    const std::vector<std::string> requested{"1.600519", "0.000001", "116.00700"};
    try {
        for (const auto& [key, q] : provider::EastMoneyStockProvider::parseBatch(body, requested)) {
            if (q.secid != key || std::find(requested.begin(), requested.end(), key) == requested.end())
                std::abort();
            checkPrices(q);
        }
    } catch (const error::MarketDataError::ParseFailed&) {
    }
    return 0;
}
