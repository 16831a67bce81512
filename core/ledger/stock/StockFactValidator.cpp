#include "core/ledger/stock/StockFactValidator.h"

#include "core/common/DoubleText.h"
#include "core/common/Text.h"
#include "core/ledger/LedgerRounding.h"
#include "core/ledger/LedgerValidator.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace lkx::ledger::stock {

namespace {

using common::formatDouble;
using common::formatInt;

constexpr double kCostAmountTolerance = 0.005;

std::string optionalText(std::optional<double> value)
{
    return value ? formatDouble(*value) : "null";
}

using Rule = InvalidInputRule;
using Reason = InvalidInputReason;

bool blank(const std::string& text)
{
    return common::isLedgerBlank(text);
}

std::optional<LedgerError> positiveWithDecimals(std::optional<double> value, const char* label, int decimals)
{
    if (!value)
        return LedgerError::invalidInput(std::string(label) + " is required", Reason::of(Rule::REQUIRED, label));
    if (!std::isfinite(*value) || !(*value > 0.0))
        return LedgerError::invalidInput(std::string(label) + " must be > 0",
                                         Reason::of(Rule::MUST_BE_POSITIVE, label));
    if (*value > LedgerValidator::kMaxAmount)
        return LedgerError::invalidInput(std::string(label) + " is out of range",
                                         Reason::of(Rule::OUT_OF_RANGE, label));
    if (!LedgerRounding::hasAtMostDecimals(*value, decimals))
        return LedgerError::invalidInput(std::string(label) + " exceeds " + formatInt(decimals) + " decimals",
                                         Reason::of(Rule::TOO_MANY_DECIMALS, label, decimals));
    return std::nullopt;
}

std::optional<LedgerError> validateTradeFields(const StockTransaction& fact)
{
    if (auto e = positiveWithDecimals(fact.quantity, "quantity", 4))
        return e;
    if (auto e = positiveWithDecimals(fact.price, "price", 4))
        return e;
    const std::string type(common::enumName(fact.type));
    if (fact.cashAmount)
        return LedgerError::invalidInput("cashAmount must be empty for " + type,
                                         Reason::emptyForType("cashAmount", type));
    if (fact.perShare)
        return LedgerError::invalidInput("perShare must be empty for " + type, Reason::emptyForType("perShare", type));
    if (fact.recordDate)
        return LedgerError::invalidInput("recordDate must be empty for " + type,
                                         Reason::emptyForType("recordDate", type));
    if (fact.paymentDate)
        return LedgerError::invalidInput("paymentDate must be empty for " + type,
                                         Reason::emptyForType("paymentDate", type));
    return std::nullopt;
}

std::optional<LedgerError> validateCashDividendFields(const StockTransaction& fact)
{
    if (auto e = positiveWithDecimals(fact.cashAmount, "cashAmount", 2))
        return e;
    if (fact.perShare) {
        if (!std::isfinite(*fact.perShare) || !(*fact.perShare > 0.0))
            return LedgerError::invalidInput("perShare must be > 0", Reason::of(Rule::MUST_BE_POSITIVE, "perShare"));
        if (*fact.perShare > LedgerValidator::kMaxAmount)
            return LedgerError::invalidInput("perShare is out of range", Reason::of(Rule::OUT_OF_RANGE, "perShare"));
        if (!LedgerRounding::hasAtMostDecimals(*fact.perShare, 4))
            return LedgerError::invalidInput("perShare exceeds 4 decimals",
                                             Reason::of(Rule::TOO_MANY_DECIMALS, "perShare", 4));
    }
    if (fact.quantity)
        return LedgerError::invalidInput("quantity must be empty for CASH_DIVIDEND",
                                         Reason::emptyForType("quantity", "CASH_DIVIDEND"));
    if (fact.price)
        return LedgerError::invalidInput("price must be empty for CASH_DIVIDEND",
                                         Reason::emptyForType("price", "CASH_DIVIDEND"));
    if (fact.recordDate && *fact.recordDate > fact.tradeDate)
        return LedgerError::invalidInput("recordDate(" + formatInt(*fact.recordDate) + ") > tradeDate(" +
                                             formatInt(fact.tradeDate) + ")",
                                         Reason::dayOrder("recordDate", '>', "tradeDate"));
    if (fact.paymentDate && *fact.paymentDate < fact.tradeDate)
        return LedgerError::invalidInput("paymentDate(" + formatInt(*fact.paymentDate) + ") < tradeDate(" +
                                             formatInt(fact.tradeDate) + ")",
                                         Reason::dayOrder("paymentDate", '<', "tradeDate"));
    return std::nullopt;
}

} // namespace

std::optional<double> StockFactValidator::openingCostAmount(double shares, std::optional<double> costPrice)
{
    if (!costPrice)
        return std::nullopt;
    return LedgerRounding::money(shares * *costPrice);
}

std::optional<LedgerError> StockFactValidator::validateCycleBaseline(const StockPositionCycle& cycle)
{
    if (blank(cycle.id) || blank(cycle.walletId) || blank(cycle.secid))
        return LedgerError::invalidInput("cycle id/walletId/secid must not be blank",
                                         Reason::of(Rule::MALFORMED_RECORD));

    if (cycle.openingType == LedgerOpeningType::NONE) {
        // NaN is not 0; -0.0 is.
        if (!(cycle.openingShares == 0.0))
            return LedgerError::invalidInput("NONE openingShares must be 0");
        if (cycle.openingCostPrice)
            return LedgerError::invalidInput("NONE cycle must not carry openingCostPrice");
    } else if (!std::isfinite(cycle.openingShares) || !(cycle.openingShares > 0.0)) {
        return LedgerError::invalidInput(std::string(common::enumName(cycle.openingType)) +
                                         " openingShares must be > 0");
    }
    if (cycle.openingShares > LedgerValidator::kMaxAmount)
        return LedgerError::invalidInput("openingShares is out of range",
                                         Reason::of(Rule::OUT_OF_RANGE, "openingShares"));
    if (!LedgerRounding::hasAtMostDecimals(cycle.openingShares, 4))
        return LedgerError::invalidInput("openingShares exceeds 4 decimals",
                                         Reason::of(Rule::TOO_MANY_DECIMALS, "openingShares", 4));

    if (!cycle.openingCostPrice) {
        if (cycle.openingCostAmount)
            return LedgerError::invalidInput("openingCostAmount requires openingCostPrice");
        return std::nullopt;
    }
    const double costPrice = *cycle.openingCostPrice;
    if (!std::isfinite(costPrice) || costPrice < 0.0)
        return LedgerError::invalidInput("openingCostPrice must be >= 0",
                                         Reason::of(Rule::MUST_NOT_BE_NEGATIVE, "openingCostPrice"));
    if (costPrice > LedgerValidator::kMaxAmount)
        return LedgerError::invalidInput("openingCostPrice is out of range",
                                         Reason::of(Rule::OUT_OF_RANGE, "openingCostPrice"));
    if (!LedgerRounding::hasAtMostDecimals(costPrice, 4))
        return LedgerError::invalidInput("openingCostPrice exceeds 4 decimals",
                                         Reason::of(Rule::TOO_MANY_DECIMALS, "openingCostPrice", 4));

    const double expected = *openingCostAmount(cycle.openingShares, costPrice);
    if (cycle.openingCostAmount && std::fabs(*cycle.openingCostAmount - expected) <= kCostAmountTolerance)
        return std::nullopt;
    return LedgerError::invalidInput("openingCostAmount(" + optionalText(cycle.openingCostAmount) +
                                     ") must equal money(shares x costPrice)=" + formatDouble(expected) +
                                     " once at creation");
}

std::optional<LedgerError> StockFactValidator::validateStructure(const StockTransaction& fact)
{
    if (blank(fact.id) || blank(fact.operationId))
        return LedgerError::invalidInput("fact id/operationId must not be blank", Reason::of(Rule::MALFORMED_RECORD));
    if (blank(fact.walletId) || blank(fact.secid) || blank(fact.positionCycleId))
        return LedgerError::invalidInput("fact walletId/secid/positionCycleId must not be blank",
                                         Reason::of(Rule::MALFORMED_RECORD));
    if (fact.eventSequence < 1)
        return LedgerError::invalidInput("eventSequence must be >= 1");
    switch (fact.type) {
    case StockTransactionType::BUY:
    case StockTransactionType::SELL:
        return validateTradeFields(fact);
    case StockTransactionType::CASH_DIVIDEND:
        return validateCashDividendFields(fact);
    }
    return LedgerError::invalidInput("unknown fact type");
}

std::optional<StockFactError>
StockFactValidator::validateRange(const StockTransaction& fact, std::int64_t cycleStartEpochDay,
                                  std::int64_t todayEpochDay, const TradingCalendar& tradingCalendar,
                                  std::optional<double> sellableShares, std::optional<std::int64_t> closeDateEpochDay,
                                  const std::set<std::int64_t>& takenSequences)
{
    using Reason = StockFactOutOfRangeReason;
    const std::string tradeDate = formatInt(fact.tradeDate);
    if (fact.tradeDate > todayEpochDay)
        return StockFactError(Reason::FUTURE_DATE,
                              "tradeDate(" + tradeDate + ") > today(" + formatInt(todayEpochDay) + ")");
    if (!tradingCalendar.isTradingDay(fact.tradeDate))
        return StockFactError(Reason::NOT_TRADING_DAY, "tradeDate(" + tradeDate + ") is not an A-share trading day");
    if (fact.tradeDate < cycleStartEpochDay)
        return StockFactError(Reason::BEFORE_CYCLE_START,
                              "tradeDate(" + tradeDate + ") < cycleStart(" + formatInt(cycleStartEpochDay) + ")");
    if (fact.type == StockTransactionType::SELL) {
        if (!sellableShares)
            throw std::invalid_argument("SELL requires sellableShares from fact chain");
        if (fact.quantity && *fact.quantity > *sellableShares + kShareEpsilon)
            return StockFactError(Reason::OVERSELL, "quantity(" + formatDouble(*fact.quantity) + ") > sellable(" +
                                                        formatDouble(*sellableShares) + ")");
    }
    if (fact.type == StockTransactionType::CASH_DIVIDEND && closeDateEpochDay && fact.tradeDate > *closeDateEpochDay)
        return StockFactError(Reason::DIVIDEND_AFTER_CLOSE, "dividend tradeDate(" + tradeDate + ") > cycle closeDate(" +
                                                                formatInt(*closeDateEpochDay) + ")");
    if (takenSequences.contains(fact.eventSequence))
        return StockFactError(Reason::DUPLICATE_SEQUENCE, "eventSequence(" + formatInt(fact.eventSequence) +
                                                              ") already taken on tradeDate(" + tradeDate + ")");
    return std::nullopt;
}

} // namespace lkx::ledger::stock
