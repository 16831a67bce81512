#include "core/ledger/LedgerValidator.h"

#include "core/common/DoubleText.h"
#include "core/common/Text.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace lkx::ledger {

namespace {

using common::formatInt;
using Check = std::optional<LedgerError>;
using Type = LedgerTransactionType;

using Rule = InvalidInputRule;
using Reason = InvalidInputReason;

LedgerError invalid(std::string message, Reason reason)
{
    return LedgerError::invalidInput(std::move(message), std::move(reason));
}

std::string day(std::int64_t value)
{
    return formatInt(value);
}

template <class T> Check required(const std::optional<T>& value, std::string_view name)
{
    if (!value)
        return invalid(std::string(name) + " is required", Reason::of(Rule::REQUIRED, name));
    return std::nullopt;
}

// First failure of a sequence of checks, evaluated lazily in order.
template <class... Fs> Check firstFailure(Fs&&... checks)
{
    Check result;
    ((result = checks()) || ...);
    return result;
}

Check outOfRange(std::string_view name)
{
    return invalid(std::string(name) + " is out of range", Reason::of(Rule::OUT_OF_RANGE, name));
}

Check positive(std::optional<double> value, std::string_view name, int decimals)
{
    if (!value)
        return invalid(std::string(name) + " is required", Reason::of(Rule::REQUIRED, name));
    if (!std::isfinite(*value) || *value <= 0.0)
        return invalid(std::string(name) + " must be > 0", Reason::of(Rule::MUST_BE_POSITIVE, name));
    if (*value > LedgerValidator::kMaxAmount)
        return outOfRange(name);
    if (!LedgerRounding::hasAtMostDecimals(*value, decimals))
        return invalid(std::string(name) + " exceeds " + formatInt(decimals) + " decimals",
                       Reason::of(Rule::TOO_MANY_DECIMALS, name, decimals));
    return std::nullopt;
}

// A present figure must be a finite number no larger than any real account holds; a negative
// only where it has a meaning (a realised loss).
enum class Sign { NonNegative, Any };

Check amount(std::optional<double> value, std::string_view name, Sign sign = Sign::NonNegative)
{
    if (!value)
        return std::nullopt;
    if (!std::isfinite(*value))
        return invalid(std::string(name) + " must be a finite number", Reason::of(Rule::NOT_FINITE, name));
    if (sign == Sign::NonNegative && *value < 0.0)
        return invalid(std::string(name) + " must be >= 0", Reason::of(Rule::MUST_NOT_BE_NEGATIVE, name));
    if (std::fabs(*value) > LedgerValidator::kMaxAmount)
        return outOfRange(name);
    return std::nullopt;
}

// Every figure a transaction or a draft may carry; those the record's type requires were
// already checked (positive) and those it forbids refused, so this catches the optional ones.
template <class Record> Check amounts(const Record& r)
{
    return firstFailure([&] { return amount(r.confirmedNav, "confirmedNav"); },
                        [&] { return amount(r.shares, "shares"); },
                        [&] { return amount(r.grossAmount, "grossAmount"); },
                        [&] { return amount(r.grossRedemptionAmount, "grossRedemptionAmount"); },
                        [&] { return amount(r.netProceeds, "netProceeds"); }, [&] { return amount(r.fee, "fee"); },
                        [&] { return amount(r.feeRate, "feeRate"); },
                        [&] { return amount(r.realizedProfit, "realizedProfit", Sign::Any); },
                        [&] { return amount(r.cashDividendAmount, "cashDividendAmount"); },
                        [&] { return amount(r.perShareAmount, "perShareAmount"); },
                        [&] { return amount(r.addedShares, "addedShares"); },
                        [&] { return amount(r.dividendAmount, "dividendAmount"); },
                        [&] { return amount(r.reinvestNav, "reinvestNav"); });
}

Check allocationAmounts(const FundTransaction& tx)
{
    for (const auto& slice : tx.fifoAllocations)
        if (auto failure = firstFailure([&] { return amount(slice.shares, "allocationShares"); },
                                        [&] { return amount(slice.fee, "allocationFee"); }))
            return failure;
    return std::nullopt;
}

Check pricePositive(std::optional<double> value)
{
    return positive(value, "confirmedNav", 4);
}

Check orderDateOrder(std::optional<std::int64_t> orderDate, std::optional<std::int64_t> navDate,
                     std::optional<std::int64_t> confirmationDate)
{
    if (orderDate && navDate && *navDate < *orderDate)
        return invalid("orderDate(" + day(*orderDate) + ") > navDate(" + day(*navDate) + ")",
                       Reason::dayOrder("orderDate", '>', "navDate"));
    if (navDate && confirmationDate && *confirmationDate < *navDate)
        return invalid("navDate(" + day(*navDate) + ") > confirmationDate(" + day(*confirmationDate) + ")",
                       Reason::dayOrder("navDate", '>', "confirmationDate"));
    if (orderDate && confirmationDate && *confirmationDate < *orderDate)
        return invalid("orderDate(" + day(*orderDate) + ") > confirmationDate(" + day(*confirmationDate) + ")",
                       Reason::dayOrder("orderDate", '>', "confirmationDate"));
    return std::nullopt;
}

constexpr std::uint8_t bit(Type type)
{
    return static_cast<std::uint8_t>(1u << static_cast<unsigned>(type));
}
constexpr std::uint8_t kBuy = bit(Type::BUY);
constexpr std::uint8_t kSell = bit(Type::SELL);
constexpr std::uint8_t kReinvest = bit(Type::DIVIDEND_REINVEST);
constexpr std::uint8_t kCash = bit(Type::CASH_DIVIDEND);

struct TypedField {
    std::string_view name;
    std::uint8_t allowedFor;
    bool (*present)(const FundTransaction&);
};

// The type-specific fields, in the order they are examined.
constexpr std::array<TypedField, 20> kTypedFields{{
    {"orderDate", kBuy | kSell, [](const FundTransaction& t) { return t.orderDate.has_value(); }},
    {"navDate", kBuy | kSell | kReinvest, [](const FundTransaction& t) { return t.navDate.has_value(); }},
    {"confirmationDate", kBuy | kSell | kReinvest,
     [](const FundTransaction& t) { return t.confirmationDate.has_value(); }},
    {"confirmedNav", kBuy | kSell, [](const FundTransaction& t) { return t.confirmedNav.has_value(); }},
    {"recordDate", kReinvest | kCash, [](const FundTransaction& t) { return t.recordDate.has_value(); }},
    {"shares", kBuy | kSell, [](const FundTransaction& t) { return t.shares.has_value(); }},
    {"grossAmount", kBuy, [](const FundTransaction& t) { return t.grossAmount.has_value(); }},
    {"grossRedemptionAmount", kSell, [](const FundTransaction& t) { return t.grossRedemptionAmount.has_value(); }},
    {"netProceeds", kSell, [](const FundTransaction& t) { return t.netProceeds.has_value(); }},
    {"fee", kBuy | kSell, [](const FundTransaction& t) { return t.fee.has_value(); }},
    {"feeRate", kBuy | kSell, [](const FundTransaction& t) { return t.feeRate.has_value(); }},
    {"realizedProfit", kSell, [](const FundTransaction& t) { return t.realizedProfit.has_value(); }},
    {"cashDividendAmount", kCash, [](const FundTransaction& t) { return t.cashDividendAmount.has_value(); }},
    {"exDividendDate", kReinvest | kCash, [](const FundTransaction& t) { return t.exDividendDate.has_value(); }},
    {"paymentDate", kCash, [](const FundTransaction& t) { return t.paymentDate.has_value(); }},
    {"perShareAmount", kCash, [](const FundTransaction& t) { return t.perShareAmount.has_value(); }},
    {"addedShares", kReinvest, [](const FundTransaction& t) { return t.addedShares.has_value(); }},
    {"dividendAmount", kReinvest, [](const FundTransaction& t) { return t.dividendAmount.has_value(); }},
    {"reinvestNav", kReinvest, [](const FundTransaction& t) { return t.reinvestNav.has_value(); }},
    {"fifoAllocations", kBuy | kSell, [](const FundTransaction& t) { return !t.fifoAllocations.empty(); }},
}};

Check forbidMixedFields(const FundTransaction& tx)
{
    const std::uint8_t mask = bit(tx.type);
    for (const auto& f : kTypedFields)
        if (!(f.allowedFor & mask) && f.present(tx))
            return invalid(std::string(f.name) + " must be empty for " + std::string(common::enumName(tx.type)),
                           Reason::emptyForType(f.name, common::enumName(tx.type)));
    return std::nullopt;
}

Check requiredValues(const FundTransaction& tx)
{
    switch (tx.type) {
    case Type::BUY:
        return firstFailure(
            [&] { return required(tx.orderDate, "orderDate"); }, [&] { return required(tx.navDate, "navDate"); },
            [&] { return required(tx.confirmationDate, "confirmationDate"); },
            [&] { return pricePositive(tx.confirmedNav); }, [&] { return positive(tx.grossAmount, "grossAmount", 2); },
            [&] { return positive(tx.shares, "shares", 4); });
    case Type::SELL:
        return firstFailure(
            [&] { return required(tx.orderDate, "orderDate"); }, [&] { return required(tx.navDate, "navDate"); },
            [&] { return required(tx.confirmationDate, "confirmationDate"); },
            [&] { return pricePositive(tx.confirmedNav); }, [&] { return positive(tx.shares, "shares", 4); });
    case Type::DIVIDEND_REINVEST:
        return firstFailure([&] { return required(tx.exDividendDate, "exDividendDate"); },
                            [&] { return required(tx.navDate, "navDate"); },
                            [&] { return required(tx.confirmationDate, "confirmationDate"); },
                            [&] { return positive(tx.addedShares, "addedShares", 4); });
    case Type::CASH_DIVIDEND:
        return firstFailure([&] { return required(tx.exDividendDate, "exDividendDate"); },
                            [&] { return positive(tx.cashDividendAmount, "cashDividendAmount", 2); });
    }
    return std::nullopt;
}

Check sharesSourceConfirmed(const FundTransaction& tx)
{
    if (tx.type == Type::CASH_DIVIDEND || tx.sharesSource == SharesSource::USER_CONFIRMED)
        return std::nullopt;
    return invalid(std::string(common::enumName(tx.type)) + " sharesSource must be USER_CONFIRMED",
                   Reason::of(Rule::MALFORMED_RECORD));
}

// A cash dividend runs recordDate <= exDividendDate <= paymentDate; a reinvested one
// recordDate <= exDividendDate <= navDate <= confirmationDate.
Check dividendDateChain(const FundTransaction& tx)
{
    if (tx.type != Type::DIVIDEND_REINVEST && tx.type != Type::CASH_DIVIDEND)
        return std::nullopt;
    if (!tx.exDividendDate)
        return std::nullopt;
    const std::int64_t exDate = *tx.exDividendDate;
    if (tx.recordDate && exDate < *tx.recordDate)
        return invalid("recordDate(" + day(*tx.recordDate) + ") > exDividendDate(" + day(exDate) + ")",
                       Reason::dayOrder("recordDate", '>', "exDividendDate"));
    if (tx.type == Type::CASH_DIVIDEND) {
        if (tx.paymentDate && *tx.paymentDate < exDate)
            return invalid("paymentDate(" + day(*tx.paymentDate) + ") < exDividendDate(" + day(exDate) + ")",
                           Reason::dayOrder("paymentDate", '<', "exDividendDate"));
        return std::nullopt;
    }
    if (tx.navDate && *tx.navDate < exDate)
        return invalid("exDividendDate(" + day(exDate) + ") > navDate(" + day(*tx.navDate) + ")",
                       Reason::dayOrder("exDividendDate", '>', "navDate"));
    if (tx.navDate && tx.confirmationDate && *tx.confirmationDate < *tx.navDate)
        return invalid("navDate(" + day(*tx.navDate) + ") > confirmationDate(" + day(*tx.confirmationDate) + ")",
                       Reason::dayOrder("navDate", '>', "confirmationDate"));
    return std::nullopt;
}

Check draftReservedSharesZero(const FundTransactionDraft& draft)
{
    // -0.0 equals 0 and passes; NaN does not.
    if (draft.reservedShares == 0.0)
        return std::nullopt;
    return invalid(std::string(common::enumName(draft.type)) + " draft reservedShares must be 0",
                   Reason::of(Rule::DRAFT_RESERVED_SHARES_NOT_ZERO));
}

Check draftTypeChecks(const FundTransactionDraft& draft)
{
    switch (draft.type) {
    case Type::BUY:
        return firstFailure([&] { return draftReservedSharesZero(draft); },
                            [&] { return positive(draft.grossAmount, "grossAmount", 2); });
    case Type::SELL:
        return firstFailure([&] { return positive(draft.shares, "shares", 4); },
                            [&]() -> Check {
                                const double reserved = draft.reservedShares;
                                // NaN fails the comparison, infinity the decimal test.
                                if (reserved >= 0.0 && LedgerRounding::hasAtMostDecimals(reserved, 4))
                                    return std::nullopt;
                                return invalid("reservedShares must be >= 0 with <= 4 decimals",
                                               Reason::of(Rule::NOT_NEGATIVE_WITH_DECIMALS, "reservedShares", 4));
                            });
    case Type::DIVIDEND_REINVEST:
        return firstFailure([&] { return draftReservedSharesZero(draft); },
                            [&] { return positive(draft.addedShares, "addedShares", 4); });
    case Type::CASH_DIVIDEND:
        return firstFailure([&] { return draftReservedSharesZero(draft); },
                            [&] { return positive(draft.cashDividendAmount, "cashDividendAmount", 2); });
    }
    return std::nullopt;
}

} // namespace

std::optional<LedgerError> LedgerValidator::validateTransaction(const FundTransaction& tx)
{
    if (common::isLedgerBlank(tx.id) || common::isLedgerBlank(tx.operationId))
        return invalid("transaction id/operationId must not be blank", Reason::of(Rule::MALFORMED_RECORD));
    if (common::isLedgerBlank(tx.walletId) || common::isLedgerBlank(tx.fundCode) ||
        common::isLedgerBlank(tx.positionCycleId))
        return invalid("transaction walletId/fundCode/positionCycleId must not be blank",
                       Reason::of(Rule::MALFORMED_RECORD));
    return firstFailure([&] { return orderDateOrder(tx.orderDate, tx.navDate, tx.confirmationDate); },
                        [&] { return requiredValues(tx); }, [&] { return sharesSourceConfirmed(tx); },
                        [&] { return forbidMixedFields(tx); }, [&] { return dividendDateChain(tx); },
                        [&] { return amounts(tx); }, [&] { return allocationAmounts(tx); });
}

std::optional<LedgerError> LedgerValidator::validateDraft(const FundTransactionDraft& draft)
{
    if (common::isLedgerBlank(draft.id) || common::isLedgerBlank(draft.operationId))
        return invalid("draft id/operationId must not be blank", Reason::of(Rule::MALFORMED_RECORD));
    if (common::isLedgerBlank(draft.walletId) || common::isLedgerBlank(draft.fundCode))
        return invalid("draft walletId/fundCode must not be blank", Reason::of(Rule::MALFORMED_RECORD));
    if (auto failure = orderDateOrder(draft.orderDate, draft.navDate, draft.confirmationDate))
        return failure;
    if (auto failure = draftTypeChecks(draft))
        return failure;
    return amounts(draft);
}

std::optional<LedgerError> LedgerValidator::validateOpeningBaseline(double shares, std::optional<double> costPrice)
{
    if (!std::isfinite(shares) || shares < 0.0)
        return invalid("openingShares must be >= 0", Reason::of(Rule::MUST_NOT_BE_NEGATIVE, "openingShares"));
    if (shares > kMaxAmount)
        return outOfRange("openingShares");
    if (!LedgerRounding::hasAtMostDecimals(shares, 4))
        return invalid("openingShares exceeds 4 decimals", Reason::of(Rule::TOO_MANY_DECIMALS, "openingShares", 4));
    if (!costPrice)
        return std::nullopt;
    if (!std::isfinite(*costPrice) || *costPrice < 0.0)
        return invalid("openingCostPrice must be >= 0", Reason::of(Rule::MUST_NOT_BE_NEGATIVE, "openingCostPrice"));
    if (*costPrice > kMaxAmount)
        return outOfRange("openingCostPrice");
    if (!LedgerRounding::hasAtMostDecimals(*costPrice, 4))
        return invalid("openingCostPrice exceeds 4 decimals",
                       Reason::of(Rule::TOO_MANY_DECIMALS, "openingCostPrice", 4));
    return std::nullopt;
}

std::optional<LedgerError> LedgerValidator::validateCycleOpening(const FundPositionCycle& cycle)
{
    if (auto failure = validateOpeningBaseline(cycle.openingShares, cycle.openingCostPrice))
        return failure;
    return amount(cycle.openingCostAmount, "openingCostAmount");
}

SellMonetaryFacts LedgerValidator::sellMonetaryFacts(double shares, double nav, std::optional<double> fee,
                                                     std::optional<double> averageCostPrice,
                                                     std::optional<double> netProceeds)
{
    const double gross = LedgerRounding::money(shares * nav);
    std::optional<double> net;
    if (netProceeds)
        net = LedgerRounding::money(*netProceeds);
    else if (fee)
        net = LedgerRounding::money(gross - *fee);
    std::optional<double> realized;
    if (net && averageCostPrice)
        realized = LedgerRounding::money(*net - LedgerRounding::money(*averageCostPrice * shares));
    return SellMonetaryFacts{.grossRedemptionAmount = gross, .netProceeds = net, .realizedProfit = realized};
}

std::optional<double> LedgerValidator::openingCostAmount(double shares, std::optional<double> costPrice)
{
    if (!costPrice)
        return std::nullopt;
    return LedgerRounding::money(*costPrice * shares);
}

ToleranceLevel LedgerValidator::classifyTolerance(double moneyDifference)
{
    // Written so that NaN falls to CONFIRM_REQUIRED.
    return std::fabs(moneyDifference) <= kMoneyTolerance ? ToleranceLevel::INFO : ToleranceLevel::CONFIRM_REQUIRED;
}

ToleranceVerdict LedgerValidator::classifySystemVsUser(std::optional<double> systemAmount,
                                                       std::optional<double> userAmount)
{
    if (!systemAmount || !userAmount)
        return ToleranceVerdict{.level = ToleranceLevel::CONFIRM_REQUIRED,
                                .systemValue = systemAmount,
                                .userValue = userAmount,
                                .difference = 0.0};
    const double difference = *userAmount - *systemAmount;
    return ToleranceVerdict{.level = classifyTolerance(difference),
                            .systemValue = systemAmount,
                            .userValue = userAmount,
                            .difference = difference};
}

double LedgerValidator::sharesDifferenceToMoney(double shareDifference, std::optional<double> nav)
{
    return nav ? *nav * shareDifference : 0.0;
}

} // namespace lkx::ledger
