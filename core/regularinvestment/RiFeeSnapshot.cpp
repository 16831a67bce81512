#include "core/regularinvestment/RiFeeSnapshot.h"

#include "core/common/DoubleText.h"
#include "core/common/Saturating.h"
#include "core/common/Sha256.h"
#include "core/ledger/FeeCalculator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace lkx::regularinvestment {

namespace {

constexpr std::string_view kNullMarker = "-";
constexpr double kScale = 1'000'000.0;

// Millionths, ties to even, saturating: two values that round alike give the same text.
std::string canonicalNumber(std::optional<double> value)
{
    if (!value)
        return std::string(kNullMarker);
    if (!std::isfinite(*value))
        return common::formatDouble(*value);
    const double scaled = std::nearbyint(*value * kScale);
    return common::formatInt(common::saturatingInt64(scaled));
}

} // namespace

const RiFeeSnapshot RiFeeSnapshot::UNKNOWN{};

std::optional<ledger::PurchaseFeeRule> RiFeeSnapshot::asPurchaseFeeRule() const
{
    if (!resolvedFeeRule)
        return std::nullopt;
    const auto& r = *resolvedFeeRule;
    return ledger::PurchaseFeeRule{r.minAmount, r.maxAmount, r.sourcePercent, r.discountedPercent, r.fixedFee};
}

RiFeeSnapshot RiFeeSnapshot::resolve(const ledger::FeeScheduleFetchResult& result, double amount, RiFeePolicy feePolicy,
                                     std::optional<double> /*manualFeeRate*/)
{
    if (feePolicy == RiFeePolicy::USER_OVERRIDE)
        return {.feeDataStatus = RiFeeDataStatus::USER_OVERRIDE};
    if (result.cacheState == ledger::FeeScheduleCacheState::UNAVAILABLE)
        return UNKNOWN;
    const auto rule = ledger::FeeCalculator::resolvePurchaseRule(result.schedule.purchaseRules, amount);
    if (!rule && !result.schedule.purchaseFeeRate)
        return UNKNOWN;
    std::optional<RiResolvedFeeRule> resolved;
    if (rule)
        resolved = RiResolvedFeeRule{rule->minAmount, rule->maxAmount, rule->sourcePercent, rule->discountedPercent,
                                     rule->fixedFee};
    return {.feeDataStatus = result.cacheState == ledger::FeeScheduleCacheState::LIVE ? RiFeeDataStatus::LIVE
                                                                                      : RiFeeDataStatus::CACHED,
            .resolvedFeeRule = resolved,
            .fingerprint = fingerprintOf(result),
            .fetchedAtEpochMillis = result.fetchedAtEpochMillis,
            .source = result.source};
}

std::optional<std::string> RiFeeSnapshot::fingerprintOf(const ledger::FeeScheduleFetchResult& result)
{
    if (result.cacheState == ledger::FeeScheduleCacheState::UNAVAILABLE)
        return std::nullopt;
    const auto& schedule = result.schedule;
    std::string text = "providerVersion=" + common::formatInt(result.providerVersion);
    text += "\nsource=" + (result.source ? *result.source : std::string(kNullMarker));
    text += "\nrate=" + canonicalNumber(schedule.purchaseFeeRate);
    text += "\nsourceRate=" + canonicalNumber(schedule.purchaseSourceFeeRate);
    // Sorted, so that the order a source lists its bands in does not count; an open band sorts last.
    std::vector<const ledger::PurchaseFeeRule*> rules;
    for (const auto& r : schedule.purchaseRules)
        rules.push_back(&r);
    const auto upper = [](const ledger::PurchaseFeeRule* r) {
        return r->maxAmount.value_or(std::numeric_limits<double>::max());
    };
    std::ranges::stable_sort(rules, [&](const auto* a, const auto* b) {
        return a->minAmount != b->minAmount ? a->minAmount < b->minAmount : upper(a) < upper(b);
    });
    for (const auto* r : rules) {
        text += "\nrule:" + canonicalNumber(r->minAmount) + "|" + canonicalNumber(r->maxAmount) + "|" +
                canonicalNumber(r->sourcePercent) + "|" + canonicalNumber(r->discountedPercent) + "|" +
                canonicalNumber(r->fixedFee);
    }
    return common::Sha256::hex(text);
}

} // namespace lkx::regularinvestment
