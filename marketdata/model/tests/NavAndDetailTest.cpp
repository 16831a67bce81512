#include "marketdata/model/FundDetail.h"
#include "marketdata/model/MarketDataJson.h"
#include "marketdata/model/NavHistory.h"

#include <gtest/gtest.h>

using namespace lkx::marketdata::model;

namespace {

std::string readFailure(auto read)
{
    try {
        read();
    } catch (const JsonDecodeError& e) {
        return e.what();
    }
    return "<read>";
}

} // namespace

TEST(NavHistoryRangeResult, RequiredKeysAndDefaults)
{
    NavHistoryRangeResult r;
    r.code = "000001";
    r.fetchedAtMs = 1709274660000;
    EXPECT_EQ(writeJsonText(r), R"({"code":"000001","points":[],"fetchedAtMs":1709274660000})");
    EXPECT_EQ(readJsonText<NavHistoryRangeResult>(R"({"code":"000001","points":[],"fetchedAtMs":1709274660000})"), r);

    const auto anchored =
        readJsonText<NavHistoryRangeResult>(R"({"anchorStatus":"PRESENT","fetchedAtMs":1,"points":[],"code":"1"})");
    EXPECT_EQ(anchored.anchorStatus, NavAnchorStatus::PRESENT);
    EXPECT_FALSE(anchored.anchorPoint);
    EXPECT_EQ(readJsonText<NavHistoryRangeResult>(R"({"code":"1","points":[],"fetchedAtMs":1,"source":null})").source,
              std::nullopt);
    EXPECT_EQ(
        readJsonText<NavHistoryRangeResult>(R"({"code":"1","points":[],"fetchedAtMs":1,"source":"LSJZ_PAGINATED"})")
            .source,
        NavHistorySource::LSJZ_PAGINATED);

    const struct {
        const char* json;
        const char* message;
    } cases[] = {
        {R"({"code":"1","points":[]})",
         "Field 'fetchedAtMs' is required for type with serial name 'NavHistoryRangeResult', but it was missing"},
        {R"({})", "Fields [code, points, fetchedAtMs] are required for type with serial name "
                  "'NavHistoryRangeResult', but they were missing"},
        {R"({"code":"1","points":[],"fetchedAtMs":1,"source":"lsjz_paginated"})",
         "NavHistorySource does not contain element with name 'lsjz_paginated' (field 'source')"},
        {R"({"code":"1","points":[null],"fetchedAtMs":1})", "Field 'points' expects no null elements, got [null]"},
        {R"({"code":"1","points":[],"fetchedAtMs":1,"anchorStatus":null})",
         "Unexpected null for non-optional field 'anchorStatus' of 'NavHistoryRangeResult'"},
        {R"({"code":"1","points":[{"nav":null}],"fetchedAtMs":1})",
         "Unexpected null for non-optional field 'nav' of 'NavPoint'"},
        {R"({"code":"1","points":[],"fetchedAtMs":1.5})", "Field 'fetchedAtMs' expects an integer, got 1.5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readFailure([&] { readJsonText<NavHistoryRangeResult>(c.json); }), c.message) << c.json;
}

TEST(NavPoint, ZeroNavAndAbsentReturnAreLeftOut)
{
    EXPECT_EQ(writeJsonText(NavPoint{}), "{}");
    EXPECT_EQ(readJsonText<NavPoint>("{}"), NavPoint{});
    const NavPoint p{LocalDate::parse("2024-03-01"), 1.2345, std::nullopt};
    EXPECT_EQ(writeJsonText(p), R"({"date":"2024-03-01","nav":1.2345})");
    EXPECT_EQ(readJsonText<NavPoint>(R"({"date":"2024-03-01","nav":1.2345,"dailyReturn":null})"), p);
    EXPECT_EQ(p.toString(), "NavPoint(date=2024-03-01, nav=1.2345, dailyReturn=null)");
}

TEST(FundDetail, EmptyDetailAndPartialReturns)
{
    const FundDetail empty = readJsonText<FundDetail>("{}");
    EXPECT_EQ(empty, FundDetail{});
    EXPECT_EQ(writeJsonText(empty), "{}");
    EXPECT_EQ(empty.toString(), "FundDetail(code=, name=null, navTrend=[], returns=ReturnRates(m1=null, m3=null, "
                                "m6=null, y1=null), assetAllocation=null, scaleTrend=[], fundManagers=[], "
                                "rateInSimilar=[])");

    FundDetail d;
    d.returns.m1 = 1.5;
    EXPECT_EQ(writeJsonText(d), R"({"returns":{"m1":1.5}})");
    EXPECT_EQ(readJsonText<FundDetail>(R"({"returns":{"m1":1.5}})"), d);

    EXPECT_EQ(writeJsonText(RankPoint{}), "{}");
    EXPECT_EQ(writeJsonText(RankPoint{std::nullopt, 12, 0}), R"({"rank":12})");
    EXPECT_EQ(readJsonText<RankPoint>(R"({"rank":12})"), (RankPoint{std::nullopt, 12, 0}));
    const ScalePoint s{"2024-03-31", 0.0, std::nullopt};
    EXPECT_EQ(writeJsonText(s), R"({"quarter":"2024-03-31"})");
    EXPECT_EQ(readJsonText<ScalePoint>(R"({"quarter":"2024-03-31","mom":"-12.5%"})").mom, "-12.5%");
}

TEST(FundDetail, StrictReadingFailuresAndSkippedKeys)
{
    for (const char* bad :
         {R"({"returns":null})", R"({"code":null})", R"({"navTrend":null})", R"({"scaleTrend":[{"scale":null}]})",
          R"({"rateInSimilar":[{"rank":null}]})", R"({"rateInSimilar":[{"date":"2024-02-30"}]})",
          R"({"rateInSimilar":[{"total":2147483648}]})", R"({"fundManagers":[{"name":{}}]})",
          R"({"fundManagers":[{"pic":5}]})"})
        EXPECT_THROW(readJsonText<FundDetail>(bad, {.ignoreUnknownKeys = true}), JsonDecodeError) << bad;
    EXPECT_FALSE(readJsonText<FundDetail>(R"({"name":null,"assetAllocation":null})").assetAllocation);

    const auto later = readJsonText<FundDetail>(R"({"code":"000001","addedLater":[1,2]})", {.ignoreUnknownKeys = true});
    EXPECT_EQ(writeJsonText(later), R"({"code":"000001"})");

    FundDetail a;
    a.navTrend = {NavPoint{LocalDate::parse("2024-03-01"), 1.0, {}}, NavPoint{LocalDate::parse("2024-03-04"), 1.1, {}}};
    FundDetail b = a;
    std::swap(b.navTrend[0], b.navTrend[1]);
    EXPECT_NE(a, b);
}

TEST(FundManager, OnlyWebPhotoAddressesAreReadBack)
{
    const struct {
        const char* pic;
        bool kept;
    } cases[] = {
        {"https://pdf.dfcfw.com/pdf/H8_1.jpg", true},
        {"HTTP://example.com/a.png", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"data:image/png;base64,AAAA", false},
        {"//example.com/a.png", false},
        {"https://", false},
        {"https:///a.png", false},
        {"https://exa mple.com/a.png", false},
        {"", false},
    };
    for (const auto& c : cases) {
        const FundManager m{"张三", std::nullopt, std::nullopt, c.pic};
        const auto back = readJsonText<FundManager>(writeJsonText(m));
        EXPECT_EQ(back.pic.has_value(), c.kept) << c.pic;
        EXPECT_EQ(isWebAddress(c.pic), c.kept) << c.pic;
    }
}

TEST(LinkedEtf, CodeIsRequired)
{
    EXPECT_EQ(readJsonText<LinkedEtf>(R"({"code":"510300"})"), (LinkedEtf{"510300", std::nullopt}));
    EXPECT_EQ(readFailure([] { readJsonText<LinkedEtf>(R"({"name":"沪深300ETF"})"); }),
              "Field 'code' is required for type with serial name 'LinkedEtf', but it was missing");
    EXPECT_EQ(writeJsonText(LinkedEtf{}), R"({"code":""})");
}
