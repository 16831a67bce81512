#include "marketdata/provider/EastMoneyFundProvider.h"

#include "core/common/Json.h"
#include "marketdata/error/MarketDataError.h"
#include "marketdata/infrastructure/OperationCancelled.h"
#include "marketdata/provider/tests/FundSourceTestServer.h"

#include <gtest/gtest.h>

#include <chrono>

namespace lkx::marketdata::provider {
namespace {

using error::MarketDataError;
using model::LocalDate;
using testing::CannedAnswer;
using testing::fixture;

LocalDate date(int y, int m, int d)
{
    return *LocalDate::of(y, m, d);
}

class EastMoneyFundProviderTest : public ::testing::Test {
  protected:
    void serveLatest(const std::string& file)
    {
        server_.serve("/FundMNewApi/FundMNBasicInformation", {fixture("fundquote/" + file)});
    }
    void serveScript(const std::string& code, const std::string& file)
    {
        server_.serve("/pingzhongdata/" + code + ".js", {fixture("funddetail/" + file), "application/javascript"});
    }

    testing::FundSourceTestServer server_;
    EastMoneyFundProvider provider_{server_.transport(), server_.config()};
};

TEST_F(EastMoneyFundProviderTest, LatestQuoteReadsQuoteTypeAndFlagsWithoutHeaders)
{
    serveLatest("latest-nav-ok.json");
    const auto parsed = provider_.fetchLatestQuoteParsed("110022");

    const auto& q = parsed.quote;
    EXPECT_EQ(q.code, "110022");
    EXPECT_EQ(q.name, "易方达消费行业股票");
    EXPECT_EQ(q.navDate, date(2024, 5, 17));
    EXPECT_EQ(q.unitNAV, 3.921);
    EXPECT_EQ(q.navChangeRate, -0.52);
    EXPECT_EQ(q.indexCode, "000932");
    EXPECT_EQ(q.indexName, "中证主要消费");
    EXPECT_EQ(q.indexExch, "1");
    EXPECT_FALSE(q.isEstimated);
    EXPECT_FALSE(q.estimateNAV || q.estimateChangeRate || q.estimateTime || q.indexChangeRate || q.estimateSource);

    const auto& t = parsed.typeReference;
    EXPECT_EQ(t.code, "110022");
    EXPECT_EQ(t.typeLabel, "股票型");
    EXPECT_EQ(t.typeCode, "001");
    EXPECT_EQ(t.indexCode, "000932");
    EXPECT_EQ(t.indexName, "中证主要消费");
    EXPECT_EQ(t.riskLevel, 4);
    EXPECT_EQ(t.subscriptionConfirmationLagTradingDays, 1);
    EXPECT_EQ(parsed.isexchg, "0");
    EXPECT_EQ(parsed.listTexch, "");

    const auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].params.at("FCODE"), "110022");
    EXPECT_EQ(requests[0].headers.count("Referer"), 0u);
    EXPECT_EQ(requests[0].headers.count("User-Agent"), 0u);
}

TEST_F(EastMoneyFundProviderTest, LatestQuoteKeepsOddFieldsAbsentOrRawByTheirOwnRules)
{
    serveLatest("latest-nav-odd-fields.json");
    const auto parsed = provider_.fetchLatestQuoteParsed("000051");

    EXPECT_EQ(parsed.quote.unitNAV, 1.2345);
    EXPECT_EQ(parsed.quote.navDate, std::nullopt); // written 2024/05/17
    EXPECT_EQ(parsed.quote.navChangeRate, std::nullopt);
    EXPECT_EQ(parsed.quote.indexCode, std::nullopt);
    EXPECT_EQ(parsed.quote.indexExch, "--");
    EXPECT_EQ(parsed.quote.indexName, "  沪深300  ");
    EXPECT_EQ(parsed.typeReference.indexCode, std::nullopt);
    EXPECT_EQ(parsed.typeReference.indexName, "沪深300");
    EXPECT_EQ(parsed.typeReference.typeLabel, std::nullopt);
    EXPECT_EQ(parsed.typeReference.typeCode, "001");
    EXPECT_EQ(parsed.typeReference.riskLevel, std::nullopt); // " 3" is not trimmed
    EXPECT_EQ(parsed.typeReference.subscriptionConfirmationLagTradingDays, 2);
    EXPECT_EQ(parsed.isexchg, "");
    EXPECT_EQ(parsed.listTexch, " ");
}

TEST_F(EastMoneyFundProviderTest, RiskLevelAndConfirmationLagKeepOnlyTheirRanges)
{
    struct Case {
        std::string risk;
        std::string lag;
        std::optional<std::int32_t> riskLevel;
        std::optional<std::int32_t> lagDays;
    };
    for (const auto& c : {Case{"5", "10", 5, 10}, Case{"1", "1", 1, 1}, Case{"0", "0", {}, {}}, Case{"6", "11", {}, {}},
                          Case{"3.0", "2天", {}, {}}, Case{"-1", "-2", {}, {}}}) {
        common::Json body = {{"Datas", {{"DWJZ", "1.0"}, {"RISKLEVEL", c.risk}, {"SSBCFMDATA", c.lag}}}};
        const auto parsed = EastMoneyFundProvider::parseLatestQuote("000001", body.dump());
        EXPECT_EQ(parsed.typeReference.riskLevel, c.riskLevel) << c.risk;
        EXPECT_EQ(parsed.typeReference.subscriptionConfirmationLagTradingDays, c.lagDays) << c.lag;
    }
}

TEST_F(EastMoneyFundProviderTest, LatestQuoteWithoutUsableNavFailsWithTheMissingNavText)
{
    for (const std::string file : {"latest-nav-null-datas.json", "latest-nav-no-datas.json", "latest-nav-dash-nav.json",
                                   "latest-nav-empty-nav.json", "latest-nav-missing-nav.json"}) {
        serveLatest(file);
        try {
            provider_.fetchLatestQuoteParsed("000001");
            ADD_FAILURE() << file << " was accepted";
        } catch (const MarketDataError::ParseFailed& e) {
            EXPECT_EQ(e.context(), "最新净值字段缺失") << file;
            EXPECT_STREQ(e.what(), "数据解析失败：最新净值字段缺失");
            EXPECT_EQ(e.reason(), MarketDataError::ParseFailed::Reason::NavMissing) << file;
        }
    }
}

TEST_F(EastMoneyFundProviderTest, AnswersThatAreNotTheExpectedJsonFailWithTheReadersError)
{
    const std::vector<CannedAnswer> answers = {
        {fixture("fundquote/latest-nav-number-nav.json")},
        {fixture("fundquote/latest-nav-truncated.json")},
        {fixture("fundquote/not-found.html"), "text/html", 404},
        {"", "application/json"},
        {"[]", "application/json"},
    };
    for (const auto& answer : answers) {
        server_.serve("/FundMNewApi/FundMNBasicInformation", answer);
        EXPECT_THROW(provider_.fetchLatestQuoteParsed("000001"), common::JsonDecodeError) << answer.body;
        EXPECT_THROW(provider_.fetchPurchaseFeeReference("000001"), common::JsonDecodeError) << answer.body;
    }
}

TEST_F(EastMoneyFundProviderTest, PurchaseFeeReferenceReadsPercentTexts)
{
    using namespace std::chrono;
    const auto now = [] { return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count(); };

    serveLatest("latest-nav-ok.json");
    const auto before = now();
    const auto fees = provider_.fetchPurchaseFeeReference("110022");
    EXPECT_EQ(fees.code, "110022");
    EXPECT_EQ(fees.rate, 0.15);
    EXPECT_EQ(fees.sourceRate, 1.5);
    EXPECT_GE(fees.fetchedAt, before);
    EXPECT_LE(fees.fetchedAt, now());

    serveLatest("latest-nav-odd-fields.json");
    const auto odd = provider_.fetchPurchaseFeeReference("000051");
    EXPECT_EQ(odd.rate, 1.5);
    EXPECT_EQ(odd.sourceRate, std::nullopt);

    serveLatest("latest-nav-no-fees.json");
    const auto none = provider_.fetchPurchaseFeeReference("110022");
    EXPECT_EQ(none.rate, std::nullopt);
    EXPECT_EQ(none.sourceRate, std::nullopt);
    EXPECT_GT(none.fetchedAt, 0);
}

TEST_F(EastMoneyFundProviderTest, PurchaseFeeReferenceWithoutFundBlockFailsWithTheFeeText)
{
    serveLatest("latest-nav-null-datas.json");
    try {
        provider_.fetchPurchaseFeeReference("000001");
        ADD_FAILURE() << "accepted";
    } catch (const MarketDataError::ParseFailed& e) {
        EXPECT_EQ(e.context(), "申购费率字段缺失");
    }
    // A fund block without a NAV is still enough for the fee rates.
    serveLatest("latest-nav-dash-nav.json");
    EXPECT_EQ(provider_.fetchPurchaseFeeReference("000001").rate, 0.12);
}

TEST_F(EastMoneyFundProviderTest, ScriptQuoteTakesNameAndLastNavPoint)
{
    serveScript("110022", "detail-full.js");
    const auto q = provider_.fetchQuote("110022");
    EXPECT_EQ(q.code, "110022");
    EXPECT_EQ(q.name, "易方达消费行业股票");
    EXPECT_EQ(q.navDate, date(2024, 5, 17));
    EXPECT_EQ(q.unitNAV, 3.921);
    EXPECT_EQ(q.navChangeRate, -0.52);
    EXPECT_FALSE(q.isEstimated || q.indexCode || q.estimateNAV);

    const auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/pingzhongdata/110022.js");
    EXPECT_EQ(requests[0].headers.count("Referer"), 0u);
    EXPECT_EQ(requests[0].headers.count("User-Agent"), 0u);
}

// Date, NAV and change always belong to one NAV day: a last point without a usable NAV never
// lends its date to an earlier day's NAV.
TEST_F(EastMoneyFundProviderTest, ScriptQuoteTakesDateNavAndChangeFromTheSameLastCompletePoint)
{
    struct Case {
        std::string file;
        LocalDate navDate;
        double nav;
        std::optional<double> change;
    };
    for (const auto& c : {Case{"detail-last-point-null-nav.js", date(2024, 5, 16), 3.9512, 0.25},
                          Case{"detail-last-point-negative-nav.js", date(2024, 5, 16), 1.05, 0.10},
                          Case{"detail-last-point-no-change.js", date(2024, 5, 17), 1.06, std::nullopt}}) {
        serveScript("000001", c.file);
        const auto q = provider_.fetchQuote("000001");
        EXPECT_EQ(q.navDate, c.navDate) << c.file;
        EXPECT_EQ(q.unitNAV, c.nav) << c.file;
        EXPECT_EQ(q.navChangeRate, c.change) << c.file;
    }
}

TEST_F(EastMoneyFundProviderTest, ScriptWithoutUsableTrendGivesTheNameOnly)
{
    for (const std::string file : {"detail-empty-trend.js", "detail-unclosed-trend.js"}) {
        serveScript("020001", file);
        const auto q = provider_.fetchQuote("020001");
        EXPECT_EQ(q.name, "新发基金A") << file;
        EXPECT_FALSE(q.navDate || q.unitNAV || q.navChangeRate) << file;
    }
    // A missing script answers the service's 404 page: everything but the code is absent.
    const auto missing = provider_.fetchQuote("999999");
    EXPECT_EQ(missing, model::FundQuote{.code = "999999"});
}

TEST_F(EastMoneyFundProviderTest, NavDateIsTheShanghaiDayOfThePointsInstant)
{
    // 2024-05-15T16:00:00Z is midnight of 2024-05-16 in Shanghai.
    const auto midnight = EastMoneyFundProvider::lastCompleteNavPoint(R"({"x":1715788800000,"y":1.0})");
    ASSERT_TRUE(midnight);
    EXPECT_EQ(midnight->navDate, date(2024, 5, 16));
    const auto before = EastMoneyFundProvider::lastCompleteNavPoint(R"({"x":1715787000000,"y":1.0})");
    ASSERT_TRUE(before);
    EXPECT_EQ(before->navDate, date(2024, 5, 15));
    // Digits beyond the 64-bit range give no date, so the point is not used.
    EXPECT_FALSE(EastMoneyFundProvider::lastCompleteNavPoint(R"({"x":99999999999999999999,"y":1.0})"));
}

TEST_F(EastMoneyFundProviderTest, TransportFailuresAndCancellationPassOut)
{
    config::MarketDataSettings settings;
    settings.scheme = "http";
    settings.hosts.mobileFundApi = "127.0.0.1:1";
    settings.hosts.fundData = "127.0.0.1:1";
    const EastMoneyFundProvider unreachable(server_.transport(), config::MarketDataConfig(settings));
    EXPECT_THROW(unreachable.fetchLatestQuoteParsed("000001"), infrastructure::TransportError);
    EXPECT_THROW(unreachable.fetchQuote("000001"), infrastructure::TransportError);

    std::stop_source stop;
    stop.request_stop();
    serveLatest("latest-nav-ok.json");
    EXPECT_THROW(provider_.fetchLatestQuoteParsed("110022", stop.get_token()), infrastructure::OperationCancelled);
}

} // namespace
} // namespace lkx::marketdata::provider
