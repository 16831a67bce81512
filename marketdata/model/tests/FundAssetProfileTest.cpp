#include "marketdata/model/FundAssetProfile.h"

#include "marketdata/model/MarketDataJson.h"

#include <gtest/gtest.h>

using namespace lkx::marketdata::model;

TEST(FundAssetProfile, RequiredKeysOnlyWhenNothingElseIsKnown)
{
    const auto p = readJsonText<FundAssetProfile>(R"({"code":"000001","fetchedAtEpochMs":5,"source":"PINGZHONGDATA"})");
    EXPECT_EQ(p.source, FundAssetProfileSource::PINGZHONGDATA);
    EXPECT_FALSE(p.typeLabel || p.stockPercent || p.netAsset || p.allocationQuarter);
    EXPECT_FALSE(p.hasAllocation());
    EXPECT_EQ(writeJsonText(p), R"({"code":"000001","fetchedAtEpochMs":5,"source":"PINGZHONGDATA"})");

    FundAssetProfile q = p;
    q.netAsset = 12.3;
    q.allocationQuarter = "2024-03-31";
    EXPECT_FALSE(q.hasAllocation());
    q.cashPercent = 150.0; // carried unchanged, nothing clamped
    EXPECT_TRUE(q.hasAllocation());
    EXPECT_EQ(readJsonText<FundAssetProfile>(writeJsonText(q)), q);

    EXPECT_EQ(readJsonText<FundAssetProfile>(
                  R"({"code":"1","stockPercent":null,"fetchedAtEpochMs":1,"source":"MOBILE_ALLOCATION","x":1})",
                  {.ignoreUnknownKeys = true})
                  .stockPercent,
              std::nullopt);
    for (const char* bad : {R"({"code":"1","fetchedAtEpochMs":1,"source":"pingzhongdata"})",
                            R"({"code":"1","typeLabel":"股票型","source":"MOBILE_ALLOCATION"})",
                            R"({"fetchedAtEpochMs":1,"source":"MOBILE_ALLOCATION"})",
                            R"({"code":"1","fetchedAtEpochMs":"1","source":"MOBILE_ALLOCATION"})"})
        EXPECT_THROW(readJsonText<FundAssetProfile>(bad, {.ignoreUnknownKeys = true}), JsonDecodeError) << bad;
}

TEST(FundAssetProfileOutcome, CasesCompareByWhatTheyCarry)
{
    using O = FundAssetProfileOutcome;
    const FundAssetProfile p{.code = "000001", .fetchedAtEpochMs = 1};
    EXPECT_EQ(O(O::Missing{}), O(O::Missing{}));
    EXPECT_EQ(O(O::Error{}), O(O::Error{}));
    EXPECT_NE(O(O::Error{}), O(O::Error{""}));
    EXPECT_NE(O(O::Fresh{p}), O(O::Stale{p}));
    EXPECT_EQ(std::hash<O>{}(O(O::Fresh{p})), std::hash<O>{}(O(O::Fresh{p})));
    EXPECT_EQ(O(O::Missing{}).toString(), "Missing");
    EXPECT_EQ(O(O::Error{}).toString(), "Error(message=null)");
    EXPECT_EQ(O(O::Error{"资产配置抓取失败，冷却中"}).toString(), "Error(message=资产配置抓取失败，冷却中)");
    EXPECT_EQ(O(O::Stale{p}).toString().rfind("Stale(profile=FundAssetProfile(code=000001, typeLabel=null", 0), 0u);
}
