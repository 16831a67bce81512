#pragma once

#include "marketdata/config/MarketDataConfig.h"
#include "marketdata/infrastructure/HttpTransport.h"
#include "marketdata/provider/StockQuoteProviding.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lkx::marketdata::provider {

// Live stock and index quotes from the Eastmoney quote service: single quotes of any market, and
// Shanghai and Shenzhen quotes through the batch request (at most 60 secids a request), each
// optionally tried a second time on the delayed quote host. Numbers are taken as sent, except
// that a price that is not finite and positive is left out together with the change fields it
// would carry. Stateless.
class EastMoneyStockProvider final : public StockBatchQuoteProviding {
  public:
    static constexpr std::size_t kBatchSize = 60;

    EastMoneyStockProvider(std::shared_ptr<infrastructure::HttpTransport> transport,
                           std::shared_ptr<const config::MarketDataConfig> config);

    // Tries the live quote host, then once the delayed quote host; the second failure is the
    // call's failure.
    model::StockQuote fetchQuote(const std::string& secid, std::stop_token stop = {}) override;
    // Secids of other markets than Shanghai ("1.") and Shenzhen ("0.") one by one (a failure only
    // drops that secid), then the rest through `fetchBatch` without the second try, whose failure
    // fails the whole call.
    StockQuoteMap fetchQuotes(const std::vector<std::string>& secids, std::stop_token stop = {}) override;
    // Quotes of any secids through the batch request, keyed by the answer's row key (market, a
    // point, code) when that equals a secid of the same request. A failed request ends the call,
    // after one second try on the delayed quote host when `retryOnDelayedHost` is set.
    StockQuoteMap fetchBatch(const std::vector<std::string>& secids, bool retryOnDelayedHost,
                             std::stop_token stop = {}) override;

    // The single-quote answer for `secid`; throws MarketDataError::ParseFailed.
    static model::StockQuote parseQuote(std::string_view body, const std::string& secid);
    // The batch answer, restricted to rows whose key is one of `requested`; throws
    // MarketDataError::ParseFailed for an answer that is not the expected JSON.
    static StockQuoteMap parseBatch(std::string_view body, const std::vector<std::string>& requested);
    // Epoch seconds as sent to a quote time: nothing when absent, not finite, before 2000 or
    // beyond the four-digit years.
    static std::optional<model::Instant> toQuoteInstant(std::optional<double> seconds);

  private:
    model::StockQuote fetchQuoteFrom(const std::string& url, const std::string& secid, std::stop_token stop);
    StockQuoteMap fetchBatchFrom(const std::string& url, const std::vector<std::string>& chunk, std::stop_token stop);

    std::shared_ptr<infrastructure::HttpTransport> transport_;
    std::shared_ptr<const config::MarketDataConfig> config_;
};

} // namespace lkx::marketdata::provider
