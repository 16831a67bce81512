#include "core/performance/TrustedValuationValidator.h"

#include "core/common/Text.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace lkx::performance {

namespace {

using InputError = TrustedValuationValidator::InputError;

bool finite(std::optional<double> v)
{
    return !v || std::isfinite(*v);
}

bool negative(std::optional<double> v)
{
    return v && *v < 0.0;
}

std::optional<InputError> checkIdentityAndAmounts(const TrustedValuationHoldingInput& h)
{
    if (common::isLedgerBlank(h.holdingId) || common::isLedgerBlank(h.code))
        return InputError::NON_FINITE_NUMBER;
    if (!std::isfinite(h.units))
        return InputError::NON_FINITE_NUMBER;
    if (!finite(h.costAmount))
        return InputError::NON_FINITE_NUMBER;
    if (negative(h.costAmount))
        return InputError::NEGATIVE_AMOUNT;
    const bool missing = h.priceState == ValuationPriceState::MISSING;
    if (h.currentAmount.has_value() == missing)
        return InputError::CURRENT_AMOUNT_PRICE_STATE_MISMATCH;
    if (missing && h.fetchState != ValuationFetchState::FAILED_NO_CACHE)
        return InputError::MISSING_WITH_STALE_CACHE;
    if (!missing) {
        if (!finite(h.currentAmount))
            return InputError::NON_FINITE_NUMBER;
        if (negative(h.currentAmount))
            return InputError::NEGATIVE_AMOUNT;
    }
    return std::nullopt;
}

std::optional<InputError> checkDays(const TrustedValuationHoldingInput& h, std::int64_t today)
{
    if (h.dataEpochDay && *h.dataEpochDay > today)
        return InputError::FUTURE_DATA_DATE;
    switch (h.priceState) {
    case ValuationPriceState::LIVE:
    case ValuationPriceState::CLOSED:
        if (!h.dataEpochDay || *h.dataEpochDay != today)
            return InputError::LIVE_OR_CLOSED_NOT_TODAY;
        break;
    case ValuationPriceState::PREVIOUS_CLOSE:
        if (!h.dataEpochDay || *h.dataEpochDay >= today)
            return InputError::PREVIOUS_CLOSE_NOT_HISTORICAL;
        break;
    case ValuationPriceState::MISSING:
        break;
    }
    return std::nullopt;
}

std::optional<InputError> checkSource(const TrustedValuationHoldingInput& h)
{
    if (!h.performanceSource)
        return std::nullopt;
    switch (*h.performanceSource) {
    case DailyPerformanceSource::CONFIRMED_NAV:
    case DailyPerformanceSource::MARKET_QUOTE:
        if (!h.todayProfit || !h.todayBaseAmount || !h.dataEpochDay || !h.currentAmount)
            return InputError::FORMAL_SOURCE_MISSING_TODAY_FACTS;
        if (!finite(h.todayProfit) || !finite(h.todayBaseAmount))
            return InputError::NON_FINITE_NUMBER;
        if (negative(h.todayBaseAmount))
            return InputError::NEGATIVE_AMOUNT;
        if (!finite(h.changeRate))
            return InputError::NON_FINITE_NUMBER;
        break;
    case DailyPerformanceSource::ESTIMATE:
        if (!h.referenceBasis)
            return InputError::ESTIMATE_WITHOUT_BASIS;
        break;
    }
    return std::nullopt;
}

std::optional<InputError> checkReference(const TrustedValuationHoldingInput& h)
{
    if (!h.referenceNAV) {
        if (h.referenceBasis)
            return InputError::REFERENCE_FIELDS_INCOMPLETE;
        if (h.referenceProfit || h.referenceBaseAmount || h.referenceChangeRate)
            return InputError::ORPHAN_REFERENCE_FIELDS;
        return std::nullopt;
    }
    if (!h.referenceBasis)
        return InputError::ORPHAN_REFERENCE_FIELDS;
    if (!h.referenceProfit || !h.referenceBaseAmount)
        return InputError::REFERENCE_FIELDS_INCOMPLETE;
    if (h.performanceSource != DailyPerformanceSource::ESTIMATE)
        return InputError::ESTIMATE_WITHOUT_BASIS;
    if (!finite(h.referenceNAV) || !finite(h.referenceProfit) || !finite(h.referenceBaseAmount))
        return InputError::NON_FINITE_NUMBER;
    if (*h.referenceNAV <= 0.0 || negative(h.referenceBaseAmount))
        return InputError::NEGATIVE_AMOUNT;
    if (*h.referenceBasis != ReferenceBasis::EASTMONEY_STATIC_ESTIMATE &&
        (!h.referenceCode || common::isLedgerBlank(*h.referenceCode)))
        return InputError::REFERENCE_FIELDS_INCOMPLETE;
    return std::nullopt;
}

} // namespace

const TrustedValuationValidator& TrustedValuationValidator::shared()
{
    static const TrustedValuationValidator instance;
    return instance;
}

std::optional<TrustedValuationValidator::InputError>
TrustedValuationValidator::validate(const TrustedValuationHoldingInput& holding, std::int64_t todayEpochDay) const
{
    if (auto e = checkIdentityAndAmounts(holding))
        return e;
    if (auto e = checkDays(holding, todayEpochDay))
        return e;
    if (auto e = checkSource(holding))
        return e;
    if (auto e = checkReference(holding))
        return e;
    if (!finite(holding.latestProfit) || !finite(holding.latestChangeRate))
        return InputError::NON_FINITE_NUMBER;
    return std::nullopt;
}

void TrustedValuationValidator::validateOrThrow(const TrustedValuationHoldingInput& holding,
                                                std::int64_t todayEpochDay) const
{
    if (const auto error = validate(holding, todayEpochDay))
        throw std::logic_error("TrustedValuation input rejected [" + std::string(code(*error)) +
                               "] holding=" + holding.holdingId);
}

} // namespace lkx::performance
