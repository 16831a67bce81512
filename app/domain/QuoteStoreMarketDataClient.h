#pragma once

#include "app/domain/SharedMarketDataAdapter.h"

#include <cstdint>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace larkspur::domain {

// The fetches one quote-store refresh needs. The store holds one client for its lifetime; tests
// and other hosts put their own in place of the live one. Calls block: run them on a worker.
class QuoteStoreMarketDataClient {
  public:
    virtual ~QuoteStoreMarketDataClient() = default;

    // May fail with the core's error.
    virtual lkx::marketdata::bridge::FundValuationBatchPayload
    fetchFundValuationBatch(const std::vector<std::string>& codes, bool forceRefresh, std::stop_token stop) = 0;
    // Never fails: an empty map when the quotes cannot be had.
    virtual std::map<std::string, ZuzuroVaroDar::StockQuote> fetchStockQuotes(const std::vector<std::string>& secids,
                                                                              double maxAge, std::stop_token stop) = 0;
    // May fail.
    virtual std::vector<lkx::marketdata::bridge::FundAssetProfileOutcomePayload>
    fetchFundAssetProfiles(const std::vector<std::string>& codes, bool forceRefresh, std::stop_token stop) = 0;
    // Never fails: nothing when unknown or unreachable.
    virtual std::optional<lkx::marketdata::model::FundTypeReference> listedFundType(const std::string& secid,
                                                                                    std::stop_token stop) = 0;
    // May fail.
    virtual ZuzuroVaroDar::FundQuote fetchResolvedFundQuote(const std::string& code, bool allowEstimate,
                                                            bool forceRefresh, std::stop_token stop) = 0;
    // Trading days after which a trade day's official NAV is expected: 1 to 10; never fails.
    virtual std::int32_t navLagTradingDays(const std::string& code, std::stop_token stop) = 0;
};

// The production client: each fetch goes through the market-data adapter; the NAV lag is its own.
class LiveQuoteStoreMarketDataClient final : public QuoteStoreMarketDataClient {
  public:
    explicit LiveQuoteStoreMarketDataClient(SharedMarketDataAdapter& adapter = SharedMarketDataAdapter::shared());

    lkx::marketdata::bridge::FundValuationBatchPayload
    fetchFundValuationBatch(const std::vector<std::string>& codes, bool forceRefresh, std::stop_token stop) override;
    std::map<std::string, ZuzuroVaroDar::StockQuote> fetchStockQuotes(const std::vector<std::string>& secids,
                                                                      double maxAge, std::stop_token stop) override;
    std::vector<lkx::marketdata::bridge::FundAssetProfileOutcomePayload>
    fetchFundAssetProfiles(const std::vector<std::string>& codes, bool forceRefresh, std::stop_token stop) override;
    std::optional<lkx::marketdata::model::FundTypeReference> listedFundType(const std::string& secid,
                                                                            std::stop_token stop) override;
    ZuzuroVaroDar::FundQuote fetchResolvedFundQuote(const std::string& code, bool allowEstimate, bool forceRefresh,
                                                    std::stop_token stop) override;
    // Hong Kong mutual-recognition funds: 2 without asking; otherwise the lag of the fund's
    // confirmation reference, 2 when there is none.
    std::int32_t navLagTradingDays(const std::string& code, std::stop_token stop) override;

    // The lag a confirmation reference gives: its own lag within 1 to 10, else by its type; 2
    // without a reference or for an answer below 1.
    static std::int32_t navLagOfReference(const std::optional<lkx::marketdata::model::FundTypeReference>& reference);

  private:
    SharedMarketDataAdapter& adapter_;
};

} // namespace larkspur::domain
