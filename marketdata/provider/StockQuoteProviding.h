#pragma once

#include "marketdata/model/StockQuote.h"

#include <map>
#include <stop_token>
#include <string>
#include <vector>

namespace lkx::marketdata::provider {

// Quotes keyed by the secid exactly as the caller passed it.
using StockQuoteMap = std::map<std::string, model::StockQuote>;

// One outside service's stock and index quotes. The quote repository holds several of these and
// moves on to the next one after any failure, so a source never needs to say why it failed.
// Blocking; a triggered stop token ends a call with OperationCancelled.
class StockQuoteProviding {
  public:
    virtual ~StockQuoteProviding() = default;

    // The quote of one secid, or a failure.
    virtual model::StockQuote fetchQuote(const std::string& secid, std::stop_token stop = {}) = 0;
    // Quotes of the secids that got one; a secid without an answer is simply missing. May fail
    // as a whole, which the caller takes as "answered none of them".
    virtual StockQuoteMap fetchQuotes(const std::vector<std::string>& secids, std::stop_token stop = {}) = 0;
};

// A source that also answers many secids with one request.
class StockBatchQuoteProviding : public StockQuoteProviding {
  public:
    // Quotes keyed by the answer's row key when that equals a requested secid. A failed request
    // ends the call, after one second try on the delayed quote host when `retryOnDelayedHost` is set.
    virtual StockQuoteMap fetchBatch(const std::vector<std::string>& secids, bool retryOnDelayedHost,
                                     std::stop_token stop = {}) = 0;
};

} // namespace lkx::marketdata::provider
