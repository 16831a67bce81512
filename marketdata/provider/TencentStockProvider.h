#pragma once

#include "marketdata/config/MarketDataConfig.h"
#include "marketdata/infrastructure/HttpTransport.h"
#include "marketdata/infrastructure/TextDecoder.h"
#include "marketdata/provider/StockQuoteProviding.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lkx::marketdata::provider {

// Quotes from the Tencent quote service: GB18030 text, one line per symbol, fields separated by
// "~" in one layout for every market. Values are kept as sent except that a quote never carries a
// price that is not finite and positive. Stateless.
class TencentStockProvider final : public StockQuoteProviding {
  public:
    static constexpr std::size_t kBatchSize = 60;

    TencentStockProvider(std::shared_ptr<infrastructure::HttpTransport> transport,
                         std::shared_ptr<const infrastructure::TextDecoder> decoder,
                         std::shared_ptr<const config::MarketDataConfig> config);

    model::StockQuote fetchQuote(const std::string& secid, std::stop_token stop = {}) override;
    StockQuoteMap fetchQuotes(const std::vector<std::string>& secids, std::stop_token stop = {}) override;

    // The Tencent symbol of a secid; throws MarketDataError::ParseFailed for one without a symbol
    // (or one that is not safe to place into an address).
    static std::string symbol(const std::string& secid);
    // A line, or a whole answer (first to last double quote), to the quote of `secid`; throws
    // MarketDataError::ParseFailed.
    static model::StockQuote parse(std::string_view text, const std::string& secid);
    // The zone the service writes the secid's time field in: that of the exchange the symbol
    // trades on (New York for the US index aliases, Hong Kong for "hk" symbols, else Shanghai).
    static std::string_view timeZoneOf(const std::string& secid);

  private:
    std::string request(const std::vector<std::string>& symbols, std::stop_token stop) const;

    std::shared_ptr<infrastructure::HttpTransport> transport_;
    std::shared_ptr<const infrastructure::TextDecoder> decoder_;
    std::shared_ptr<const config::MarketDataConfig> config_;
};

} // namespace lkx::marketdata::provider
