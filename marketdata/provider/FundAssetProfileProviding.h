#pragma once

#include "marketdata/model/FundAssetProfile.h"

#include <optional>
#include <stop_token>
#include <string>

namespace lkx::marketdata::provider {

// A fund's asset allocation.
// Blocking; a triggered stop token ends a call with OperationCancelled.
class FundAssetProfileProviding {
  public:
    virtual ~FundAssetProfileProviding() = default;

    // Nothing when the service has no allocation for the fund.
    virtual std::optional<model::FundAssetProfile> fetchAllocation(const std::string& code,
                                                                   std::stop_token stop = {}) const = 0;
};

} // namespace lkx::marketdata::provider
