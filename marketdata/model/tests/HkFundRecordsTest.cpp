#include "marketdata/model/HkFundRecords.h"

#include <gtest/gtest.h>

using namespace lkx::marketdata::model;
using lkx::quotes::hkFundCurrencyFromRaw;

TEST(HkFundCapabilityResult, VerifiedYuanDependsOnCacheStateIdentityAndCapability)
{
    const struct {
        HkFundCapabilityCacheState cache;
        HkFundIdentityState identity;
        HkFundCurrencyCapability capability;
        bool fresh, ever;
    } cases[] = {
        {HkFundCapabilityCacheState::FRESH, HkFundIdentityState::VERIFIED_HK_MUTUAL_FUND,
         HkFundCurrencyCapability::SUPPORTED_CNY, true, true},
        {HkFundCapabilityCacheState::STALE, HkFundIdentityState::VERIFIED_HK_MUTUAL_FUND,
         HkFundCurrencyCapability::SUPPORTED_CNY, false, true},
        {HkFundCapabilityCacheState::FRESH, HkFundIdentityState::VERIFIED_HK_MUTUAL_FUND,
         HkFundCurrencyCapability::UNKNOWN, false, false},
        {HkFundCapabilityCacheState::UNAVAILABLE, HkFundIdentityState::VERIFIED_HK_MUTUAL_FUND,
         HkFundCurrencyCapability::SUPPORTED_CNY, false, false},
        {HkFundCapabilityCacheState::FRESH, HkFundIdentityState::CONFLICT, HkFundCurrencyCapability::SUPPORTED_CNY,
         false, false},
    };
    for (const auto& c : cases) {
        HkFundCapabilityResult r;
        r.code = "968001";
        r.isCandidate = true;
        r.identity = c.identity;
        r.currencyCapability = c.capability;
        r.cacheState = c.cache;
        EXPECT_EQ(r.isVerifiedCnyFresh(), c.fresh) << r;
        EXPECT_EQ(r.isVerifiedCnyEver(), c.ever) << r;
    }
}

TEST(HkFundRecords, ValuesCompareOverEveryFieldAndPrintTheirFields)
{
    HkFundNavPage a{
        HkFundSource::DANJUAN, "968001", {HkFundNavRow{19783, 1.05, std::nullopt}}, 120, std::nullopt, 1, 20,
        HkFundCurrency::CNY};
    HkFundNavPage b = a;
    b.totalPages = 6;
    EXPECT_NE(a, b);
    EXPECT_EQ(a.rows[0].toString(), "HkFundNavRow(dateEpochDay=19783, nav=1.05, changeRate=null)");

    const HkFundDirectoryEntry entry{"968001",     "1234", "某香港基金", " 港币 ", hkFundCurrencyFromRaw(" 港币 "),
                                     std::nullopt, 1.2,    std::nullopt, "开放"};
    EXPECT_EQ(entry.currencyRaw, " 港币 ");
    EXPECT_EQ(entry.currency, HkFundCurrency::HKD);
    EXPECT_EQ(HkFundErrorCodes::DETAIL_UNSUPPORTED, "HK_FUND_DETAIL_UNSUPPORTED");
}
