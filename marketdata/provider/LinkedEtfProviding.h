#pragma once

#include "marketdata/model/FundDetail.h"

#include <stop_token>
#include <string>

namespace lkx::marketdata::provider {

// The exchange-traded fund a fund is linked to.
// Blocking; a triggered stop token ends a call with OperationCancelled.
class LinkedEtfProviding {
  public:
    virtual ~LinkedEtfProviding() = default;

    // An empty code when the service says the fund has none; an answer that reports an error
    // fails, as it says nothing about the fund. `deviceId` names the asking installation.
    virtual model::LinkedEtf fetchLinkedEtf(const std::string& code, const std::string& deviceId,
                                            std::stop_token stop = {}) const = 0;
};

} // namespace lkx::marketdata::provider
