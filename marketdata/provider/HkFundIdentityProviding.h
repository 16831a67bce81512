#pragma once

#include "marketdata/model/HkFundRecords.h"

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>

namespace lkx::marketdata::provider {

// Whether a second platform calls a mainland code a mutual-recognition fund, and NAV pages
// addressed by that code.
// Blocking; a triggered stop token ends a call with OperationCancelled.
class HkFundIdentityProviding {
  public:
    virtual ~HkFundIdentityProviding() = default;

    // Nothing when the platform does not know the code.
    virtual std::optional<model::HkFundIdentityObservation>
    fetchIdentityObservation(const std::string& code, std::stop_token stop = {}) const = 0;
    // Pages count from 1.
    virtual model::HkFundNavPage fetchNavPage(const std::string& code, std::int32_t page, std::int32_t size,
                                              std::stop_token stop = {}) const = 0;
};

} // namespace lkx::marketdata::provider
