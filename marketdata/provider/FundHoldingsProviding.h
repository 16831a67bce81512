#pragma once

#include "marketdata/model/FundHoldings.h"

#include <stop_token>
#include <string>

namespace lkx::marketdata::provider {

// A fund's disclosed holdings.
// Blocking; a triggered stop token ends a call with OperationCancelled.
class FundHoldingsProviding {
  public:
    virtual ~FundHoldingsProviding() = default;

    virtual model::FundHoldings fetchHoldings(const std::string& code, std::stop_token stop = {}) const = 0;
};

} // namespace lkx::marketdata::provider
