#pragma once

#include "marketdata/error/MarketDataError.h"
#include "marketdata/provider/QuoteFallbackSupport.h"
#include "marketdata/provider/QuotePayload.h"
#include "marketdata/provider/StockQuoteProviding.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace lkx::marketdata::provider {

// The batch walk the two portal sources share: secids without a portal symbol are left out, the
// rest are asked for batchSize at a time, and each answer line is read on its own, so an
// unreadable or missing line only costs its own secid.
//   request(const std::vector<std::string>& symbols) -> std::string   (the decoded answer)
//   parse(std::string_view line, const std::string& secid) -> model::StockQuote
template <class Request, class Parse>
StockQuoteMap fetchPortalQuotes(const std::vector<std::string>& secids, bool forSina, std::size_t batchSize,
                                Request&& request, Parse&& parse)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    pairs.reserve(secids.size());
    for (const auto& secid : secids)
        if (auto s = QuoteFallbackSupport::portalSymbol(secid, forSina, true))
            pairs.emplace_back(secid, std::move(*s));
    StockQuoteMap quotes;
    for (std::size_t begin = 0; begin < pairs.size(); begin += batchSize) {
        const std::size_t end = std::min(pairs.size(), begin + batchSize);
        std::vector<std::string> symbols;
        symbols.reserve(end - begin);
        for (std::size_t i = begin; i < end; ++i)
            symbols.push_back(pairs[i].second);
        const std::string text = request(symbols);
        for (std::size_t i = begin; i < end; ++i) {
            const auto line = findSymbolLine(text, pairs[i].second);
            if (!line)
                continue;
            try {
                quotes.insert_or_assign(pairs[i].first, parse(*line, pairs[i].first));
            } catch (const error::MarketDataError::ParseFailed&) {
            }
        }
    }
    return quotes;
}

} // namespace lkx::marketdata::provider
