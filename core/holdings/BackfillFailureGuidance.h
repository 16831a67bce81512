#pragma once

#include "core/common/Record.h"

#include <optional>
#include <string>
#include <string_view>

namespace lkx::holdings {

// The failure codes the history backfill raises itself, each equal to its name.
struct HistoricalSnapshotErrorCodes {
    static constexpr std::string_view MIXED_ACCOUNT_UNSUPPORTED = "MIXED_ACCOUNT_UNSUPPORTED";
    static constexpr std::string_view NAV_RANGE_INCOMPLETE = "NAV_RANGE_INCOMPLETE";
    static constexpr std::string_view CYCLE_OVERLAP = "CYCLE_OVERLAP";
    static constexpr std::string_view CYCLE_MISSING_END_DATE = "CYCLE_MISSING_END_DATE";
    static constexpr std::string_view BASIS_FINGERPRINT_STALE = "BASIS_FINGERPRINT_STALE";
    static constexpr std::string_view BATCH_COMMIT_FAILED = "BATCH_COMMIT_FAILED";
    // A cancellation, never shown as a failure.
    static constexpr std::string_view TASK_CANCELLED = "TASK_CANCELLED";
    static constexpr std::string_view STOCK_PRICE_RANGE_INCOMPLETE = "STOCK_PRICE_RANGE_INCOMPLETE";
    static constexpr std::string_view STOCK_INPUT_INVALID = "STOCK_INPUT_INVALID";
    static constexpr std::string_view FUND_POSITION_CYCLE_MISSING = "FUND_POSITION_CYCLE_MISSING";

    static const HistoricalSnapshotErrorCodes& shared();
};

// RETRY_LATER: wait for the next run or start one; CALIBRATE_LEDGER: the holding's ledger needs
// calibrating; SET_VENUE: the user must confirm where a fund was bought.
LKX_ENUM(BackfillGuidanceAction, RETRY_LATER, CALIBRATE_LEDGER, SET_VENUE)

// What to tell the user, and what to suggest, after an account's history rebuild failed.
class BackfillFailureGuidance {
  public:
    using Action = BackfillGuidanceAction;

    struct Guidance {
        std::string message{};
        Action action = Action::RETRY_LATER;

        static constexpr std::string_view kTypeName = "Guidance";
        static constexpr auto fields()
        {
            using common::field;
            return lkx::common::FieldList{field("message", &Guidance::message), field("action", &Guidance::action)};
        }
        LKX_RECORD(Guidance)
    };

    static const BackfillFailureGuidance& shared();

    static std::string_view rawValue(Action action) { return common::enumName(action); }

    // Absent for no code and for a cancellation; an unknown code gets the general guidance.
    std::optional<Guidance> guidance(const std::optional<std::string>& failureCode) const;

    // The guidance of the first known code, in table order, found in a free error text. A code
    // found only inside a longer known code ("UNKNOWN" in "FUND_PRICING_VENUE_UNKNOWN") does not
    // count, so the more specific code wins. Absent only for an absent text.
    std::optional<Guidance> guidanceForDetail(const std::optional<std::string>& detail) const;

  private:
    BackfillFailureGuidance() = default;
};

} // namespace lkx::holdings
