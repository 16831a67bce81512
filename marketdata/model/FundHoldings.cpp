#include "marketdata/model/FundHoldings.h"

namespace lkx::marketdata::model {

std::vector<HoldingQuote> joinHoldingQuotes(const FundHoldings& holdings,
                                            const std::unordered_map<std::string, StockQuote>& quotesBySecid)
{
    std::vector<HoldingQuote> rows;
    rows.reserve(holdings.stocks.size());
    for (const auto& h : holdings.stocks) {
        HoldingQuote row{h.name, h.code, h.market, h.weight, std::nullopt};
        if (auto it = quotesBySecid.find(h.secid()); it != quotesBySecid.end())
            row.changeRate = it->second.changeRate;
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace lkx::marketdata::model
