#pragma once

#include "core/common/Record.h"
#include "core/quotes/HkMutualFundCapability.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lkx::marketdata::model {

using quotes::HkFundCurrency;
using quotes::HkFundCurrencyCapability;
using quotes::HkFundIdentityState;

// The two outside sources of Hong Kong mutual-recognition fund data.
LKX_ENUM(HkFundSource, EAST_MONEY_OVERSEAS, DANJUAN)

LKX_ENUM(HkFundCapabilityCacheState, FRESH, STALE, UNAVAILABLE)

// The merged capability of one fund code.
struct HkFundCapabilityResult {
    std::string code{};
    bool isCandidate = false;
    HkFundIdentityState identity{};
    HkFundCurrency currency{};
    HkFundCurrencyCapability currencyCapability{};
    std::optional<std::string> hkfcode{};
    std::optional<std::string> name{};
    std::optional<std::int64_t> foundDateEpochDay{};
    HkFundCapabilityCacheState cacheState{};
    std::optional<std::int64_t> observedAtEpochMillis{};
    std::optional<HkFundSource> identitySource{};
    std::optional<HkFundSource> currencySource{};
    std::optional<std::string> lastErrorCode{};

    bool isVerifiedCnyFresh() const { return cacheState == HkFundCapabilityCacheState::FRESH && isVerifiedCny(); }
    bool isVerifiedCnyEver() const { return cacheState != HkFundCapabilityCacheState::UNAVAILABLE && isVerifiedCny(); }

    static constexpr std::string_view kTypeName = "HkFundCapabilityResult";
    static constexpr auto fields()
    {
        using common::required;
        using R = HkFundCapabilityResult;
        return lkx::common::FieldList{required("code", &R::code),
                                      required("isCandidate", &R::isCandidate),
                                      required("identity", &R::identity),
                                      required("currency", &R::currency),
                                      required("currencyCapability", &R::currencyCapability),
                                      required("hkfcode", &R::hkfcode),
                                      required("name", &R::name),
                                      required("foundDateEpochDay", &R::foundDateEpochDay),
                                      required("cacheState", &R::cacheState),
                                      required("observedAtEpochMillis", &R::observedAtEpochMillis),
                                      required("identitySource", &R::identitySource),
                                      required("currencySource", &R::currencySource),
                                      required("lastErrorCode", &R::lastErrorCode)};
    }
    LKX_RECORD(HkFundCapabilityResult)

  private:
    bool isVerifiedCny() const
    {
        return identity == HkFundIdentityState::VERIFIED_HK_MUTUAL_FUND &&
               currencyCapability == HkFundCurrencyCapability::SUPPORTED_CNY;
    }
};

// One row of the overseas service's directory of Hong Kong funds.
struct HkFundDirectoryEntry {
    std::string code{};
    std::string hkfcode{};
    std::string name{};
    std::string currencyRaw{};
    HkFundCurrency currency{};
    std::optional<std::int64_t> navDateEpochDay{};
    std::optional<double> nav{};
    std::optional<double> navChangeRate{};
    std::string purchasableRaw{};

    static constexpr std::string_view kTypeName = "HkFundDirectoryEntry";
    static constexpr auto fields()
    {
        using common::required;
        using E = HkFundDirectoryEntry;
        return lkx::common::FieldList{required("code", &E::code),
                                      required("hkfcode", &E::hkfcode),
                                      required("name", &E::name),
                                      required("currencyRaw", &E::currencyRaw),
                                      required("currency", &E::currency),
                                      required("navDateEpochDay", &E::navDateEpochDay),
                                      required("nav", &E::nav),
                                      required("navChangeRate", &E::navChangeRate),
                                      required("purchasableRaw", &E::purchasableRaw)};
    }
    LKX_RECORD(HkFundDirectoryEntry)
};

// What one source says about a fund's identity.
struct HkFundIdentityObservation {
    HkFundSource source{};
    std::string code{};
    HkFundIdentityState state{};
    std::optional<std::string> hkfcode{};
    std::optional<std::int64_t> foundDateEpochDay{};
    std::optional<std::int64_t> observedAtEpochMillis{};

    static constexpr std::string_view kTypeName = "HkFundIdentityObservation";
    static constexpr auto fields()
    {
        using common::required;
        using O = HkFundIdentityObservation;
        return lkx::common::FieldList{required("source", &O::source),
                                      required("code", &O::code),
                                      required("state", &O::state),
                                      required("hkfcode", &O::hkfcode),
                                      required("foundDateEpochDay", &O::foundDateEpochDay),
                                      required("observedAtEpochMillis", &O::observedAtEpochMillis)};
    }
    LKX_RECORD(HkFundIdentityObservation)
};

// What one source says about a fund's currency.
struct HkFundCurrencyObservation {
    HkFundSource source{};
    std::string code{};
    std::string raw{};
    HkFundCurrency normalized{};
    bool authoritative = false;
    std::optional<std::int64_t> observedAtEpochMillis{};

    static constexpr std::string_view kTypeName = "HkFundCurrencyObservation";
    static constexpr auto fields()
    {
        using common::required;
        using O = HkFundCurrencyObservation;
        return lkx::common::FieldList{required("source", &O::source),
                                      required("code", &O::code),
                                      required("raw", &O::raw),
                                      required("normalized", &O::normalized),
                                      required("authoritative", &O::authoritative),
                                      required("observedAtEpochMillis", &O::observedAtEpochMillis)};
    }
    LKX_RECORD(HkFundCurrencyObservation)
};

struct HkFundNavRow {
    std::int64_t dateEpochDay = 0;
    double nav = 0.0;
    std::optional<double> changeRate{};

    static constexpr std::string_view kTypeName = "HkFundNavRow";
    static constexpr auto fields()
    {
        using common::required;
        return lkx::common::FieldList{required("dateEpochDay", &HkFundNavRow::dateEpochDay),
                                      required("nav", &HkFundNavRow::nav),
                                      required("changeRate", &HkFundNavRow::changeRate)};
    }
    LKX_RECORD(HkFundNavRow)
};

// One page of NAV history from one source.
struct HkFundNavPage {
    HkFundSource source{};
    std::string code{};
    std::vector<HkFundNavRow> rows{};
    std::int32_t totalCount = 0;
    std::optional<std::int32_t> totalPages{};
    std::int32_t pageIndex = 0;
    std::int32_t pageSize = 0;
    std::optional<HkFundCurrency> currency{};

    static constexpr std::string_view kTypeName = "HkFundNavPage";
    static constexpr auto fields()
    {
        using common::required;
        using P = HkFundNavPage;
        return lkx::common::FieldList{required("source", &P::source),
                                      required("code", &P::code),
                                      required("rows", &P::rows),
                                      required("totalCount", &P::totalCount),
                                      required("totalPages", &P::totalPages),
                                      required("pageIndex", &P::pageIndex),
                                      required("pageSize", &P::pageSize),
                                      required("currency", &P::currency)};
    }
    LKX_RECORD(HkFundNavPage)
};

// The error codes the Hong Kong fund routes carry in failures and fetch results.
struct HkFundErrorCodes {
    static constexpr std::string_view IDENTITY_UNVERIFIED = "HK_FUND_IDENTITY_UNVERIFIED";
    static constexpr std::string_view IDENTITY_CONFLICT = "HK_FUND_IDENTITY_CONFLICT";
    static constexpr std::string_view CURRENCY_UNSUPPORTED = "HK_FUND_CURRENCY_UNSUPPORTED";
    static constexpr std::string_view CURRENCY_UNVERIFIED = "HK_FUND_CURRENCY_UNVERIFIED";
    static constexpr std::string_view NAV_UNAVAILABLE = "HK_FUND_NAV_UNAVAILABLE";
    static constexpr std::string_view DETAIL_UNSUPPORTED = "HK_FUND_DETAIL_UNSUPPORTED";
    static constexpr std::string_view DATE_REVIEW_REQUIRED = "HK_FUND_DATE_REVIEW_REQUIRED";
    static constexpr std::string_view NAV_DATE_CHANGED = "HK_FUND_NAV_DATE_CHANGED";
    static constexpr std::string_view HISTORY_INCOMPLETE = "HK_FUND_HISTORY_INCOMPLETE";
};

} // namespace lkx::marketdata::model
