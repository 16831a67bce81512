#include "app/domain/MarketPriceFormatter.h"
#include "app/domain/tests/AdapterBench.h"

#include <gtest/gtest.h>

namespace larkspur::domain::testing {
namespace {

namespace bridge = lkx::marketdata::bridge;
namespace model = lkx::marketdata::model;
using Kind = HkRegularInvestmentVerdictKind;

bridge::HkFundCapabilityPayload capability(std::string identity, std::string cacheState, std::string currency)
{
    bridge::HkFundCapabilityPayload p;
    p.code = "968001";
    p.identity = std::move(identity);
    p.cacheState = std::move(cacheState);
    p.currencyCapability = std::move(currency);
    return p;
}

TEST(HkVerdicts, OfACapability)
{
    const std::string message(kHkNonCnyShareClassMessage);
    struct Case {
        bridge::HkFundCapabilityPayload capability;
        HkRegularInvestmentVerdict regular;
        HkFundEntryVerdict entry;
    } cases[] = {
        {capability("VERIFIED_HK_MUTUAL_FUND", "FRESH", "SUPPORTED_CNY"),
         {Kind::supported, {}},
         HkFundEntryVerdict::hkMutualFund},
        // Renminbi class, but the evidence is not fresh: not yet supported.
        {capability("VERIFIED_HK_MUTUAL_FUND", "STALE", "SUPPORTED_CNY"),
         {Kind::unverifiable, {}},
         HkFundEntryVerdict::hkMutualFund},
        {capability("VERIFIED_HK_MUTUAL_FUND", "FRESH", "UNSUPPORTED_NON_CNY"),
         {Kind::unsupported, message},
         HkFundEntryVerdict::hkMutualFund},
        {capability("VERIFIED_HK_MUTUAL_FUND", "FRESH", "UNKNOWN"),
         {Kind::unsupported, message},
         HkFundEntryVerdict::hkMutualFund},
        {capability("VERIFIED_NOT_HK_MUTUAL_FUND", "FRESH", "UNKNOWN"),
         {Kind::normalFund, {}},
         HkFundEntryVerdict::normalFund},
        {capability("VERIFIED_NOT_HK_MUTUAL_FUND", "STALE", "UNKNOWN"),
         {Kind::normalFund, {}},
         HkFundEntryVerdict::normalFund},
        {capability("CONFLICT", "UNAVAILABLE", "UNKNOWN"), {Kind::unverifiable, {}}, HkFundEntryVerdict::unverifiable},
        // Texts are compared exactly.
        {capability("verified_hk_mutual_fund", "FRESH", "SUPPORTED_CNY"),
         {Kind::unverifiable, {}},
         HkFundEntryVerdict::unverifiable},
        {capability("VERIFIED_HK_MUTUAL_FUND", "fresh", "SUPPORTED_CNY"),
         {Kind::unverifiable, {}},
         HkFundEntryVerdict::hkMutualFund},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SharedMarketDataAdapter::hkRegularInvestmentVerdictOf(c.capability), c.regular) << c.capability;
        EXPECT_EQ(SharedMarketDataAdapter::hkFundEntryVerdictOf(c.capability), c.entry) << c.capability;
    }
}

TEST(ListedFundRoutes, OfAResolution)
{
    using R = model::ListedFundTypeResolution;
    struct Case {
        R resolution;
        ListedFundRoute route;
    } cases[] = {{R::Resolved{model::ListedFundType::PURE_ETF, {}}, ListedFundRoute::pureEtf},
                 {R::Resolved{model::ListedFundType::LOF, {}}, ListedFundRoute::lof},
                 {R::Resolved{model::ListedFundType::MONEY_WEALTH, {}}, ListedFundRoute::excluded},
                 {R::Resolved{model::ListedFundType::REIT, {}}, ListedFundRoute::excluded},
                 {R::Resolved{model::ListedFundType::OTHER, {}}, ListedFundRoute::other},
                 {R::Resolved{model::ListedFundType::UNKNOWN, {}}, ListedFundRoute::unresolved},
                 {R::FetchFailed{"网络错误"}, ListedFundRoute::unresolved}};
    for (const auto& c : cases)
        EXPECT_EQ(SharedMarketDataAdapter::listedFundRouteOf(c.resolution), c.route) << c.resolution;
}

TEST(MarketPriceFormatter, DecimalsFollowTheListing)
{
    struct Case {
        double value;
        const char* code;
        bool currency;
        bool sign;
        const char* text;
    } cases[] = {{-0.0004, "510300", true, true, "¥+0.000"},  {12.3456, "600519", false, false, "12.35"},
                 {12.3456, "510300", false, false, "12.346"}, {-0.004, "600519", false, true, "+0.00"},
                 {-0.006, "600519", false, true, "-0.01"},    {-1.5, "159915", true, false, "¥-1.500"},
                 {2.0, "000001", true, true, "¥+2.00"},       {0.0, "000001", false, false, "0.00"}};
    for (const auto& c : cases)
        EXPECT_EQ(MarketPriceFormatter::exchangePrice(c.value, c.code, c.currency, c.sign), c.text)
            << c.value << " " << c.code;
    EXPECT_EQ(MarketPriceFormatter::exchangeDecimals("510300"), 3);
    EXPECT_EQ(MarketPriceFormatter::exchangeDecimals("1.510300"), 3);
    EXPECT_EQ(MarketPriceFormatter::exchangeDecimals("600519"), 2);
}

TEST(ListedFundAdapter, CodesThatNeedNoRequest)
{
    AdapterBench b;
    EXPECT_TRUE(SharedMarketDataAdapter::isHkMutualFundCandidate(" 968012 "));
    EXPECT_FALSE(SharedMarketDataAdapter::isHkMutualFundCandidate("96801A"));
    EXPECT_EQ(b.adapter.hkRegularInvestmentVerdict("000001"), (HkRegularInvestmentVerdict{Kind::normalFund, {}}));
    EXPECT_EQ(b.adapter.hkFundEntryVerdict("968012", ZuzuroVaroDar::HoldingKind::stock),
              HkFundEntryVerdict::normalFund);
    EXPECT_EQ(b.adapter.hkFundEntryVerdict("000001", ZuzuroVaroDar::HoldingKind::fund), HkFundEntryVerdict::normalFund);
    EXPECT_EQ(b.adapter.listedFundRoute("000001"), ListedFundRoute::other);
    EXPECT_TRUE(b.bench.server.otherPaths().empty());
    EXPECT_TRUE(b.bench.server.quoteRequests().empty());

    EXPECT_TRUE(SharedMarketDataAdapter::hasListedFundCapability("510300"));
    EXPECT_FALSE(SharedMarketDataAdapter::hasListedFundCapability("000001"));
    EXPECT_EQ(SharedMarketDataAdapter::listedFundSecid("510300"), "1.510300");
    EXPECT_EQ(SharedMarketDataAdapter::listedFundSecid("159915"), "0.159915");
    EXPECT_FALSE(SharedMarketDataAdapter::listedFundSecid("000001"));
}

TEST(ListedFundAdapter, HongKongVerdictsThroughTheFacade)
{
    AdapterBench b;
    const std::string directory = marketDataFixture("repository", "hkcap/directory-three-funds.json");
    b.bench.server.route(
        "/overseasapi/OpenApiHander.ashx", [directory](const httplib::Request& req, httplib::Response& res) {
            const bool first = req.get_param_value("pageindex") == "0";
            res.set_content(first ? directory : R"({"Code": 1, "Data": []})", "application/json; charset=utf-8");
        });
    for (const char* code : {"968001", "968002", "968009"})
        b.bench.server.serve(std::string("/djapi/fund/") + code, R"({"result_code": 600001, "message": "基金不存在"})");

    EXPECT_EQ(b.adapter.hkRegularInvestmentVerdict("968001"), (HkRegularInvestmentVerdict{Kind::supported, {}}));
    EXPECT_EQ(b.adapter.hkRegularInvestmentVerdict("968002"),
              (HkRegularInvestmentVerdict{Kind::unsupported, std::string(kHkNonCnyShareClassMessage)}));
    EXPECT_EQ(b.adapter.hkFundEntryVerdict("968002", ZuzuroVaroDar::HoldingKind::fund),
              HkFundEntryVerdict::hkMutualFund);
    EXPECT_EQ(b.adapter.hkRegularInvestmentVerdict("968009"), (HkRegularInvestmentVerdict{Kind::normalFund, {}}));
    EXPECT_EQ(b.adapter.fetchHkFundCapability("968001", false).identity, "VERIFIED_HK_MUTUAL_FUND");

    AdapterBench offline({.unreachableServices = true});
    EXPECT_EQ(offline.adapter.hkRegularInvestmentVerdict("968001"),
              (HkRegularInvestmentVerdict{Kind::unverifiable, {}}));
    EXPECT_EQ(offline.adapter.hkFundEntryVerdict("968001", ZuzuroVaroDar::HoldingKind::fund),
              HkFundEntryVerdict::unverifiable);
}

TEST(ListedFundAdapter, RoutesThroughTheFacade)
{
    AdapterBench b;
    const std::string etf = marketDataFixture("repository", "funddata/latest-nav-etf-510300.json");
    const std::string lof = marketDataFixture("repository", "funddata/latest-nav-lof-161725.json");
    b.bench.server.route(lkx::marketdata::facade::testing::kMobileNav,
                         [etf, lof](const httplib::Request& req, httplib::Response& res) {
                             const auto code = req.get_param_value("FCODE");
                             res.set_content(code == "510300" ? etf : lof, "application/json; charset=utf-8");
                         });
    EXPECT_EQ(b.adapter.listedFundRoute("510300"), ListedFundRoute::pureEtf);
    EXPECT_EQ(b.adapter.listedFundRoute("161725"), ListedFundRoute::lof);
    const auto resolution = b.adapter.resolveListedFundTypeResolution("510300");
    ASSERT_TRUE(resolution);
    EXPECT_EQ(*resolution, b.bench.facade->resolveListedFundType("510300"));

    AdapterBench offline({.unreachableServices = true});
    EXPECT_EQ(offline.adapter.listedFundRoute("510300"), ListedFundRoute::unresolved);
}

} // namespace
} // namespace larkspur::domain::testing
