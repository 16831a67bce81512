#pragma once

#include "core/common/Enum.h"

#include <optional>
#include <string>
#include <string_view>

namespace lkx::quotes {

// Hong Kong mutual-recognition funds: mainland codes beginning "968". Such a fund is usable in the
// ordinary fund ledger only when verified and priced in yuan; these rules gate every user action.

LKX_ENUM(HkFundIdentityState, NOT_CANDIDATE, CANDIDATE_UNVERIFIED, VERIFIED_HK_MUTUAL_FUND, VERIFIED_NOT_HK_MUTUAL_FUND,
         CONFLICT, FETCH_FAILED)

LKX_ENUM(HkFundCurrency, CNY, HKD, USD, OTHER, UNKNOWN)

LKX_ENUM(HkFundCurrencyCapability, SUPPORTED_CNY, UNSUPPORTED_FOREIGN, UNKNOWN, FETCH_FAILED)

// How current the evidence behind identity and currency is.
LKX_ENUM(HkFundEvidenceState, FRESH, STALE, ABSENT)

LKX_ENUM(HkFundAction, SEARCH_LABEL, ADD_WATCH, RECORD_EXISTING_HOLDING, FIRST_BUY, BUY_MORE, REGULAR_INVESTMENT,
         SELL_PARTIAL, SELL_ALL, CONFIRM_DRAFT, CANCEL_DRAFT, EXPORT, REMOVE, CNY_AGGREGATION)

LKX_ENUM(HkFundActionVerdict, ALLOW, FALLBACK_TO_NORMAL_FUND, RETRY_AFTER_PROBE, DENY_FOREIGN_CURRENCY, DENY_CONFLICT,
         NOT_APPLICABLE)

// Reads a currency text as a source gives it; absent or blank text is UNKNOWN.
HkFundCurrency hkFundCurrencyFromRaw(std::optional<std::string_view> raw);

HkFundCurrencyCapability toCapability(HkFundCurrency currency);

struct HkMutualFundCandidate {
    // Six characters after trimming: "968" and three decimal digits.
    static bool isCandidate(std::string_view rawCode);
    static std::string normalize(std::string_view rawCode);
};

struct HkMutualFundCapability {
    static HkFundActionVerdict decision(HkFundAction action, HkFundIdentityState identity, HkFundCurrency currency,
                                        HkFundEvidenceState evidence);
};

} // namespace lkx::quotes
