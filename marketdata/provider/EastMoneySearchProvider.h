#pragma once

#include "marketdata/config/MarketDataConfig.h"
#include "marketdata/infrastructure/HttpTransport.h"
#include "marketdata/model/FundType.h"
#include "marketdata/model/SearchResult.h"
#include "marketdata/provider/FundSearchProviding.h"

#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace lkx::marketdata::provider {

// The fund search API: keyword search over funds and exchange-traded securities, and the type
// lookup of one fund code. An unreadable answer is answered with nothing. The keyword search
// fails with the transport's failure; the type lookup answers nothing then too. A cancelled
// caller still gets its cancellation (OperationCancelled).
class EastMoneySearchProvider final : public FundSearchProviding {
  public:
    explicit EastMoneySearchProvider(std::shared_ptr<infrastructure::HttpTransport> transport,
                                     config::MarketDataConfig config);

    std::vector<model::SearchResult> search(const std::string& keyword, std::stop_token stop = {}) const override;
    std::optional<model::FundTypeReference> findFundType(const std::string& code,
                                                         std::stop_token stop = {}) const override;

    // The answer's rules on text already fetched; these throw on unreadable JSON.
    static std::vector<model::SearchResult> parseSearch(std::string_view body);
    static std::optional<model::FundTypeReference> parseFundType(const std::string& trimmedCode, std::string_view body);

  private:
    std::shared_ptr<infrastructure::HttpTransport> transport_;
    config::MarketDataConfig config_;
};

} // namespace lkx::marketdata::provider
