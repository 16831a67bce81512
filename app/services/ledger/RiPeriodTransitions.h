#pragma once

#include "app/models/RegularInvestmentPeriodDO.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace larkspur::services {

// A refusal of a regular-investment step, with the NAV day the user now has to wait for when
// there is one.
class RiCommandError : public std::runtime_error {
  public:
    static constexpr const char* kCancelReasonRequired = "RI_CANCEL_REASON_REQUIRED";
    static constexpr const char* kNavRefreshRequired = "RI_NAV_REFRESH_REQUIRED";

    static RiCommandError cancelReasonRequired();
    static RiCommandError refreshRequired(std::int64_t expectedNavDate);

    const std::string& code() const { return code_; }
    const std::string& message() const { return message_; }
    std::optional<std::int64_t> expectedNavDate() const { return expectedNavDate_; }

  private:
    RiCommandError(std::string code, std::string message, std::optional<std::int64_t> expectedNavDate)
        : std::runtime_error(message), code_(std::move(code)), message_(std::move(message)),
          expectedNavDate_(expectedNavDate)
    {
    }

    std::string code_;
    std::string message_;
    std::optional<std::int64_t> expectedNavDate_;
};

// The moves of one plan period that a draft's confirmation or cancellation makes. Each returns a
// changed copy; the caller commits it with the draft.
struct RiPeriodTransitions {
    static models::RegularInvestmentPeriodDO cancel(models::RegularInvestmentPeriodDO period,
                                                    const std::string& reasonRaw, std::int64_t updatedAt);
    static models::RegularInvestmentPeriodDO confirm(models::RegularInvestmentPeriodDO period,
                                                     const std::string& transactionId, std::int64_t actualOrderDate,
                                                     bool actualBefore1500, std::int64_t updatedAt);
    static models::RegularInvestmentPeriodDO rewaitNav(models::RegularInvestmentPeriodDO period,
                                                       std::int64_t actualOrderDate, bool actualBefore1500,
                                                       std::int64_t expectedNavDate, std::int64_t updatedAt);
};

} // namespace larkspur::services
