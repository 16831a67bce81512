#pragma once

#include "marketdata/model/FundDetail.h"

#include <stop_token>
#include <string>

namespace lkx::marketdata::provider {

// A fund's detail from one outside service.
// Blocking; a triggered stop token ends a call with OperationCancelled.
class FundDetailProviding {
  public:
    virtual ~FundDetailProviding() = default;

    virtual model::FundDetail fetchFundDetail(const std::string& code, std::stop_token stop = {}) const = 0;
};

} // namespace lkx::marketdata::provider
