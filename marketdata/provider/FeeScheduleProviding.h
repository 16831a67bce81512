#pragma once

#include "core/ledger/FeeSchedule.h"

#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace lkx::marketdata::provider {

// A fund's fee tiers as its fee page lists them: purchase tiers ascending by amount (possibly
// none), redemption tiers ascending by holding days (never empty).
struct ParsedSchedule {
    std::vector<ledger::PurchaseFeeRule> purchaseRules{};
    std::vector<ledger::RedemptionFeeRule> redemptionRules{};

    static constexpr std::string_view kTypeName = "ParsedSchedule";
    static constexpr auto fields()
    {
        using common::field;
        return lkx::common::FieldList{field("purchaseRules", &ParsedSchedule::purchaseRules),
                                      field("redemptionRules", &ParsedSchedule::redemptionRules)};
    }
    LKX_RECORD(ParsedSchedule)
};

// A fund's purchase and redemption fee tiers.
// Blocking; a triggered stop token ends a call with OperationCancelled.
class FeeScheduleProviding {
  public:
    virtual ~FeeScheduleProviding() = default;

    virtual ParsedSchedule fetchSchedule(const std::string& code, std::stop_token stop = {}) const = 0;
};

} // namespace lkx::marketdata::provider
