#include "marketdata/provider/FundFeeScheduleProvider.h"

#include "marketdata/error/MarketDataError.h"
#include "marketdata/infrastructure/OperationCancelled.h"
#include "marketdata/provider/tests/FundSourceTestServer.h"

#include <gtest/gtest.h>

namespace lkx::marketdata::provider {
namespace {

using ledger::PurchaseFeeRule;
using ledger::RedemptionFeeRule;
using testing::CannedAnswer;
using testing::fixture;

constexpr std::optional<double> kNone = std::nullopt;

class FundFeeScheduleProviderTest : public ::testing::Test {
  protected:
    ParsedSchedule scheduleOf(const std::string& file, const std::string& contentType = "text/html; charset=utf-8")
    {
        server_.serve("/jjfl_110022.html", {fixture("feeschedule/" + file), contentType});
        return provider_.fetchSchedule("110022");
    }

    testing::FundSourceTestServer server_;
    FundFeeScheduleProvider provider_{server_.transport(), server_.config()};
};

const std::vector<PurchaseFeeRule> kOkPurchase = {{0, 1'000'000.0, 1.5, 0.15, kNone},
                                                  {1'000'000.0, 5'000'000.0, 1.2, 0.12, kNone},
                                                  {5'000'000.0, 10'000'000.0, 0.8, 0.08, kNone},
                                                  {10'000'000.0, kNone, kNone, kNone, 1000.0}};
const std::vector<RedemptionFeeRule> kOkRedemption = {
    {0, 7, 1.5, kNone}, {7, 30, 0.75, kNone}, {30, 365, 0.5, kNone}, {365, 730, 0.25, kNone}, {730, {}, 0.0, kNone}};

TEST_F(FundFeeScheduleProviderTest, ReadsFrontEndPurchaseAndRedemptionTiersInOrder)
{
    const auto schedule = scheduleOf("fee-page-ok.html");
    // The back-end heading comes first on the page; the front-end section is the one read.
    EXPECT_EQ(schedule.purchaseRules, kOkPurchase);
    // "小于1年" and "小于2年" are 365 and 730 days, not 1 and 2.
    EXPECT_EQ(schedule.redemptionRules, kOkRedemption);

    const auto requests = server_.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/jjfl_110022.html");
    EXPECT_EQ(requests[0].headers.count("Referer") + requests[0].headers.count("User-Agent"), 0u);
}

TEST_F(FundFeeScheduleProviderTest, PageInGb18030ReadsTheSame)
{
    const auto schedule = scheduleOf("fee-page-ok-gb18030.html", "text/html; charset=gb2312");
    EXPECT_EQ(schedule.purchaseRules, kOkPurchase);
    EXPECT_EQ(schedule.redemptionRules, kOkRedemption);
}

TEST_F(FundFeeScheduleProviderTest, TwoColumnTablesSkipUnreadableRowsAndKeepPageOrderOnTies)
{
    const auto schedule = scheduleOf("fee-page-two-columns.html");
    const std::vector<PurchaseFeeRule> purchase = {
        {0, 50.0, 1.5, kNone, kNone}, {0, kNone, 0.6, kNone, kNone}, {100'000'000.0, kNone, 0.1, kNone, kNone}};
    EXPECT_EQ(schedule.purchaseRules, purchase);
    const std::vector<RedemptionFeeRule> redemption = {
        {0, 8, 1.5, kNone}, {8, 30, 0.75, kNone}, {30, 180, kNone, 5.0}, {30, {}, 0.2, kNone}, {181, {}, 0.1, kNone}};
    EXPECT_EQ(schedule.redemptionRules, redemption);
}

TEST_F(FundFeeScheduleProviderTest, PurchaseTiersAreOptional)
{
    const auto schedule = scheduleOf("fee-page-no-purchase-table.html");
    // The only purchase table lies outside the heading's section.
    EXPECT_TRUE(schedule.purchaseRules.empty());
    EXPECT_EQ(schedule.redemptionRules,
              (std::vector<RedemptionFeeRule>{{0, 7, 1.5, kNone}, {7, std::nullopt, 0.0, kNone}}));
}

TEST_F(FundFeeScheduleProviderTest, PageWithoutRedemptionTableFails)
{
    for (const std::string file : {"fee-page-no-redemption.html", "fee-page-upper-case-tags.html",
                                   "fee-page-truncated.html", "fee-page-empty.html"}) {
        try {
            scheduleOf(file);
            ADD_FAILURE() << file << " was accepted";
        } catch (const error::MarketDataError::ParseFailed& e) {
            EXPECT_EQ(e.context(), "jjfl 赎回阶梯表未找到：110022") << file;
        }
    }
    EXPECT_THROW(provider_.fetchSchedule("000000"), error::MarketDataError::ParseFailed); // the 404 page
}

// Neighbouring tiers meet without overlap or gap: an exclusive lower bound ("大于") starts a
// day later, an inclusive upper bound ("小于等于") ends a day later, and months and years
// count 30 and 365 days.
TEST(FundFeeScheduleRules, RedemptionPeriodsBecomeHalfOpenDayRanges)
{
    struct Case {
        std::string period;
        std::optional<std::int64_t> min;
        std::optional<std::int64_t> max;
    };
    const std::vector<Case> cases = {
        {"小于7天", 0, 7},
        {"大于等于7天，小于30天", 7, 30},
        {"大于等于730天", 730, {}},
        {"小于等于7天", 0, 8},
        {"大于7天", 8, {}},
        {"7天≤持有期限<30天", 7, 30},
        {"7日<=T<30日", 7, 30},
        {"大于等于7天，小于1年", 7, 365},
        {"大于等于6个月，小于1年", 180, 365},
        {"1年≤N<2年", 365, 730},
        {"持有期限≥2年", 730, {}},
        {"大于7天，小于等于30天", 8, 31},
        {"N<7天", 0, 7},
        {"---", {}, {}},
        {"7天至30天", {}, {}},
        {"7天以上", {}, {}},
        {"小于30天，小于60天", {}, {}},
        {"大于等于30天，小于7天", {}, {}},
        {"小于99999999999999999999天", {}, {}},
        {"小于99999999999999999年", {}, {}},
    };
    for (const auto& c : cases) {
        const auto rule = FundFeeScheduleProvider::parseRule(c.period, "0.50%");
        if (!c.min) {
            EXPECT_EQ(rule, std::nullopt) << c.period;
            continue;
        }
        ASSERT_TRUE(rule) << c.period;
        EXPECT_EQ(rule->minHoldingDays, *c.min) << c.period;
        EXPECT_EQ(rule->maxHoldingDays, c.max) << c.period;
    }
}

TEST(FundFeeScheduleRules, RedemptionRateIsAPercentOrAFixedSum)
{
    struct Case {
        std::string rate;
        std::optional<double> percent;
        std::optional<double> fixedFee;
    };
    const std::vector<Case> cases = {{"1.50%", 1.5, kNone},       {" 0.00% ", 0.0, kNone},
                                     {"1.50 %", 1.5, kNone},      {"每笔5元", kNone, 5.0},
                                     {"固定10.5元", kNone, 10.5}, {"1.50%（最低）", kNone, kNone},
                                     {"-1.50%", kNone, kNone},    {"免费", kNone, kNone},
                                     {"每笔", kNone, kNone},      {"--%", kNone, kNone}};
    for (const auto& c : cases) {
        const auto rule = FundFeeScheduleProvider::parseRule("小于7天", c.rate);
        if (!c.percent && !c.fixedFee) {
            EXPECT_EQ(rule, std::nullopt) << c.rate;
            continue;
        }
        ASSERT_TRUE(rule) << c.rate;
        EXPECT_EQ(rule->percent, c.percent) << c.rate;
        EXPECT_EQ(rule->fixedFee, c.fixedFee) << c.rate;
    }
}

TEST(FundFeeScheduleRules, PurchaseAmountsStayAsWritten)
{
    using P = FundFeeScheduleProvider;
    EXPECT_EQ(P::parsePurchaseRule("大于等于100万元，小于500万元", "1.20% 0.12%"),
              (PurchaseFeeRule{1'000'000.0, 5'000'000.0, 1.2, 0.12, kNone}));
    EXPECT_EQ(P::parsePurchaseRule("500万元以上", "每笔1000元"),
              (PurchaseFeeRule{5'000'000.0, kNone, kNone, kNone, 1000.0}));
    EXPECT_EQ(P::parsePurchaseRule("小于等于100万元", "1.5%"), (PurchaseFeeRule{0, 1'000'000.0, 1.5, kNone, kNone}));
    EXPECT_EQ(P::parsePurchaseRule("50万元以下", "0.6%|0.06%|0.01%"),
              (PurchaseFeeRule{0, 500'000.0, 0.6, 0.06, kNone}));
    EXPECT_EQ(P::parsePurchaseRule("大于等于1亿元", "固定1000元"),
              (PurchaseFeeRule{100'000'000.0, kNone, kNone, kNone, 1000.0}));
    EXPECT_EQ(P::parsePurchaseRule("全部", "0.10%"), (PurchaseFeeRule{0, kNone, 0.1, kNone, kNone}));
    EXPECT_EQ(P::parsePurchaseRule("", "0.10%"), std::nullopt);
    EXPECT_EQ(P::parsePurchaseRule("100万元", "0.10%"), std::nullopt);
    EXPECT_EQ(P::parsePurchaseRule("小于100万元", "免费"), std::nullopt);
}

TEST(FundFeeScheduleRules, MarkupIsReadByLowerCaseTags)
{
    using P = FundFeeScheduleProvider;
    const std::string row = "<tr class=\"x\"><th>适用期限</th><td class=\"last\">&nbsp;1.50%&nbsp;</td><TD>7</TD></tr>";
    EXPECT_EQ(P::cellsOf(row), (std::vector<std::string>{"适用期限", "1.50%"}));
    const std::string markup = "<table><tr><td>a</td></tr><table><tr><td>b</td></tr></table>c</table><TABLE></TABLE>";
    const auto tables = P::extractTables(markup);
    ASSERT_EQ(tables.size(), 1u); // the nested table ends the outer one
    EXPECT_EQ(P::tableRows(tables[0]).size(), 2u);
}

TEST_F(FundFeeScheduleProviderTest, TransportFailuresAndCancellationPassOut)
{
    config::MarketDataSettings settings;
    settings.scheme = "http";
    settings.hosts.fundArchive = "127.0.0.1:1";
    const FundFeeScheduleProvider unreachable(server_.transport(), config::MarketDataConfig(settings));
    EXPECT_THROW(unreachable.fetchSchedule("110022"), infrastructure::TransportError);

    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(provider_.fetchSchedule("110022", stop.get_token()), infrastructure::OperationCancelled);
}

} // namespace
} // namespace lkx::marketdata::provider
