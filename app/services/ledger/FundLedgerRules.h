#pragma once

#include "app/models/FundPositionCycle.h"
#include "app/models/FundTransaction.h"
#include "app/models/FundTransactionDraft.h"
#include "core/ledger/LedgerEnums.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace larkspur::services {

// How a confirmed fund fact is shown in lists. The clearing sell of a cleared cycle is a
// fullExit; the type text alone never gives one.
struct FundTransactionDisplayKind {
    enum class Kind { other, increase, decrease, fullExit, dividendReinvest, cashDividend };
    Kind kind = Kind::other;
    // The unrecognised type text of an `other` kind; empty for the rest.
    std::string otherText{};

    // Exact, case-sensitive: "buy" is an `other` kind carrying "buy".
    static FundTransactionDisplayKind fromTypeRaw(std::string_view typeRaw);
    static FundTransactionDisplayKind of(Kind kind) { return {kind, {}}; }

    friend bool operator==(const FundTransactionDisplayKind&, const FundTransactionDisplayKind&) = default;
};

// The fund ledger's shared ordering and day rules over stored rows. Pure: rows in, values out.
// Days are epoch days; the two sentinels never reach a user.
struct FundLedgerRules {
    static constexpr std::int64_t kNoDayEarliest = std::numeric_limits<std::int64_t>::min();
    static constexpr std::int64_t kNotCleared = std::numeric_limits<std::int64_t>::max();

    // Strictly before: confirmation day (undated first), then createdAt, then lower-case id.
    static bool transactionPrecedes(const models::FundTransaction& a, const models::FundTransaction& b);
    // The smallest of record, ex-dividend, NAV and confirmation day; kNoDayEarliest without any.
    static std::int64_t transactionEarliestDay(const models::FundTransaction& transaction);
    // The last confirmation day of the cycle's live sells; without one the day of closedAt;
    // kNotCleared for a cycle that was never closed. Facts of other cycles are skipped.
    static std::int64_t clearingEpochDay(const models::FundPositionCycle& cycle,
                                         std::span<const models::FundTransaction> transactions);
    // NAV day, else order day.
    static std::optional<std::int64_t> transactionHoldingStartDate(const models::FundTransaction& transaction);
    // Opening date, else a positive approximation start, else (first-buy cycles only) the
    // earliest holding start of its buys.
    static std::optional<std::int64_t> resolvedOpeningDate(const models::FundPositionCycle& cycle,
                                                           std::span<const models::FundTransaction> transactions);
    // The day a cycle counted from before a baseline change: opening date, else approximation
    // start (0 included), else a calibrated cycle's UTC calibration day.
    static std::optional<std::int64_t> previousOpeningDay(const models::FundPositionCycle& cycle);
    // through - from + 1; nothing when a day is missing or `through` is before `from`.
    static std::optional<std::int64_t> inclusiveHoldingDays(std::optional<std::int64_t> from,
                                                            std::optional<std::int64_t> through);
    // fundName when present and not empty (untrimmed), else the code.
    static std::string draftName(const models::FundTransactionDraft& draft);

    static models::FundPricingVenue appPricingVenue(lkx::ledger::HoldingPricingVenue venue);
    static lkx::ledger::HoldingPricingVenue corePricingVenue(models::FundPricingVenue venue);

    // Ids of funds without a known venue, ascending by their upper-case text.
    static void sortFundIdsForVenueReview(std::vector<std::string>& fundIds);

    // The canonical upper-case form in which user messages name an id.
    static std::string upperId(std::string_view id);
    static std::string lowerId(std::string_view id);
};

} // namespace larkspur::services
