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

// Quotes of Shanghai, Shenzhen and Hong Kong securities and a few global indices from the Sina
// quote service: GB18030 text, one line per symbol, fields separated by ",", read by one of three
// layouts chosen by the requested secid's market. Values are kept as sent except that a quote
// never carries a price that is not finite and positive. Stateless.
class SinaStockProvider final : public StockQuoteProviding {
  public:
    static constexpr std::size_t kBatchSize = 60;

    SinaStockProvider(std::shared_ptr<infrastructure::HttpTransport> transport,
                      std::shared_ptr<const infrastructure::TextDecoder> decoder,
                      std::shared_ptr<const config::MarketDataConfig> config);

    model::StockQuote fetchQuote(const std::string& secid, std::stop_token stop = {}) override;
    StockQuoteMap fetchQuotes(const std::vector<std::string>& secids, std::stop_token stop = {}) override;

    // The Sina symbol of a secid; throws MarketDataError::ParseFailed for one without a symbol
    // (or one that is not safe to place into an address).
    static std::string symbol(const std::string& secid);
    // One answer line to the quote of `secid`; throws MarketDataError::ParseFailed.
    static model::StockQuote parse(std::string_view line, const std::string& secid);

  private:
    std::string request(const std::vector<std::string>& symbols, std::stop_token stop) const;

    std::shared_ptr<infrastructure::HttpTransport> transport_;
    std::shared_ptr<const infrastructure::TextDecoder> decoder_;
    std::shared_ptr<const config::MarketDataConfig> config_;
};

} // namespace lkx::marketdata::provider
