#pragma once

#include "core/common/Record.h"

#include <optional>
#include <string>
#include <string_view>

namespace lkx::ledger {

// Whether a confirmed fact can be replayed into the account's daily history now.
struct LedgerReplayDecision {
    bool canReplay = false;
    // Absent when the fact can be replayed; otherwise one of LedgerReplayPlanner's codes.
    std::optional<std::string> errorCode{};

    static constexpr std::string_view kTypeName = "LedgerReplayDecision";
    static constexpr auto fields()
    {
        using common::required;
        using R = LedgerReplayDecision;
        return lkx::common::FieldList{required("canReplay", &R::canReplay), required("errorCode", &R::errorCode)};
    }
    LKX_RECORD(LedgerReplayDecision)
};

// The codes the confirmation centre records as a draft's replay error.
struct LedgerReplayPlanner {
    static constexpr std::string_view CYCLE_NOT_FOUND = "LEDGER_CYCLE_NOT_FOUND";
    static constexpr std::string_view NAV_HISTORY_FETCH_FAILED = "NAV_HISTORY_FETCH_FAILED";
    static constexpr std::string_view NAV_HISTORY_INCOMPLETE = "NAV_HISTORY_INCOMPLETE";
    static constexpr std::string_view ACCOUNT_REPLAY_REQUIRES_FULL_COMPOSITION =
        "ACCOUNT_REPLAY_REQUIRES_FULL_COMPOSITION";
    static constexpr std::string_view SNAPSHOT_BACKFILL_FAILED = "SNAPSHOT_BACKFILL_FAILED";

    // The other funds and stocks of the account take no part in the decision.
    static LedgerReplayDecision evaluate(bool cycleExists, bool pricingDayNavExists,
                                         [[maybe_unused]] bool accountHasOtherFunds,
                                         [[maybe_unused]] bool accountHasStocks)
    {
        if (!cycleExists)
            return refused(CYCLE_NOT_FOUND);
        if (!pricingDayNavExists)
            return refused(NAV_HISTORY_INCOMPLETE);
        return {true, std::nullopt};
    }

    static LedgerReplayDecision navHistoryFetchFailed() { return refused(NAV_HISTORY_FETCH_FAILED); }
    static LedgerReplayDecision snapshotBackfillFailed() { return refused(SNAPSHOT_BACKFILL_FAILED); }

  private:
    static LedgerReplayDecision refused(std::string_view code) { return {false, std::string(code)}; }
};

} // namespace lkx::ledger
