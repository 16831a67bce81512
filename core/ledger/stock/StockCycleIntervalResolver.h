#pragma once

#include "core/common/Record.h"
#include "core/ledger/stock/StockPositionCycle.h"
#include "core/ledger/stock/StockTransaction.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace lkx::ledger::stock {

// How an interval's first day was found.
LKX_ENUM(StartKind, FIRST_BUY_DATE, OPENING_DATE, APPROXIMATION_ANCHOR, CALIBRATION_DAY)
// How its last day was found; OPEN: the cycle still runs.
LKX_ENUM(EndKind, CLEARED_SELL_DATE, CALIBRATION_CUTOFF, MANUAL_APPROX_END, OPEN)
// Why a security's cycles cannot be resolved.
LKX_ENUM(Issue, CYCLE_OVERLAP, MISSING_START_DATE, MISSING_END_DATE, POSITIVE_SHARES_AFTER_CLEAR)

// The days on which one cycle held its security, both inclusive; no end: open to the present.
struct CycleInterval {
    std::string cycleId{};
    std::string walletId{};
    std::string secid{};
    std::int64_t startEpochDay = 0;
    std::optional<std::int64_t> endEpochDay{};
    StartKind startKind{};
    EndKind endKind{};

    static constexpr std::string_view kTypeName = "CycleInterval";
    static constexpr auto fields()
    {
        using common::field;
        using R = CycleInterval;
        return lkx::common::FieldList{field("cycleId", &R::cycleId),
                                      field("walletId", &R::walletId),
                                      field("secid", &R::secid),
                                      field("startEpochDay", &R::startEpochDay),
                                      field("endEpochDay", &R::endEpochDay),
                                      field("startKind", &R::startKind),
                                      field("endKind", &R::endKind)};
    }
    LKX_RECORD(CycleInterval)
};

// Turns the stock cycles of one wallet into the intervals of days on which each held its
// security, or names the cycles that stand in the way. Pure; safe from any thread.
struct StockCycleIntervalResolver {
    struct Resolved {
        CycleInterval interval{};

        static constexpr std::string_view kTypeName = "Resolved";
        static constexpr auto fields()
        {
            return lkx::common::FieldList{common::field("interval", &Resolved::interval)};
        }
        LKX_RECORD(Resolved)
    };

    struct Failed {
        std::vector<std::string> cycleIds{};
        Issue issue{};

        static constexpr std::string_view kTypeName = "Failed";
        static constexpr auto fields()
        {
            return lkx::common::FieldList{common::field("cycleIds", &Failed::cycleIds),
                                          common::field("issue", &Failed::issue)};
        }
        LKX_RECORD(Failed)
    };

    using Outcome = std::variant<Resolved, Failed>;

    // Shares at or below this count as cleared.
    static constexpr double kShareTolerance = 0.000000001;

    // One outcome per cycle of each security of the wallet, or a single failure for a security;
    // securities in the order they first appear. Other wallets' and deleted cycles are ignored;
    // facts are taken per cycle by positionCycleId.
    static std::vector<Outcome> resolveWallet(std::string_view walletId, std::span<const StockPositionCycle> cycles,
                                              std::span<const StockTransaction> facts);

    // The last trade day that took a held balance to zero, judged at the end of each day; uses
    // every live fact given, whatever its cycle.
    static std::optional<std::int64_t> clearingEpochDay(const StockPositionCycle& cycle,
                                                        std::span<const StockTransaction> cycleFacts);

    // Opening shares plus bought minus sold quantities of the live facts given, unrounded.
    static double terminalShares(const StockPositionCycle& cycle, std::span<const StockTransaction> cycleFacts);
};

} // namespace lkx::ledger::stock
