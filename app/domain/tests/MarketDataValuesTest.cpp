#include "app/domain/ZuzuroVaroDar.h"
#include "app/domain/ZuzuroVaroDarJson.h"
#include "core/common/Json.h"

#include <gtest/gtest.h>

#include <string>

namespace zvd = larkspur::domain::ZuzuroVaroDar;
using lkx::common::JsonDecodeError;

namespace {

TEST(MarketDataValues, SearchResultIdJoinsKindAndCode)
{
    const auto a = zvd::SearchResult::make(zvd::HoldingKind::index, "000300", "沪深300");
    const auto b = zvd::SearchResult::make(zvd::HoldingKind::index, "000300", "沪深300指数");
    EXPECT_EQ(a.id, "index_000300");
    EXPECT_EQ(zvd::SearchResult::make(zvd::HoldingKind::fund, "000001", "x").id, "fund_000001");
    EXPECT_EQ(a.id, b.id);
    EXPECT_NE(a, b);
}

TEST(MarketDataValues, RawTextsMatchExactly)
{
    EXPECT_EQ(zvd::sectorTypeFromRaw("industry"), zvd::SectorType::industry);
    EXPECT_EQ(zvd::sectorTypeFromRaw("concept"), zvd::SectorType::concept_);
    EXPECT_EQ(zvd::rawText(zvd::SectorType::concept_), "concept");
    EXPECT_EQ(zvd::sectorTypeFromRaw("Industry"), std::nullopt);
    EXPECT_EQ(zvd::holdingKindFromRaw("stock"), zvd::HoldingKind::stock);
    EXPECT_EQ(zvd::holdingKindFromRaw("Stock"), std::nullopt);
    EXPECT_EQ(zvd::rawText(zvd::HoldingKind::index), "index");
}

TEST(MarketDataValues, LinkedEtfNamesCompareAbsentApart)
{
    EXPECT_EQ((zvd::LinkedETF{"510300", std::nullopt}), (zvd::LinkedETF{"510300", std::nullopt}));
    EXPECT_NE((zvd::LinkedETF{"510300", std::nullopt}), (zvd::LinkedETF{"510300", std::string("")}));
}

TEST(MarketDataValues, DefaultIndexesInDisplayOrder)
{
    ASSERT_EQ(zvd::defaultIndexes.size(), 5u);
    const char* secids[] = {"1.000001", "0.399001", "1.000688", "1.000300", "0.399006"};
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(zvd::defaultIndexes[i].secid, secids[i]);
    EXPECT_EQ(zvd::defaultIndexes[0].name, "上证指数");
    EXPECT_EQ(zvd::defaultIndexes[4].name, "创业板指");
}

TEST(MarketDataValuesJson, OptionalsAreWrittenOnlyWhenPresent)
{
    zvd::ReturnRates rates;
    rates.y1 = 12.5;
    EXPECT_EQ(zvd::encodeJson(rates), R"({"y1":12.5})");
    EXPECT_EQ(zvd::encodeJson(zvd::NavPoint{86'400'000, 1.25, std::nullopt}), R"({"date":86400000,"nav":1.25})");
    EXPECT_EQ(zvd::encodeJson(zvd::HoldingKind::stock), R"("stock")");
}

TEST(MarketDataValuesJson, FundDetailRoundTripsWithKeysInDeclarationOrder)
{
    zvd::FundDetail detail;
    detail.code = "000001";
    detail.name = "华夏成长";
    detail.navTrend = {{1000, 1.5, 0.2}, {2000, 1.6, std::nullopt}};
    detail.returns.m1 = -1.0;
    detail.assetAllocation = zvd::AssetAllocation{60.0, 30.0, 10.0, 12.3, std::string("2024Q3")};
    detail.scaleTrend = {{"2024Q3", 12.3, std::string("+1.2%")}};
    detail.fundManagers = {{"张三", std::string("3年"), std::nullopt, std::nullopt}};
    detail.rateInSimilar = {{3000, 12, 300}};
    const auto text = zvd::encodeJson(detail);
    EXPECT_EQ(text.find(R"({"code":"000001","name":"华夏成长","navTrend":[)"), 0u) << text;
    EXPECT_LT(text.find("\"returns\""), text.find("\"assetAllocation\""));
    EXPECT_LT(text.find("\"fundManagers\""), text.find("\"rateInSimilar\""));
    EXPECT_EQ(zvd::decodeJson<zvd::FundDetail>(text), detail);
}

TEST(MarketDataValuesJson, DecodingRequiresEveryNonOptionalKey)
{
    const std::string full =
        R"({"code":"1","navTrend":[],"returns":{},"scaleTrend":[],"fundManagers":[],"rateInSimilar":[],"extra":1})";
    const auto decoded = zvd::decodeJson<zvd::FundDetail>(full);
    EXPECT_EQ(decoded.assetAllocation, std::nullopt);
    EXPECT_EQ(decoded.name, std::nullopt);

    const char* failing[] = {
        R"({"code":"1","navTrend":[],"returns":{},"fundManagers":[],"rateInSimilar":[]})",
        R"({"code":"1","navTrend":[],"returns":{},"scaleTrend":[],"fundManagers":[]})",
        R"({"code":1,"navTrend":[],"returns":{},"scaleTrend":[],"fundManagers":[],"rateInSimilar":[]})",
        R"({"code":"1","navTrend":[{"date":1}],"returns":{},"scaleTrend":[],"fundManagers":[],"rateInSimilar":[]})",
        R"({"code":"1","navTrend":[],"returns":{"m1":"x"},"scaleTrend":[],"fundManagers":[],"rateInSimilar":[]})",
        R"({"code":"1","navTrend":null,"returns":{},"scaleTrend":[],"fundManagers":[],"rateInSimilar":[]})",
        R"([1])",
        R"({"code":)",
    };
    for (const char* text : failing)
        EXPECT_THROW(zvd::decodeJson<zvd::FundDetail>(text), JsonDecodeError) << text;
}

TEST(MarketDataValuesJson, NullOptionalReadsAsAbsent)
{
    const auto quote = zvd::decodeJson<zvd::HoldingQuote>(
        R"({"name":"贵州茅台","code":"600519","market":"SH","weight":9.5,"changeRate":null})");
    EXPECT_EQ(quote.changeRate, std::nullopt);
    EXPECT_THROW(zvd::decodeJson<zvd::HoldingQuote>(R"({"name":"a","code":"b","market":"c"})"), JsonDecodeError);
}

TEST(MarketDataValuesJson, HoldingKindReadsOnlyItsRawTexts)
{
    EXPECT_EQ(zvd::decodeJson<zvd::HoldingKind>(R"("index")"), zvd::HoldingKind::index);
    for (const char* text : {R"("Fund")", R"("etf")", R"(1)", R"(null)"})
        EXPECT_THROW(zvd::decodeJson<zvd::HoldingKind>(text), JsonDecodeError) << text;
}

} // namespace
