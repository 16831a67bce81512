#pragma once

#include "app/models/FundPositionCycle.h"
#include "app/models/FundTransaction.h"
#include "core/common/Record.h"
#include "core/ledger/CycleProjection.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace larkspur::services {

// One cleared holding period of an account, as the historical positions list shows it.
struct HistoricalFundPosition {
    std::string id{};
    std::string walletId{};
    std::string fundCode{};
    std::string fundName{};
    std::optional<std::int64_t> openingDate{};
    // The clearing sell's confirmation day, else its NAV day, else its order day.
    std::optional<std::int64_t> clearingDate{};
    std::optional<double> clearingShares{};
    std::optional<double> netProceeds{};
    std::optional<double> realizedProfit{};
    // Both ends counted; absent when a day is missing or the clearing day comes first.
    std::optional<std::int64_t> holdingDays{};
    std::int64_t transactionCount = 0;
    // The cycle's live facts in ledger order.
    std::vector<models::FundTransaction> transactions{};
    std::string clearingTransactionId{};
    std::int64_t closedAt = 0;

    static constexpr std::string_view kTypeName = "HistoricalFundPosition";
    static constexpr auto fields()
    {
        using lkx::common::required;
        using R = HistoricalFundPosition;
        return lkx::common::FieldList{required("id", &R::id),
                                      required("walletId", &R::walletId),
                                      required("fundCode", &R::fundCode),
                                      required("fundName", &R::fundName),
                                      required("openingDate", &R::openingDate),
                                      required("clearingDate", &R::clearingDate),
                                      required("clearingShares", &R::clearingShares),
                                      required("netProceeds", &R::netProceeds),
                                      required("realizedProfit", &R::realizedProfit),
                                      required("holdingDays", &R::holdingDays),
                                      required("transactionCount", &R::transactionCount),
                                      required("transactions", &R::transactions),
                                      required("clearingTransactionId", &R::clearingTransactionId),
                                      required("closedAt", &R::closedAt)};
    }
    LKX_RECORD(HistoricalFundPosition)
};

// The open holding period of a fund and what the user may do with its opening day.
struct FundHoldingPeriod {
    std::string cycleId{};
    std::optional<std::int64_t> openingDate{};
    bool canCompleteOpeningDate = false;
    bool canEditOpeningDate = false;
    std::optional<std::int64_t> openingDateUpperBound{};

    static constexpr std::string_view kTypeName = "FundHoldingPeriod";
    static constexpr auto fields()
    {
        using lkx::common::required;
        using R = FundHoldingPeriod;
        return lkx::common::FieldList{required("cycleId", &R::cycleId), required("openingDate", &R::openingDate),
                                      required("canCompleteOpeningDate", &R::canCompleteOpeningDate),
                                      required("canEditOpeningDate", &R::canEditOpeningDate),
                                      required("openingDateUpperBound", &R::openingDateUpperBound)};
    }
    LKX_RECORD(FundHoldingPeriod)
};

// One cycle of a fund in the venue sheet.
struct FundCycleVenueRow {
    std::string cycleId{};
    bool isActive = false;
    models::FundPricingVenue venue = models::FundPricingVenue::UNKNOWN;
    // The cycle's facts force a venue (official-NAV trades, reinvested dividends).
    bool lockedByEvidence = false;
    std::optional<std::int64_t> startEpochDay{};
    // Absent while the interval is open or when it could not be laid out.
    std::optional<std::int64_t> endEpochDay{};

    static constexpr std::string_view kTypeName = "FundCycleVenueRow";
    static constexpr auto fields()
    {
        using lkx::common::required;
        using R = FundCycleVenueRow;
        return lkx::common::FieldList{required("cycleId", &R::cycleId),
                                      required("isActive", &R::isActive),
                                      required("venue", &R::venue),
                                      required("lockedByEvidence", &R::lockedByEvidence),
                                      required("startEpochDay", &R::startEpochDay),
                                      required("endEpochDay", &R::endEpochDay)};
    }
    LKX_RECORD(FundCycleVenueRow)
};

struct FundVenueSummary {
    std::string fundId{};
    std::string walletId{};
    std::string fundCode{};
    // Active rows first, then by end day (open ends last), otherwise store order.
    std::vector<FundCycleVenueRow> rows{};
    // The code is also an exchange-listed fund.
    bool hasListedCapability = false;

    static constexpr std::string_view kTypeName = "FundVenueSummary";
    static constexpr auto fields()
    {
        using lkx::common::required;
        using R = FundVenueSummary;
        return lkx::common::FieldList{required("fundId", &R::fundId), required("walletId", &R::walletId),
                                      required("fundCode", &R::fundCode), required("rows", &R::rows),
                                      required("hasListedCapability", &R::hasListedCapability)};
    }
    LKX_RECORD(FundVenueSummary)
};

// The cycles a venue change writes and the first day whose figures it changes.
struct VenueChangePlan {
    std::string walletId{};
    std::string fundId{};
    std::string fundCode{};
    std::vector<std::string> cycleIds{};
    // Those of cycleIds whose facts force a venue, same order.
    std::vector<std::string> lockedCycleIds{};
    std::int64_t earliestAffectedEpochDay = 0;

    static constexpr std::string_view kTypeName = "VenueChangePlan";
    static constexpr auto fields()
    {
        using lkx::common::required;
        using R = VenueChangePlan;
        return lkx::common::FieldList{required("walletId", &R::walletId),
                                      required("fundId", &R::fundId),
                                      required("fundCode", &R::fundCode),
                                      required("cycleIds", &R::cycleIds),
                                      required("lockedCycleIds", &R::lockedCycleIds),
                                      required("earliestAffectedEpochDay", &R::earliestAffectedEpochDay)};
    }
    LKX_RECORD(VenueChangePlan)
};

// A cycle that the ledger shows as cleared, and the sell that cleared it. Only a "CLEARED" cycle
// whose facts replay to no shares and hold a sell counts; calibrated and hand-closed ones never do.
struct ClearedCycleFacts {
    lkx::ledger::CycleProjection projection{};
    models::FundTransaction clearingTransaction{};

    // `transactions` are the cycle's live facts, in any order.
    static std::optional<ClearedCycleFacts> of(const models::FundPositionCycle& cycle,
                                               std::span<const models::FundTransaction> transactions);
    // The same over facts picked out of a larger read, without copying them.
    static std::optional<ClearedCycleFacts> of(const models::FundPositionCycle& cycle,
                                               std::span<const models::FundTransaction* const> transactions);
};

} // namespace larkspur::services
