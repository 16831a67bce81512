#pragma once

#include "core/common/Record.h"
#include "core/ledger/FundPositionCycle.h"
#include "core/ledger/FundTransaction.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace lkx::ledger {

// Where the first day of a cycle's financial interval was taken from.
LKX_ENUM(CycleIntervalStartKind, FIRST_BUY_DATE, OPENING_DATE, APPROXIMATION_ANCHOR, CALIBRATION_DAY)

// Where the last day was taken from; OPEN when the cycle has none.
LKX_ENUM(CycleIntervalEndKind, CLEARED_SELL_DATE, CALIBRATION_CUTOFF, MANUAL_APPROX_END, OPEN)

// Why a fund's cycles cannot be laid out as days.
LKX_ENUM(CycleIntervalIssue, CYCLE_OVERLAP, MISSING_START_DATE, MISSING_END_DATE, POSITIVE_SHARES_AFTER_CLEAR)

// The days, both inclusive, in which one cycle holds money.
struct CycleFinancialInterval {
    std::string cycleId{};
    std::string walletId{};
    std::string fundCode{};
    std::int64_t startEpochDay = 0;
    // Absent exactly when endKind is OPEN.
    std::optional<std::int64_t> endEpochDay{};
    CycleIntervalStartKind startKind{};
    CycleIntervalEndKind endKind = CycleIntervalEndKind::OPEN;

    static constexpr std::string_view kTypeName = "CycleFinancialInterval";
    static constexpr auto fields()
    {
        using common::required;
        using R = CycleFinancialInterval;
        return lkx::common::FieldList{
            required("cycleId", &R::cycleId),         required("walletId", &R::walletId),
            required("fundCode", &R::fundCode),       required("startEpochDay", &R::startEpochDay),
            required("endEpochDay", &R::endEpochDay), required("startKind", &R::startKind),
            required("endKind", &R::endKind)};
    }
    LKX_RECORD(CycleFinancialInterval)
};

// Lays out every live cycle of a wallet as days, fund by fund. The intervals of one fund never
// overlap and never end before they start; a fund whose cycles cannot be laid out yields one
// failure instead, and the other funds are unaffected. Instants become China market days.
class CycleFinancialIntervalResolver {
  public:
    using StartKind = CycleIntervalStartKind;
    using EndKind = CycleIntervalEndKind;
    using Issue = CycleIntervalIssue;

    struct Resolved {
        CycleFinancialInterval interval{};

        static constexpr std::string_view kTypeName = "Resolved";
        static constexpr auto fields()
        {
            return lkx::common::FieldList{common::required("interval", &Resolved::interval)};
        }
        LKX_RECORD(Resolved)
    };

    struct Failed {
        // The failing cycle, or for an overlap the earlier cycle and then the one overlapping it.
        std::vector<std::string> cycleIds{};
        Issue issue{};

        static constexpr std::string_view kTypeName = "Failed";
        static constexpr auto fields()
        {
            return lkx::common::FieldList{common::required("cycleIds", &Failed::cycleIds),
                                          common::required("issue", &Failed::issue)};
        }
        LKX_RECORD(Failed)
    };

    using Outcome = std::variant<Resolved, Failed>;

    // Funds in the order their first live cycle appears; per fund either its intervals ascending
    // by start, or exactly one failure. Records of other wallets and deleted records are ignored.
    static std::vector<Outcome> resolveWallet(const std::string& walletId, const std::vector<FundPositionCycle>& cycles,
                                              const std::vector<FundTransaction>& transactions);

    // The first day of one cycle from its own live transactions, whatever their wallet or fund.
    static std::optional<std::int64_t> startEpochDay(const FundPositionCycle& cycle,
                                                     const std::vector<FundTransaction>& transactions);
};

} // namespace lkx::ledger
