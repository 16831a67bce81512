#include "core/quotes/HkMutualFundCapability.h"

#include "core/common/Text.h"
#include "core/quotes/UnicodeText.h"

namespace lkx::quotes {

namespace {

bool isForeign(HkFundCurrency c)
{
    return c == HkFundCurrency::HKD || c == HkFundCurrency::USD || c == HkFundCurrency::OTHER;
}

// Verified-identity rule of the exit actions; entry actions pass requireFresh.
HkFundActionVerdict exitVerdict(HkFundIdentityState identity, HkFundCurrency currency, HkFundEvidenceState evidence,
                                bool requireFresh)
{
    using V = HkFundActionVerdict;
    switch (identity) {
    case HkFundIdentityState::VERIFIED_NOT_HK_MUTUAL_FUND:
        return V::FALLBACK_TO_NORMAL_FUND;
    case HkFundIdentityState::CONFLICT:
        return V::DENY_CONFLICT;
    case HkFundIdentityState::VERIFIED_HK_MUTUAL_FUND:
        if (currency == HkFundCurrency::CNY) {
            const bool enough =
                requireFresh ? evidence == HkFundEvidenceState::FRESH : evidence != HkFundEvidenceState::ABSENT;
            return enough ? V::ALLOW : V::RETRY_AFTER_PROBE;
        }
        return isForeign(currency) ? V::DENY_FOREIGN_CURRENCY : V::RETRY_AFTER_PROBE;
    default:
        return V::RETRY_AFTER_PROBE;
    }
}

} // namespace

HkFundCurrency hkFundCurrencyFromRaw(std::optional<std::string_view> raw)
{
    if (!raw)
        return HkFundCurrency::UNKNOWN;
    const std::string trimmed = common::trimUnicodeWhiteSpace(*raw);
    if (trimmed.empty())
        return HkFundCurrency::UNKNOWN;
    const std::string upper = toUpperCase(trimmed);
    if (upper == "元" || upper == "人民币" || upper == "RMB" || upper == "CNY")
        return HkFundCurrency::CNY;
    if (upper == "港元" || upper == "港币" || upper == "HKD")
        return HkFundCurrency::HKD;
    if (upper == "美元" || upper == "USD")
        return HkFundCurrency::USD;
    return HkFundCurrency::OTHER;
}

HkFundCurrencyCapability toCapability(HkFundCurrency currency)
{
    switch (currency) {
    case HkFundCurrency::CNY:
        return HkFundCurrencyCapability::SUPPORTED_CNY;
    case HkFundCurrency::UNKNOWN:
        return HkFundCurrencyCapability::UNKNOWN;
    default:
        return HkFundCurrencyCapability::UNSUPPORTED_FOREIGN;
    }
}

bool HkMutualFundCandidate::isCandidate(std::string_view rawCode)
{
    const std::string code = common::trimUnicodeWhiteSpace(rawCode);
    // "968" is three bytes of ASCII, so the digit test sees exactly the last three characters.
    if (code.size() < 3 || code.compare(0, 3, "968") != 0)
        return false;
    return isDecimalDigits(std::string_view(code).substr(3), 3);
}

std::string HkMutualFundCandidate::normalize(std::string_view rawCode)
{
    return common::trimUnicodeWhiteSpace(rawCode);
}

HkFundActionVerdict HkMutualFundCapability::decision(HkFundAction action, HkFundIdentityState identity,
                                                     HkFundCurrency currency, HkFundEvidenceState evidence)
{
    using A = HkFundAction;
    using V = HkFundActionVerdict;
    if (identity == HkFundIdentityState::NOT_CANDIDATE)
        return V::NOT_APPLICABLE;
    switch (action) {
    case A::SEARCH_LABEL:
        switch (identity) {
        case HkFundIdentityState::VERIFIED_HK_MUTUAL_FUND:
            return V::ALLOW;
        case HkFundIdentityState::VERIFIED_NOT_HK_MUTUAL_FUND:
            return V::FALLBACK_TO_NORMAL_FUND;
        case HkFundIdentityState::CONFLICT:
            return V::DENY_CONFLICT;
        default:
            return V::RETRY_AFTER_PROBE;
        }
    case A::ADD_WATCH:
    case A::RECORD_EXISTING_HOLDING:
    case A::FIRST_BUY:
    case A::BUY_MORE:
    case A::REGULAR_INVESTMENT:
        return exitVerdict(identity, currency, evidence, true);
    case A::SELL_PARTIAL:
    case A::SELL_ALL:
    case A::CONFIRM_DRAFT:
    case A::CNY_AGGREGATION:
        return exitVerdict(identity, currency, evidence, false);
    case A::CANCEL_DRAFT:
    case A::EXPORT:
    case A::REMOVE:
        return V::ALLOW;
    }
    return V::RETRY_AFTER_PROBE;
}

} // namespace lkx::quotes
