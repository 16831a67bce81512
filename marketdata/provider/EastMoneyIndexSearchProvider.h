#pragma once

#include "marketdata/config/MarketDataConfig.h"
#include "marketdata/infrastructure/HttpTransport.h"
#include "marketdata/model/SearchResult.h"
#include "marketdata/provider/IndexSearchProviding.h"

#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace lkx::marketdata::provider {

// Finds market indices by name or code through the search service's suggest API; each hit is
// addressed by its quote id (market number, point, code). Never reports a failure: it answers
// the empty list instead. A cancelled caller still gets its cancellation (OperationCancelled).
class EastMoneyIndexSearchProvider final : public IndexSearchProviding {
  public:
    explicit EastMoneyIndexSearchProvider(std::shared_ptr<infrastructure::HttpTransport> transport,
                                          config::MarketDataConfig config);

    std::vector<model::SearchResult> search(const std::string& keyword, std::stop_token stop = {}) const override;

    // The answer's rules on text already fetched; throws on unreadable JSON.
    static std::vector<model::SearchResult> parseSuggest(std::string_view body);

  private:
    std::shared_ptr<infrastructure::HttpTransport> transport_;
    config::MarketDataConfig config_;
};

} // namespace lkx::marketdata::provider
