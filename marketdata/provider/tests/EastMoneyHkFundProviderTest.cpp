#include "marketdata/provider/EastMoneyHkFundProvider.h"

#include "core/common/Json.h"
#include "marketdata/error/MarketDataError.h"
#include "marketdata/provider/tests/FundSourceLoopback.h"

#include <gtest/gtest.h>

#include <atomic>

namespace lkx::marketdata::provider {
namespace {

using error::MarketDataError;
using model::HkFundCurrency;
using model::HkFundDirectoryEntry;
using model::HkFundNavPage;
using model::HkFundNavRow;
using model::LocalDate;
using sourcetest::fixture;

std::int64_t day(std::string_view text)
{
    return LocalDate::parse(text)->epochDay();
}

void expectParseFailure(const std::function<void()>& call, const std::string& context)
{
    try {
        call();
        ADD_FAILURE() << "no failure, expected " << context;
    } catch (const MarketDataError::ParseFailed& e) {
        EXPECT_EQ(e.context(), context);
        EXPECT_EQ(std::string(e.what()), "数据解析失败：" + context);
    }
}

HkFundDirectoryPage directoryFixture(const std::string& name)
{
    return EastMoneyHkFundProvider::parseDirectoryPage(fixture("hk-overseas/" + name));
}

HkFundNavPage navFixture(const std::string& name, std::optional<std::string> expectedCode = "968001")
{
    return EastMoneyHkFundProvider::parseNavPage(fixture("hk-overseas/" + name), "1001", 0, 20, expectedCode);
}

TEST(HkOverseasDirectory, ReadsRowsLenientlyAndNamesByShortFullOrCode)
{
    const HkFundDirectoryPage page = directoryFixture("directory-rows.json");
    EXPECT_EQ(page.totalCount, 6);
    ASSERT_EQ(page.entries.size(), 6u);
    const std::vector<HkFundDirectoryEntry> expected = {
        {"968001", "1001", "东亚联丰亚洲债券及货币基金A", "人民币", quotes::HkFundCurrency::CNY, day("2024-09-27"),
         1.2345, 0.12, " 1 "},
        {"968002", "1002", "摩根亚洲总收益债券基金", "港元", quotes::HkFundCurrency::HKD, std::nullopt, 1.2345,
         std::nullopt, ""},
        {"968003", "1003", "968003", "USD", quotes::HkFundCurrency::USD, std::nullopt, std::nullopt, std::nullopt, ""},
        {"968004", "1004", "无币种基金", "", quotes::HkFundCurrency::UNKNOWN, std::nullopt, std::nullopt, std::nullopt,
         ""},
        {"968005", "1005", "数字代码基金", "欧元", quotes::HkFundCurrency::OTHER, day("2024-09-26"), 0.9876, -0.5, "0"},
        {"968006", "1006", "968006", "", quotes::HkFundCurrency::UNKNOWN, std::nullopt, std::nullopt, std::nullopt, ""},
    };
    EXPECT_EQ(page.entries, expected);
}

TEST(HkOverseasDirectory, CodeAndTotalMayBeTextOrNumber)
{
    const HkFundDirectoryPage page = directoryFixture("directory-code-text.json");
    EXPECT_EQ(page.totalCount, 1);
    EXPECT_EQ(page.entries.size(), 1u);
}

TEST(HkOverseasDirectory, UntrustworthyPagesFailWithTheirDetails)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"directory-code-zero.json", "目录响应 Code=0"},
        {"directory-code-missing.json", "目录响应 Code=null"},
        {"directory-data-missing.json", "目录响应缺 Data"},
        {"directory-data-object.json", "目录响应缺 Data"},
        {"directory-blank-hkfcode.json", "目录行缺 FCODE/HKFCODE"},
        {"directory-missing-fcode.json", "目录行缺 FCODE/HKFCODE"},
        {"top-level-array.json", "响应不是 JSON 对象"},
        {"error-page.html", "响应不是 JSON 对象"},
        {"truncated.json", "响应不是 JSON 对象"},
    };
    for (const auto& [name, context] : cases) {
        SCOPED_TRACE(name);
        expectParseFailure([&, &name = name] { directoryFixture(name); }, context);
    }
    // A row that is not an object is the JSON reader's own type error.
    EXPECT_THROW(directoryFixture("directory-element-not-object.json"), common::JsonDecodeError);
}

TEST(HkOverseasNav, ReadsRowsInOrderWithTheFirstCurrencyGiven)
{
    const HkFundNavPage page = navFixture("nav-rows.json");
    EXPECT_EQ(page.source, model::HkFundSource::EAST_MONEY_OVERSEAS);
    EXPECT_EQ(page.code, "968001");
    EXPECT_EQ(page.totalCount, 250);
    EXPECT_FALSE(page.totalPages);
    EXPECT_EQ(page.pageIndex, 0);
    EXPECT_EQ(page.pageSize, 20);
    EXPECT_EQ(page.currency, quotes::HkFundCurrency::CNY); // the first row has none, the third's is not read
    EXPECT_EQ(page.rows, (std::vector<HkFundNavRow>{{day("2024-09-27"), 1.0234, std::nullopt},
                                                    {day("2024-09-26"), 1.0210, 0.53},
                                                    {day("2024-09-25"), 1.0156, -0.21},
                                                    {day("2024-09-24"), 2.0, std::nullopt}}));
}

TEST(HkOverseasNav, WithoutExpectedCodeThePageIsKeyedByTheHongKongCode)
{
    EXPECT_EQ(navFixture("nav-rows.json", std::nullopt).code, "1001");
    expectParseFailure([] { navFixture("nav-rows.json", "968009"); }, "净值行代码与请求不一致");

    const HkFundNavPage empty = navFixture("nav-empty.json");
    EXPECT_TRUE(empty.rows.empty());
    EXPECT_EQ(empty.totalCount, 0);
    EXPECT_FALSE(empty.currency);
}

TEST(HkOverseasNav, UntrustworthyRowsFailWithTheirDetails)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"nav-code-error.json", "净值响应 Code=-1 Message=hkfcode 无效"},
        {"nav-code-missing.json", "净值响应 Code=null Message=null"},
        {"nav-data-missing.json", "净值响应缺 Data"},
        {"nav-nav-string.json", "NAV 类型漂移（字符串数字）"},
        {"nav-nav-zero.json", "净值行 NAV 非正"},
        {"nav-nav-null.json", "净值行 NAV 缺失或类型漂移"},
        {"nav-nav-missing.json", "净值行 NAV 缺失或类型漂移"},
        {"nav-nav-boolean.json", "NAV 非法数字"},
        {"nav-navchgrt-letters.json", "NAVCHGRT 类型漂移"},
        {"nav-fcode-missing.json", "净值行缺 FCODE"},
        {"nav-pdate-missing.json", "净值行缺 PDATE"},
        {"nav-pdate-invalid.json", "净值行日期非法：2024/09/27"},
        {"error-page.html", "响应不是 JSON 对象"},
        {"truncated.json", "响应不是 JSON 对象"},
    };
    for (const auto& [name, context] : cases) {
        SCOPED_TRACE(name);
        expectParseFailure([&, &name = name] { navFixture(name); }, context);
    }
    EXPECT_THROW(navFixture("nav-element-not-object.json"), common::JsonDecodeError);
}

// Directory pages built on the fly: `rowsOnPage(pageIndex)` rows each, TotalCount when given.
class HkOverseasDirectoryWalk : public ::testing::Test {
  protected:
    void serveDirectory(std::optional<int> totalCount, std::function<int(int)> rowsOnPage)
    {
        server_.route("/overseasapi/OpenApiHander.ashx", [=](const httplib::Request& req, httplib::Response& res) {
            const int pageIndex = std::stoi(req.get_param_value("pageindex"));
            common::Json answer = {{"Code", 1}, {"Message", "成功"}};
            if (totalCount)
                answer["TotalCount"] = *totalCount;
            common::Json data = common::Json::array();
            for (int i = 0; i < rowsOnPage(pageIndex); ++i) {
                const std::string n = std::to_string(pageIndex * 100 + i);
                data.push_back({{"FCODE", "9" + std::string(5 - std::min<std::size_t>(5, n.size()), '0') + n},
                                {"HKFCODE", "HK" + n},
                                {"SHORTNAME", "基金" + n},
                                {"CURRENCY", "人民币"}});
            }
            answer["Data"] = data;
            res.set_content(answer.dump(), "application/json; charset=utf-8");
        });
    }

    HkFundDirectory fetch()
    {
        const EastMoneyHkFundProvider provider(server_.transport(), server_.config(),
                                               [] { return *LocalDate::parse("2024-10-01"); });
        return provider.fetchDirectory();
    }

    std::vector<int> pagesAsked() const
    {
        std::vector<int> pages;
        for (const auto& r : server_.seen())
            pages.push_back(std::stoi(r.param("pageindex")));
        return pages;
    }

    sourcetest::LoopbackSource server_;
};

TEST_F(HkOverseasDirectoryWalk, StopsOnceTheAnnouncedTotalIsRead)
{
    serveDirectory(150, [](int page) { return page == 0 ? 100 : 50; });
    const HkFundDirectory directory = fetch();
    EXPECT_EQ(directory.entries.size(), 150u);
    EXPECT_TRUE(directory.isComplete);
    EXPECT_EQ(directory.reportedTotalCount, 150);
    EXPECT_EQ(pagesAsked(), (std::vector<int>{0, 1}));

    const auto first = server_.seen().front();
    EXPECT_EQ(first.param("pagesize"), "100");
    EXPECT_EQ(first.param("date1"), "2023-10-02");
    EXPECT_EQ(first.param("date2"), "2024-10-01");
    EXPECT_EQ(first.header("Referer"), server_.config().hkFundReferer());
    EXPECT_EQ(directory.entries[100].hkfcode, "HK100");
}

TEST_F(HkOverseasDirectoryWalk, AnEmptyPageEndsTheWalkComplete)
{
    serveDirectory(std::nullopt, [](int page) { return page < 2 ? 100 : 0; });
    HkFundDirectory directory = fetch();
    EXPECT_EQ(directory.entries.size(), 200u);
    EXPECT_TRUE(directory.isComplete);
    EXPECT_FALSE(directory.reportedTotalCount);
    EXPECT_EQ(pagesAsked(), (std::vector<int>{0, 1, 2}));
}

TEST_F(HkOverseasDirectoryWalk, AnEmptyFirstPageIsAnEmptyCompleteDirectory)
{
    serveDirectory(0, [](int) { return 0; });
    const HkFundDirectory directory = fetch();
    EXPECT_TRUE(directory.entries.empty());
    EXPECT_TRUE(directory.isComplete);
    EXPECT_EQ(pagesAsked(), (std::vector<int>{0}));
}

TEST_F(HkOverseasDirectoryWalk, TheCutAfterTwentyOnePagesIsReportedWithoutATotal)
{
    serveDirectory(std::nullopt, [](int) { return 100; });
    const HkFundDirectory directory = fetch();
    EXPECT_EQ(directory.entries.size(), 2100u);
    EXPECT_FALSE(directory.isComplete); // a code missing from this list proves nothing
    std::vector<int> expected(21);
    for (int i = 0; i < 21; ++i)
        expected[i] = i;
    EXPECT_EQ(pagesAsked(), expected); // the 22nd page is never asked
}

TEST_F(HkOverseasDirectoryWalk, TheCutAfterTwentyOnePagesIsReportedBelowTheAnnouncedTotal)
{
    serveDirectory(5000, [](int) { return 100; });
    const HkFundDirectory directory = fetch();
    EXPECT_EQ(directory.entries.size(), 2100u);
    EXPECT_FALSE(directory.isComplete);
    EXPECT_EQ(directory.reportedTotalCount, 5000);
    EXPECT_EQ(pagesAsked().size(), 21u);
}

TEST_F(HkOverseasDirectoryWalk, TheLastPageReachingTheTotalIsComplete)
{
    serveDirectory(2100, [](int) { return 100; });
    const HkFundDirectory directory = fetch();
    EXPECT_TRUE(directory.isComplete);
    EXPECT_EQ(pagesAsked().size(), 21u);
}

TEST_F(HkOverseasDirectoryWalk, OneBadRowOnALaterPageFailsTheWholeDirectory)
{
    server_.route("/overseasapi/OpenApiHander.ashx", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(req.get_param_value("pageindex") == "0"
                            ? R"({"Code":1,"Data":[{"FCODE":"968001","HKFCODE":"1001"}]})"
                            : fixture("hk-overseas/directory-blank-hkfcode.json"),
                        "application/json");
    });
    expectParseFailure([&] { fetch(); }, "目录行缺 FCODE/HKFCODE");
}

TEST(HkOverseasNavFetch, SendsTheHongKongCodePageAndWindow)
{
    sourcetest::LoopbackSource server;
    server.serve("/overseasapi/OpenApiHander.ashx", fixture("hk-overseas/nav-rows.json"), "text/plain");
    const EastMoneyHkFundProvider provider(server.transport(), server.config());

    const HkFundNavPage page = provider.fetchNavPage("1001", 2, 1000, "2024-01-01", std::nullopt, "968001");
    EXPECT_EQ(page.rows.size(), 4u);
    EXPECT_EQ(page.pageIndex, 2);
    EXPECT_EQ(page.pageSize, 1000);
    const auto seen = server.seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].param("m"), "MethodJZ");
    EXPECT_EQ(seen[0].param("hkfcode"), "1001");
    EXPECT_EQ(seen[0].param("pageindex"), "2");
    EXPECT_EQ(seen[0].param("pagesize"), "1000");
    EXPECT_EQ(seen[0].param("date1"), "2024-01-01");
    EXPECT_EQ(seen[0].param("date2"), "");
    EXPECT_EQ(seen[0].header("Referer"), server.config().hkFundReferer());

    const EastMoneyHkFundProvider unreachable(server.transport(), sourcetest::LoopbackSource::unreachableConfig());
    EXPECT_THROW(unreachable.fetchNavPage("1001", 0, 1), infrastructure::TransportError);
    EXPECT_THROW(unreachable.fetchDirectory(), infrastructure::TransportError);
}

} // namespace
} // namespace lkx::marketdata::provider
