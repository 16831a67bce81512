#include "marketdata/provider/EastMoneyNavHistoryProvider.h"

#include "core/common/Json.h"
#include "marketdata/error/MarketDataError.h"
#include "marketdata/infrastructure/OperationCancelled.h"
#include "marketdata/provider/tests/FundSourceTestServer.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace lkx::marketdata::provider {
namespace {

using model::LocalDate;
using testing::CannedAnswer;
using testing::fixture;

LocalDate date(int y, int m, int d)
{
    return *LocalDate::of(y, m, d);
}

class EastMoneyNavHistoryProviderTest : public ::testing::Test {
  protected:
    // Page number -> fixture; pages not listed answer the service's 404 page.
    void servePages(std::map<std::string, std::string> pages)
    {
        server_.serveWith("/f10/lsjz", [pages](const testing::SeenRequest& r) {
            const auto it = pages.find(r.params.at("pageIndex"));
            if (it == pages.end())
                return CannedAnswer{fixture("fundquote/not-found.html"), "text/html", 404};
            return CannedAnswer{fixture("navhistory/" + it->second)};
        });
    }
    std::vector<std::string> requestedPages() const
    {
        std::vector<std::string> out;
        for (const auto& r : server_.requests())
            out.push_back(r.params.at("pageIndex"));
        return out;
    }
    ProvenNavRange fetch(std::optional<LocalDate> from = {}, std::optional<LocalDate> to = {})
    {
        return provider_.fetchRangeProven("000001", from, to);
    }

    testing::FundSourceTestServer server_;
    EastMoneyNavHistoryProvider provider_{server_.transport(), server_.config()};
};

TEST_F(EastMoneyNavHistoryProviderTest, WalksEveryAnnouncedPageAndSortsOldestFirst)
{
    servePages({{"1", "p1-of-45.json"}, {"2", "p2-of-45.json"}, {"3", "p3-of-45.json"}});
    const auto range = fetch();

    EXPECT_TRUE(range.complete);
    ASSERT_EQ(range.points.size(), 45u);
    EXPECT_EQ(range.points.front(), (model::NavPoint{date(2024, 1, 2), 1.0, -0.3}));
    EXPECT_EQ(range.points.back().date, date(2024, 3, 4));
    EXPECT_TRUE(std::is_sorted(range.points.begin(), range.points.end(),
                               [](const auto& a, const auto& b) { return *a.date < *b.date; }));

    const auto requests = server_.requests();
    EXPECT_EQ(requestedPages(), (std::vector<std::string>{"1", "2", "3"}));
    for (const auto& r : requests) {
        EXPECT_EQ(r.params.at("fundCode"), "000001");
        EXPECT_EQ(r.params.at("pageSize"), "20");
        EXPECT_EQ(r.params.count("startDate") + r.params.count("endDate"), 0u);
        EXPECT_EQ(r.headers.find("Referer")->second, server_.config().navHistoryReferer()[0].second);
    }
}

TEST_F(EastMoneyNavHistoryProviderTest, AnEmptyPageBeforeTheLastStopsTheWalkIncomplete)
{
    servePages({{"1", "p1-of-45.json"}, {"2", "p2-empty-of-45.json"}, {"3", "p3-of-45.json"}});
    const auto range = fetch();
    EXPECT_FALSE(range.complete);
    EXPECT_EQ(range.points.size(), 20u);
    EXPECT_EQ(requestedPages(), (std::vector<std::string>{"1", "2"}));
}

TEST_F(EastMoneyNavHistoryProviderTest, RangesWithoutAnnouncedCountTakeOnePage)
{
    servePages({{"1", "empty-range.json"}});
    const auto empty = fetch();
    EXPECT_TRUE(empty.complete);
    EXPECT_TRUE(empty.points.empty());

    servePages({{"1", "rows-without-total.json"}});
    const auto rows = fetch();
    EXPECT_TRUE(rows.complete);
    EXPECT_EQ(rows.points.size(), 3u);
    EXPECT_EQ(requestedPages(), (std::vector<std::string>{"1", "1"}));
}

// The walk counts the rows it receives: fewer rows than the largest announced count is never a
// whole history, however the pages add up.
TEST_F(EastMoneyNavHistoryProviderTest, FewerRowsThanAnnouncedIsNeverComplete)
{
    // Page 2 announces only 20 rows: the walk still asks for page 3 of the 45 announced first.
    servePages({{"1", "p1-of-45.json"}, {"2", "p2-announcing-20.json"}, {"3", "p3-of-45.json"}});
    const auto whole = fetch();
    EXPECT_TRUE(whole.complete);
    EXPECT_EQ(whole.points.size(), 45u);
    EXPECT_EQ(requestedPages(), (std::vector<std::string>{"1", "2", "3"}));

    // Short pages: 20 + 5 + 5 rows of 45 announced.
    servePages({{"1", "p1-of-45.json"}, {"2", "p3-of-45.json"}, {"3", "p3-of-45.json"}});
    const auto shortPages = fetch();
    EXPECT_FALSE(shortPages.complete);
    EXPECT_EQ(shortPages.points.size(), 30u);
}

// A page of 20 rows, one a day from `first`, announcing `totalCount` rows in all.
std::string generatedPage(LocalDate first, std::int64_t totalCount)
{
    std::string rows;
    for (int i = 0; i < EastMoneyNavHistoryProvider::kPageSize; ++i) {
        if (i > 0)
            rows += ",";
        rows += R"({"FSRQ":")" + LocalDate::ofEpochDay(first.epochDay() + i).toString() +
                R"(","DWJZ":"1.0000","LJJZ":"1.0000","JZZZL":"0.00"})";
    }
    return R"({"Data":{"LSJZList":[)" + rows + R"(]},"TotalCount":)" + std::to_string(totalCount) + "}";
}

// A service announcing 2^31-1 rows once kept the walk paging for ever, holding every row.
TEST_F(EastMoneyNavHistoryProviderTest, TheWalkIsBoundedByTheDaysTheRangeCanHold)
{
    server_.serveWith("/f10/lsjz", [](const testing::SeenRequest& r) {
        const int page = std::stoi(r.params.at("pageIndex"));
        return CannedAnswer{
            generatedPage(LocalDate::ofEpochDay(date(2024, 1, 1).epochDay() + (page - 1) * 20), 2'147'483'647)};
    });
    // January holds 31 days: two pages, and one page of slack.
    const auto january = fetch(date(2024, 1, 1), date(2024, 1, 31));
    EXPECT_FALSE(january.complete);
    EXPECT_EQ(requestedPages(), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(january.points.size(), 31u);

    // An open end reaches tomorrow at most: 2024-01-01 to 2024-04-01 is 92 days, 6 pages with the slack.
    const EastMoneyNavHistoryProvider onMarch31(server_.transport(), server_.config(),
                                                [] { return date(2024, 3, 31).epochDay() * 86'400'000 + 3'600'000; });
    const auto openEnd = onMarch31.fetchRangeProven("000001", date(2024, 1, 1), std::nullopt);
    EXPECT_FALSE(openEnd.complete);
    EXPECT_EQ(server_.requests().size(), 3u + 6u);
}

// The same page served again and again once passed for a whole history of repeated days.
TEST_F(EastMoneyNavHistoryProviderTest, APageOfDaysAlreadySeenStopsTheWalkIncomplete)
{
    server_.serveWith("/f10/lsjz",
                      [](const testing::SeenRequest&) { return CannedAnswer{generatedPage(date(2024, 1, 1), 100)}; });
    const auto range = fetch();
    EXPECT_FALSE(range.complete);
    EXPECT_EQ(requestedPages(), (std::vector<std::string>{"1", "2"}));
}

TEST_F(EastMoneyNavHistoryProviderTest, RowsAreFilteredByDateNavAndRangeBounds)
{
    servePages({{"1", "rows-edge.json"}});
    const auto range = fetch(date(2024, 1, 2), date(2024, 1, 31));
    const std::vector<model::NavPoint> expected = {
        {date(2024, 1, 2), 1.001, 0.1},           {date(2024, 1, 15), 1.01, std::nullopt},
        {date(2024, 1, 16), 0.9974, -1.25},       {date(2024, 1, 16), 0.9974, std::nullopt},
        {date(2024, 1, 17), 0.998, std::nullopt}, {date(2024, 1, 31), 1.04, 0.2}};
    EXPECT_EQ(range.points, expected);
    EXPECT_TRUE(range.complete); // dropped rows do not make a range incomplete

    const auto request = server_.requests().back();
    EXPECT_EQ(request.params.at("startDate"), "2024-01-02");
    EXPECT_EQ(request.params.at("endDate"), "2024-01-31");

    const auto unbounded = fetch();
    EXPECT_EQ(unbounded.points.size(), 8u);
    EXPECT_EQ(unbounded.points.front().date, date(2024, 1, 1));
    EXPECT_EQ(unbounded.points.back().date, date(2024, 2, 1));
}

TEST_F(EastMoneyNavHistoryProviderTest, APageWithoutRowsBlockFailsTheWholeCall)
{
    for (const auto& pages : std::vector<std::map<std::string, std::string>>{
             {{"1", "p1-of-45.json"}, {"2", "null-data.json"}}, {{"1", "null-list.json"}}}) {
        servePages(pages);
        try {
            fetch();
            ADD_FAILURE() << "accepted";
        } catch (const error::MarketDataError::ParseFailed& e) {
            EXPECT_EQ(e.context(), "lsjz 无数据：000001");
        }
    }
}

TEST_F(EastMoneyNavHistoryProviderTest, AnswersOfTheWrongShapeFailWithTheReadersError)
{
    for (const std::string file : {"number-nav.json", "null-total.json", "truncated.json"}) {
        servePages({{"1", file}});
        EXPECT_THROW(fetch(), common::JsonDecodeError) << file;
    }
    servePages({});
    EXPECT_THROW(fetch(), common::JsonDecodeError);
}

TEST_F(EastMoneyNavHistoryProviderTest, TransportFailuresAndCancellationPassOut)
{
    config::MarketDataSettings settings;
    settings.scheme = "http";
    settings.hosts.fundNavApi = "127.0.0.1:1";
    const EastMoneyNavHistoryProvider unreachable(server_.transport(), config::MarketDataConfig(settings));
    EXPECT_THROW(unreachable.fetchRangeProven("000001", {}, {}), infrastructure::TransportError);

    std::stop_source stop;
    stop.request_stop();
    servePages({{"1", "p1-of-45.json"}});
    EXPECT_THROW(provider_.fetchRangeProven("000001", {}, {}, stop.get_token()), infrastructure::OperationCancelled);
}

} // namespace
} // namespace lkx::marketdata::provider
