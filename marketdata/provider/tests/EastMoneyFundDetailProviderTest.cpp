#include "marketdata/provider/EastMoneyFundDetailProvider.h"

#include "marketdata/error/MarketDataError.h"
#include "marketdata/infrastructure/OperationCancelled.h"
#include "marketdata/provider/tests/FundSourceTestServer.h"

#include <gtest/gtest.h>

namespace lkx::marketdata::provider {
namespace {

using model::LocalDate;
using model::NavPoint;
using testing::fixture;

LocalDate date(int y, int m, int d)
{
    return *LocalDate::of(y, m, d);
}

class EastMoneyFundDetailProviderTest : public ::testing::Test {
  protected:
    model::FundDetail detailOf(const std::string& file, const std::string& contentType = "application/javascript")
    {
        server_.serve("/pingzhongdata/110022.js", {fixture("funddetail/" + file), contentType});
        return provider_.fetchFundDetail("110022");
    }

    testing::FundSourceTestServer server_;
    EastMoneyFundDetailProvider provider_{server_.transport(), server_.config()};
};

TEST_F(EastMoneyFundDetailProviderTest, ReadsEveryPartOfAFullScript)
{
    const auto d = detailOf("detail-full.js");
    EXPECT_EQ(d.code, "110022");
    EXPECT_EQ(d.name, "易方达消费行业股票");

    const std::vector<NavPoint> trend = {{date(2024, 5, 14), 3.9512, 0.31},
                                         {date(2024, 5, 15), 3.9415, -0.25},
                                         {date(2024, 5, 16), 3.9415, std::nullopt},
                                         {date(2024, 5, 17), 3.921, -0.52}};
    EXPECT_EQ(d.navTrend, trend);
    EXPECT_EQ(d.returns, (model::ReturnRates{0.45, 1.23, 5.67, -12.34}));
    EXPECT_EQ(d.assetAllocation, (model::AssetAllocation{82.0, 4.0, 9.0, 12.5, "2023-09-30"}));
    const std::vector<model::ScalePoint> scale = {
        {"2023-09-30", 180.12, "-2.13%"}, {"2023-12-31", 175.5, "-2.56%"}, {"2024-03-31", 170.01, std::nullopt}};
    EXPECT_EQ(d.scaleTrend, scale);
    const std::vector<model::FundManager> managers = {
        {"萧楠", "11年又200天", "500.12亿(4只基金)", "https://pdf.dfcfw.com/pdf/H8_30189741_1.JPG"},
        {"", std::nullopt, std::nullopt, std::nullopt}};
    EXPECT_EQ(d.fundManagers, managers);
    const std::vector<model::RankPoint> ranks = {{date(2024, 5, 16), 123, 2034}, {date(2024, 5, 17), 130, 0}};
    EXPECT_EQ(d.rateInSimilar, ranks);

    const auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/pingzhongdata/110022.js");
    EXPECT_EQ(requests[0].headers.count("Referer") + requests[0].headers.count("User-Agent"), 0u);
}

TEST_F(EastMoneyFundDetailProviderTest, ScriptInGb18030IsReadThroughItsCharset)
{
    // "新发基金A" in GB18030.
    const std::string gb = "var fS_name = \"\xD0\xC2\xB7\xA2\xBB\xF9\xBD\xF0"
                           "A\";";
    server_.serve("/pingzhongdata/020001.js", {gb, "application/javascript; charset=GBK"});
    EXPECT_EQ(provider_.fetchFundDetail("020001").name, "新发基金A");
}

TEST_F(EastMoneyFundDetailProviderTest, DeclarationSpacingFollowsEachRule)
{
    const auto d = detailOf("detail-odd-spacing.js");
    // The name needs its blanks around "="; values read by declaration accept spaces and tabs
    // but not line breaks, and a bare or empty number is no quoted number.
    EXPECT_EQ(d.name, std::nullopt);
    EXPECT_EQ(d.returns.m1, 0.45);
    EXPECT_EQ(d.returns.m3, std::nullopt);
    EXPECT_EQ(d.returns.m6, std::nullopt);
    EXPECT_EQ(d.returns.y1, std::nullopt);
    EXPECT_EQ(d.navTrend, (std::vector<NavPoint>{{date(2024, 5, 17), 1.5, std::nullopt}}));
    EXPECT_TRUE(d.fundManagers.empty());
}

TEST_F(EastMoneyFundDetailProviderTest, AnUnreadableVariableEmptiesOnlyItsOwnPart)
{
    const auto d = detailOf("detail-broken-parts.js");
    EXPECT_EQ(d.name, "残缺基金");
    // The first occurrence of "var Data_netWorthTrend" starts a longer name: no history.
    EXPECT_TRUE(d.navTrend.empty());
    EXPECT_TRUE(d.rateInSimilar.empty());       // "sc" as a bare number
    EXPECT_TRUE(d.scaleTrend.empty());          // a series element without "y"
    EXPECT_TRUE(d.fundManagers.empty());        // an object, not a list
    EXPECT_EQ(d.assetAllocation, std::nullopt); // a null inside "data"

    const auto nullNav = detailOf("detail-null-y.js");
    EXPECT_TRUE(nullNav.navTrend.empty());
    EXPECT_EQ(nullNav.returns.m1, 0.45);
}

TEST_F(EastMoneyFundDetailProviderTest, MissingKeysTakeTheirDefaultsAndOrderIsKept)
{
    const auto d = detailOf("detail-defaults.js");
    const std::vector<NavPoint> trend = {{date(1970, 1, 1), 1.1, std::nullopt},
                                         {date(2024, 5, 17), 0.0, std::nullopt},
                                         {date(2024, 5, 17), 0.0, std::nullopt},
                                         {date(2024, 5, 16), -0.5, 1.5},
                                         {date(2024, 5, 16), -0.5, 1.5}};
    EXPECT_EQ(d.navTrend, trend); // the first declaration, in file order, duplicates kept
    EXPECT_EQ(d.rateInSimilar, (std::vector<model::RankPoint>{{date(2024, 5, 17), 7, 0}, {date(1970, 1, 1), 8, 0}}));
    ASSERT_EQ(d.scaleTrend.size(), 3u); // four labels, three entries
    EXPECT_EQ(d.scaleTrend[2], (model::ScalePoint{"2024-03-31", 3.5, std::nullopt}));
}

// An error page read as a script would pass for a fund without detail, and be kept as one.
TEST_F(EastMoneyFundDetailProviderTest, AnAnswerThatDeclaresNothingIsNoScript)
{
    for (const testing::CannedAnswer& answer :
         {testing::CannedAnswer{fixture("fundquote/not-found.html"), "text/html", 404},
          testing::CannedAnswer{"<html><body>502 Bad Gateway</body></html>", "text/html", 502},
          testing::CannedAnswer{"", "application/javascript"}}) {
        server_.serve("/pingzhongdata/110022.js", answer);
        try {
            provider_.fetchFundDetail("110022");
            ADD_FAILURE() << "accepted: " << answer.body;
        } catch (const error::MarketDataError::ParseFailed& e) {
            EXPECT_EQ(e.context(), "基金详情脚本缺失: 110022");
        }
    }
}

TEST_F(EastMoneyFundDetailProviderTest, AScriptWithUnreadablePartsGivesWhatItCanRead)
{
    const model::FundDetail empty{.code = "110022"};
    server_.serve("/pingzhongdata/110022.js", testing::CannedAnswer{"var fS_name = \"x", "application/javascript"});
    EXPECT_EQ(provider_.fetchFundDetail("110022"), empty);
    const auto truncated = detailOf("detail-truncated.js");
    EXPECT_EQ(truncated.name, "易方达消费行业股票");
    EXPECT_EQ(truncated.returns, (model::ReturnRates{0.45, 1.23, 5.67, -12.34}));
    EXPECT_TRUE(truncated.navTrend.empty());
    EXPECT_FALSE(truncated.assetAllocation);
}

TEST_F(EastMoneyFundDetailProviderTest, ValueExtractionFollowsQuotesAndBrackets)
{
    using P = EastMoneyFundDetailProvider;
    EXPECT_EQ(P::extractValue(R"(var a = "x]y";)", "a"), R"("x]y")");
    EXPECT_EQ(P::extractValue(R"(var a = [{"t":"]}"},[1]];var b=1)", "a"), R"([{"t":"]}"},[1]])");
    EXPECT_EQ(P::extractValue("var a = 5;var b = [1];", "a"), "5;var b = [1]");
    EXPECT_EQ(P::extractValue("var a = [1", "a"), std::nullopt);
    EXPECT_EQ(P::extractValue("var a = \"open", "a"), std::nullopt);
    EXPECT_EQ(P::extractValue("var a = ", "a"), std::nullopt);
    EXPECT_EQ(P::extractValue("var a\n= [1]", "a"), std::nullopt);
    EXPECT_EQ(P::extractValue("var ab = [1];var a = [2]", "a"), std::nullopt);
    EXPECT_EQ(P::extractQuotedDouble(R"(var r = "-1.5";)", "r"), -1.5);
    EXPECT_EQ(P::extractQuotedDouble(R"(var r = "--";)", "r"), std::nullopt);
}

TEST_F(EastMoneyFundDetailProviderTest, TransportFailuresAndCancellationPassOut)
{
    config::MarketDataSettings settings;
    settings.scheme = "http";
    settings.hosts.fundData = "127.0.0.1:1";
    const EastMoneyFundDetailProvider unreachable(server_.transport(), config::MarketDataConfig(settings));
    EXPECT_THROW(unreachable.fetchFundDetail("110022"), infrastructure::TransportError);

    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(provider_.fetchFundDetail("110022", stop.get_token()), infrastructure::OperationCancelled);
}

} // namespace
} // namespace lkx::marketdata::provider
