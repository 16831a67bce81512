#pragma once

#include "core/quotes/MarketQuote.h"

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace lkx::quotes {

// Contracts a host may implement and hand to the core. The core defines no policy for them:
// no setting keys, no cache lifetime, no fetch order. Blocking calls; failures are exceptions.

class QuoteCache {
  public:
    virtual ~QuoteCache() = default;
    virtual std::optional<MarketQuote> read(const QuoteKey& key, std::stop_token stop) = 0;
    virtual std::unordered_map<QuoteKey, MarketQuote> readAll(const std::unordered_set<QuoteKey>& keys,
                                                              std::stop_token stop) = 0;
    virtual void write(const std::vector<MarketQuote>& quotes, std::stop_token stop) = 0;
    virtual void remove(const QuoteKey& key, std::stop_token stop) = 0;
    virtual void clear(std::stop_token stop) = 0;
};

class MarketQuoteRepository {
  public:
    virtual ~MarketQuoteRepository() = default;
    virtual FundQuoteSnapshot fetchFund(const std::string& code, std::stop_token stop) = 0;
    virtual StockQuoteSnapshot fetchStock(const std::string& secid, std::stop_token stop) = 0;
    virtual std::unordered_map<QuoteKey, MarketQuote> fetchQuotes(const std::unordered_set<QuoteKey>& keys,
                                                                  std::stop_token stop) = 0;
};

class CoreSettings {
  public:
    virtual ~CoreSettings() = default;
    virtual std::optional<std::string> getString(const std::string& key) = 0;
    virtual void putString(const std::string& key, const std::optional<std::string>& value) = 0;
    virtual bool getBoolean(const std::string& key, bool defaultValue) = 0;
    virtual void putBoolean(const std::string& key, bool value) = 0;
};

} // namespace lkx::quotes
