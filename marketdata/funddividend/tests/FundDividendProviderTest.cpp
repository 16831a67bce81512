#include "marketdata/funddividend/FundDividendProvider.h"

#include "marketdata/error/MarketDataError.h"
#include "marketdata/funddividend/tests/DividendPageServer.h"
#include "marketdata/model/MarketDataJson.h"
#include "marketdata/model/Temporal.h"

#include <gtest/gtest.h>

namespace lkx::marketdata::funddividend {
namespace {

using error::MarketDataError;
using testing::fixture;
using ParsedPage = FundDividendProvider::ParsedPage;

std::int64_t day(std::string_view text)
{
    return model::LocalDate::parse(text)->epochDay();
}

ParsedPage parseFixture(const std::string& name)
{
    return FundDividendProvider::parse(fixture(name), "005827");
}

FundDividendRecord parsed(std::optional<std::int64_t> recordDate, std::int64_t exDate, double perShare,
                          std::string plan, std::optional<std::int64_t> paymentDate)
{
    return FundDividendRecord{"005827",         recordDate,
                              exDate,           perShare,
                              std::move(plan),  paymentDate,
                              "eastmoney-fhsp", "fhsp:005827@" + std::to_string(exDate),
                              std::nullopt,     FundDividendParseStatus::PARSED};
}

std::vector<FundDividendRecord> expectedDividends()
{
    FundDividendRecord noCash{"005827",          day("2022-03-01"),
                              day("2022-03-02"), std::nullopt,
                              std::nullopt,      day("2022-03-04"),
                              "eastmoney-fhsp",  "fhsp:005827@" + std::to_string(day("2022-03-02")),
                              "每10份送2份",     FundDividendParseStatus::FAILED};
    return {parsed(day("2024-07-10"), day("2024-07-11"), 0.05, "每10份派0.5元", day("2024-07-15")),
            parsed(day("2024-01-15"), day("2024-01-16"), 0.015, "每份派现金0.0150元", day("2024-01-18")),
            parsed(day("2023-06-01"), day("2023-06-02"), 0.15, "每10份派现金1.50元", std::nullopt),
            noCash,
            parsed(day("2020-08-03"), day("2020-08-04"), 0.2, "每份派0.2元", std::nullopt),
            parsed(std::nullopt, day("2020-08-04"), 0.1, "每份派现金0.1元", day("2020-08-06"))};
}

void expectParseFailure(const std::string& name, const std::string& context)
{
    SCOPED_TRACE(name);
    try {
        parseFixture(name);
        ADD_FAILURE() << "no failure";
    } catch (const MarketDataError::ParseFailed& e) {
        EXPECT_EQ(e.context(), context);
        EXPECT_EQ(std::string(e.what()), "数据解析失败：" + context);
    }
}

TEST(DividendPage, ReadsEveryUsableRowNewestExDividendDayFirst)
{
    const ParsedPage page = parseFixture("fhsp-dividends.html");
    EXPECT_FALSE(page.isEmptyNotice);
    // The slash-dated and the plan-less rows are skipped; equal ex-dividend days keep page order
    // and share one source id.
    EXPECT_EQ(page.records, expectedDividends());
}

TEST(DividendPage, TheEmptyNoticeAloneMeansNoDividends)
{
    EXPECT_EQ(parseFixture("fhsp-empty-notice.html"), (ParsedPage{{}, true}));
}

TEST(DividendPage, AStrayEmptyNoticeKeepsTheRowsReadAroundIt)
{
    const ParsedPage after = parseFixture("fhsp-notice-after-rows.html");
    EXPECT_FALSE(after.isEmptyNotice);
    ASSERT_EQ(after.records.size(), 2u);
    EXPECT_EQ(after.records[0].exDividendDate, day("2024-01-16"));

    const ParsedPage before = parseFixture("fhsp-notice-before-rows.html");
    EXPECT_FALSE(before.isEmptyNotice);
    ASSERT_EQ(before.records.size(), 1u);
    EXPECT_EQ(before.records[0].perShare, 0.05);
}

TEST(DividendPage, PagesWithoutAUsableTableFail)
{
    expectParseFailure("fhsp-without-per-ten-header.html", "fhsp 分红表未找到：005827");
    expectParseFailure("fhsp-nested-table.html", "fhsp 分红表未找到：005827");
    expectParseFailure("fhsp-truncated.html", "fhsp 分红表未找到：005827");
    expectParseFailure("error-page.html", "fhsp 分红表未找到：005827");
    expectParseFailure("empty.html", "fhsp 分红表未找到：005827");
    expectParseFailure("fhsp-no-valid-rows.html", "fhsp 分红表无有效数据行：005827");
}

TEST(DividendPage, PlanTextsGiveCashPerShare)
{
    const std::vector<std::pair<std::string, std::optional<double>>> cases = {
        {"每10份派现金1.50元", 0.15},
        {"每10份派0.5元", 0.05},
        {"每份派0.2元", 0.2},
        {"每份派现金0.0150元", 0.015},
        {"每10份送2份", std::nullopt},
        {"每份派现金" + std::string(400, '9') + "元", std::nullopt}, // no finite amount: kept as text
    };
    for (const auto& [plan, perShare] : cases) {
        SCOPED_TRACE(plan);
        const std::string page = "<table><tr><th>权益登记日</th><th>每10份分红</th></tr><tr><td>2024年</td>"
                                 "<td>2024-01-15</td><td>2024-01-16</td><td>" +
                                 plan + "</td></tr></table>";
        const auto records = FundDividendProvider::parse(page, "005827").records;
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].perShare, perShare);
        EXPECT_EQ(records[0].parseStatus, perShare ? FundDividendParseStatus::PARSED : FundDividendParseStatus::FAILED);
        EXPECT_EQ(records[0].dividendPlan.has_value(), perShare.has_value());
        EXPECT_EQ(records[0].rawPlanText.has_value(), !perShare.has_value());
        EXPECT_FALSE(records[0].paymentDate); // four cells
    }
}

TEST(DividendPage, MarkupHelpers)
{
    EXPECT_EQ(FundDividendProvider::cleanText(" <b>a</b>&nbsp;&amp;lt;x&gt;\u3000"), "a <x>");
    EXPECT_EQ(FundDividendProvider::rowCells("<tr class='x'><th>甲</th><td><span>乙</span></td><td></td></tr>"),
              (std::vector<std::string>{"甲", "乙", ""}));
    EXPECT_EQ(FundDividendProvider::tableRows("<table><tr><td>1</td></tr><tr><td>2</td></tr></table>").size(), 2u);
    const std::vector<std::pair<std::optional<std::string>, std::optional<std::int64_t>>> days = {
        {std::nullopt, std::nullopt},
        {"", std::nullopt},
        {" 2024-06-28 ", day("2024-06-28")},
        {"2024/06/28", std::nullopt},
        {"2024-06-28T00:00", std::nullopt},
        {"暂未公布", std::nullopt},
        {"--", std::nullopt},
        {"1969-12-31", -1},
        {"2023-02-30", std::nullopt}};
    for (const auto& [text, expected] : days)
        EXPECT_EQ(FundDividendProvider::parseEpochDay(text), expected) << text.value_or("<none>");
}

TEST(DividendRecords, JsonFormWritesEveryKeyAndRequiresEveryKey)
{
    const FundDividendRecord record = expectedDividends()[3];
    const std::string text = model::writeJsonText(record);
    EXPECT_EQ(text,
              "{\"fundCode\":\"005827\",\"recordDate\":19052,\"exDividendDate\":19053,\"perShare\":null,"
              "\"dividendPlan\":null,\"paymentDate\":19055,\"source\":\"eastmoney-fhsp\","
              "\"sourceRecordId\":\"fhsp:005827@19053\",\"rawPlanText\":\"每10份送2份\",\"parseStatus\":\"FAILED\"}");
    EXPECT_EQ(model::readJsonText<FundDividendRecord>(text), record);
    EXPECT_THROW(model::readJsonText<FundDividendRecord>(R"({"fundCode":"005827","exDividendDate":1})"),
                 common::JsonDecodeError);
    EXPECT_EQ(record.toString().substr(0, 60), "FundDividendRecord(fundCode=005827, recordDate=19052, exDivi");
}

TEST(DividendPageFetch, AsksTheArchivePageWithABrowserUserAgentAndReadsGbPages)
{
    testing::DividendPageServer server;
    server.serve(fixture("fhsp-dividends-gb18030.html"), "text/html; charset=gb2312");
    const FundDividendProvider provider(server.transport(), server.config());

    EXPECT_EQ(provider.fetchPage("005827").records, expectedDividends());
    EXPECT_EQ(server.paths(), std::vector<std::string>{"/fhsp_005827.html"});
    EXPECT_EQ(server.userAgents().front(), config::MarketDataConfig::fundF10UserAgent);
    EXPECT_EQ(server.referers().front(), "");

    // Without a charset the GB18030 bytes are not UTF-8, so the table's headers are not found.
    server.serve(fixture("fhsp-dividends-gb18030.html"), "text/html");
    EXPECT_THROW(provider.fetchPage("005827"), MarketDataError::ParseFailed);
}

TEST(DividendPageFetch, TransportFailuresPassOut)
{
    config::MarketDataSettings settings;
    settings.scheme = "http";
    settings.hosts.fundArchive = "127.0.0.1:1";
    const FundDividendProvider provider(std::make_shared<infrastructure::HttpClientTransport>(),
                                        config::MarketDataConfig(settings));
    EXPECT_THROW(provider.fetchPage("005827"), infrastructure::TransportError);
}

} // namespace
} // namespace lkx::marketdata::funddividend
