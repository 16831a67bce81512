#pragma once

#include "marketdata/model/FundType.h"
#include "marketdata/model/SearchResult.h"

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace lkx::marketdata::provider {

// Fund and stock search by keyword, and a fund's type as the search service knows it.
// Blocking; a triggered stop token ends a call with OperationCancelled.
class FundSearchProviding {
  public:
    virtual ~FundSearchProviding() = default;

    virtual std::vector<model::SearchResult> search(const std::string& keyword, std::stop_token stop = {}) const = 0;
    virtual std::optional<model::FundTypeReference> findFundType(const std::string& code,
                                                                 std::stop_token stop = {}) const = 0;
};

} // namespace lkx::marketdata::provider
