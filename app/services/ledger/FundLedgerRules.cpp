#include "app/services/ledger/FundLedgerRules.h"

#include "core/common/Days.h"

#include <algorithm>
#include <tuple>

namespace larkspur::services {

FundTransactionDisplayKind FundTransactionDisplayKind::fromTypeRaw(std::string_view typeRaw)
{
    if (typeRaw == "BUY")
        return of(Kind::increase);
    if (typeRaw == "SELL")
        return of(Kind::decrease);
    if (typeRaw == "DIVIDEND_REINVEST")
        return of(Kind::dividendReinvest);
    if (typeRaw == "CASH_DIVIDEND")
        return of(Kind::cashDividend);
    return {Kind::other, std::string(typeRaw)};
}

std::string FundLedgerRules::upperId(std::string_view id)
{
    std::string text(id);
    std::ranges::transform(text, text.begin(), [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; });
    return text;
}

std::string FundLedgerRules::lowerId(std::string_view id)
{
    std::string text(id);
    std::ranges::transform(text, text.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    return text;
}

bool FundLedgerRules::transactionPrecedes(const models::FundTransaction& a, const models::FundTransaction& b)
{
    const auto dayA = a.confirmationDate.value_or(kNoDayEarliest);
    const auto dayB = b.confirmationDate.value_or(kNoDayEarliest);
    if (dayA != dayB)
        return dayA < dayB;
    if (a.createdAt != b.createdAt)
        return a.createdAt < b.createdAt;
    return lowerId(a.id) < lowerId(b.id);
}

std::int64_t FundLedgerRules::transactionEarliestDay(const models::FundTransaction& t)
{
    std::optional<std::int64_t> earliest;
    for (const auto& day : {t.recordDate, t.exDividendDate, t.navDate, t.confirmationDate})
        if (day && (!earliest || *day < *earliest))
            earliest = day;
    return earliest.value_or(kNoDayEarliest);
}

std::int64_t FundLedgerRules::clearingEpochDay(const models::FundPositionCycle& cycle,
                                               std::span<const models::FundTransaction> transactions)
{
    std::optional<std::int64_t> lastSell;
    for (const auto& t : transactions) {
        if (t.positionCycleId != cycle.id || t.deletedAt || t.typeRaw != "SELL" || !t.confirmationDate)
            continue;
        lastSell = std::max(lastSell.value_or(kNoDayEarliest), *t.confirmationDate);
    }
    if (lastSell)
        return *lastSell;
    if (!cycle.closedAt)
        return kNotCleared;
    // The app counts days on the China market calendar, like the core's trading days.
    return lkx::common::chinaEpochDay(*cycle.closedAt);
}

std::optional<std::int64_t> FundLedgerRules::transactionHoldingStartDate(const models::FundTransaction& t)
{
    return t.navDate ? t.navDate : t.orderDate;
}

std::optional<std::int64_t> FundLedgerRules::resolvedOpeningDate(const models::FundPositionCycle& cycle,
                                                                 std::span<const models::FundTransaction> transactions)
{
    if (cycle.openingDate)
        return cycle.openingDate;
    if (cycle.approximationStartEpochDay && *cycle.approximationStartEpochDay > 0)
        return cycle.approximationStartEpochDay;
    if (cycle.openingTypeRaw != "NONE")
        return std::nullopt;
    std::optional<std::int64_t> earliest;
    for (const auto& t : transactions) {
        if (t.typeRaw != "BUY")
            continue;
        if (auto start = transactionHoldingStartDate(t); start && (!earliest || *start < *earliest))
            earliest = start;
    }
    return earliest;
}

std::optional<std::int64_t> FundLedgerRules::previousOpeningDay(const models::FundPositionCycle& cycle)
{
    if (cycle.openingDate)
        return cycle.openingDate;
    if (cycle.approximationStartEpochDay)
        return cycle.approximationStartEpochDay;
    if (cycle.openingTypeRaw == "CALIBRATED" && cycle.openedAt >= 1)
        return cycle.openedAt / lkx::common::kMillisPerDay;
    return std::nullopt;
}

std::optional<std::int64_t> FundLedgerRules::inclusiveHoldingDays(std::optional<std::int64_t> from,
                                                                  std::optional<std::int64_t> through)
{
    if (!from || !through || *through < *from)
        return std::nullopt;
    return *through - *from + 1;
}

std::string FundLedgerRules::draftName(const models::FundTransactionDraft& draft)
{
    if (draft.fundName && !draft.fundName->empty())
        return *draft.fundName;
    return draft.fundCode;
}

models::FundPricingVenue FundLedgerRules::appPricingVenue(lkx::ledger::HoldingPricingVenue venue)
{
    switch (venue) {
    case lkx::ledger::HoldingPricingVenue::OTC:
        return models::FundPricingVenue::OTC;
    case lkx::ledger::HoldingPricingVenue::EXCHANGE:
        return models::FundPricingVenue::EXCHANGE;
    default:
        return models::FundPricingVenue::UNKNOWN;
    }
}

lkx::ledger::HoldingPricingVenue FundLedgerRules::corePricingVenue(models::FundPricingVenue venue)
{
    switch (venue) {
    case models::FundPricingVenue::OTC:
        return lkx::ledger::HoldingPricingVenue::OTC;
    case models::FundPricingVenue::EXCHANGE:
        return lkx::ledger::HoldingPricingVenue::EXCHANGE;
    default:
        return lkx::ledger::HoldingPricingVenue::UNKNOWN;
    }
}

void FundLedgerRules::sortFundIdsForVenueReview(std::vector<std::string>& fundIds)
{
    std::ranges::stable_sort(fundIds,
                             [](const std::string& a, const std::string& b) { return upperId(a) < upperId(b); });
}

} // namespace larkspur::services
