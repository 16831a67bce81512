#include "marketdata/repository/FundNavHistoryRepository.h"

#include "core/common/DoubleText.h"
#include "marketdata/error/MarketDataError.h"
#include "marketdata/infrastructure/Diagnostics.h"
#include "marketdata/infrastructure/OperationCancelled.h"
#include "marketdata/provider/tests/FundSourceTestServer.h"
#include "marketdata/repository/tests/RepositoryTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <map>
#include <set>
#include <thread>

namespace lkx::marketdata::repository {
namespace {

using testing::eventually;
using testing::Gate;
using testing::providerFixture;

using namespace std::chrono_literals;
using model::LocalDate;
using model::NavAnchorStatus;
using model::NavHistoryRangeResult;
using model::NavHistorySource;
using model::NavPoint;
using provider::testing::CannedAnswer;
using provider::testing::FundSourceTestServer;
using provider::testing::SeenRequest;
using Day = std::optional<LocalDate>;

constexpr std::int64_t kDayMs = 86'400'000;
constexpr std::int64_t kHourMs = 3'600'000;
const std::string kLsjzPath = "/f10/lsjz";
const std::string kOverseasPath = "/overseasapi/OpenApiHander.ashx";
const std::string kHkCode = "968001";
const std::string kHkfcode = "1001";

LocalDate day(int y, int m, int d)
{
    return *LocalDate::of(y, m, d);
}

// 2024-09-30 10:00 in Shanghai.
const std::int64_t kStart = day(2024, 9, 30).epochDay() * kDayMs + 2 * kHourMs;

bool isWeekday(std::int64_t epochDay)
{
    return (epochDay + 3) % 7 < 5; // 1970-01-01 was a Thursday
}

// One NAV a day with a change, written as the services write numbers.
struct Nav {
    std::int64_t day = 0;
    double nav = 0.0;
    double change = 0.0;
};

std::vector<Nav> navs(LocalDate first, LocalDate last, bool weekdaysOnly = true)
{
    std::vector<Nav> out;
    int k = 0;
    for (std::int64_t d = first.epochDay(); d <= last.epochDay(); ++d) {
        if (weekdaysOnly && !isWeekday(d))
            continue;
        out.push_back({d, 1.0 + (k % 97) * 0.0125, ((k % 7) - 3) * 0.25});
        ++k;
    }
    return out;
}

std::vector<NavPoint> points(const std::vector<Nav>& all, Day from, Day to)
{
    std::vector<NavPoint> out;
    for (const Nav& n : all) {
        const auto d = LocalDate::ofEpochDay(n.day);
        if ((!from || *from <= d) && (!to || d <= *to))
            out.push_back({d, n.nav, n.change});
    }
    return out;
}

NavPoint pointOf(const Nav& n)
{
    return {LocalDate::ofEpochDay(n.day), n.nav, n.change};
}

std::string text(double v)
{
    return common::formatDouble(v);
}
std::string iso(std::int64_t epochDay)
{
    return LocalDate::ofEpochDay(epochDay).toString();
}
std::string param(const SeenRequest& r, const std::string& key)
{
    auto it = r.params.find(key);
    return it == r.params.end() ? std::string() : it->second;
}
Day dayParam(const SeenRequest& r, const std::string& key)
{
    return LocalDate::parse(param(r, key));
}

// Newest first, limited to [from, to] (open ends when absent).
std::vector<Nav> newestFirst(const std::vector<Nav>& all, Day from, Day to)
{
    std::vector<Nav> out;
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        const auto d = LocalDate::ofEpochDay(it->day);
        if ((!from || *from <= d) && (!to || d <= *to))
            out.push_back(*it);
    }
    return out;
}

// The fund services played on the loopback server from per-fund NAV lists: the paged listing, the
// detail script's trend, the overseas API (directory and NAV pages) and Danjuan's NAV history.
class FundNavHistoryRepositoryTest : public ::testing::Test {
  protected:
    using Override = std::function<std::optional<CannedAnswer>(const SeenRequest&)>;

    FundNavHistoryRepositoryTest()
    {
        infrastructure::setDiagnosticSink([](const std::string&) {});
        server_.serveWith(kLsjzPath, [this](const SeenRequest& r) { return lsjzPage(r); });
        server_.serveWith(kOverseasPath, [this](const SeenRequest& r) { return overseas(r); });
        build();
    }
    ~FundNavHistoryRepositoryTest() override
    {
        gate_.open();
        // Responders released by the gate read the fixture: let them finish first.
        server_.waitUntilIdle();
        infrastructure::setDiagnosticSink({});
    }

    void build()
    {
        memory_ = std::make_shared<cache::MarketDataCache>([this] { return now_.load(); });
        auto clock = [this] { return now_.load(); };
        auto sources = makeRepositorySources(server_.transport(), server_.config(), clock);
        auto hk = std::make_shared<HkFundCapabilityRepository>(sources.hkFundCapability, memory_, nullptr, clock);
        auto fundData = std::make_shared<FundDataRepository>(sources.fundData, memory_, nullptr, nullptr, clock);
        repository_ = std::make_unique<FundNavHistoryRepository>(sources.navHistory, fundData, memory_, hk, clock);
    }

    NavHistoryRangeResult fetch(const std::string& code, Day from, Day to, bool force = false)
    {
        return repository_->fetchNavHistory(code, from, to, force);
    }

    // ---- the paged listing --------------------------------------------------------------
    CannedAnswer lsjzPage(const SeenRequest& r)
    {
        std::vector<Nav> all;
        std::set<int> emptyPages;
        {
            std::lock_guard lock(mutex_);
            all = listing_[param(r, "fundCode")];
            emptyPages = emptyListingPages_;
        }
        if (param(r, "fundCode") == "000404")
            return {R"({"Data":null,"ErrCode":-999,"TotalCount":0})"};
        const auto rows = newestFirst(all, dayParam(r, "startDate"), dayParam(r, "endDate"));
        const int page = std::stoi(param(r, "pageIndex"));
        const int size = std::stoi(param(r, "pageSize"));
        std::string list;
        if (!emptyPages.count(page)) {
            for (std::size_t i = static_cast<std::size_t>((page - 1) * size);
                 i < rows.size() && i < static_cast<std::size_t>(page * size); ++i) {
                if (!list.empty())
                    list += ",";
                list += R"({"FSRQ":")" + iso(rows[i].day) + R"(","DWJZ":")" + text(rows[i].nav) +
                        R"(","LJJZ":"1.0","JZZZL":")" + text(rows[i].change) + R"("})";
            }
        }
        return {R"({"Data":{"LSJZList":[)" + list + R"(],"FundType":"002"},"ErrCode":0,"TotalCount":)" +
                std::to_string(rows.size()) + R"(,"PageSize":)" + std::to_string(size) + R"(,"PageIndex":)" +
                std::to_string(page) + "}"};
    }

    // ---- the detail script ---------------------------------------------------------------
    void serveTrend(const std::string& code, const std::vector<Nav>& all)
    {
        std::string trend;
        for (const Nav& n : all) {
            if (!trend.empty())
                trend += ",";
            trend += R"({"x":)" + std::to_string(n.day * kDayMs - 8 * kHourMs) + R"(,"y":)" + text(n.nav) +
                     R"(,"equityReturn":)" + text(n.change) + R"(,"unitMoney":""})";
        }
        server_.serve("/pingzhongdata/" + code + ".js", {"var fS_name = \"测试基金\";var fS_code = \"" + code +
                                                             "\";var Data_netWorthTrend = [" + trend + "];",
                                                         "application/javascript; charset=utf-8"});
    }

    // ---- the overseas API ---------------------------------------------------------------
    CannedAnswer overseas(const SeenRequest& r)
    {
        Override hook;
        {
            std::lock_guard lock(mutex_);
            hook = overseasHook_;
        }
        if (hook) {
            if (auto answer = hook(r))
                return *answer;
        }
        if (param(r, "m") == "MethodFundList") {
            const int index = std::stoi(param(r, "pageindex"));
            const std::string data =
                index <= 1
                    ? R"({"FCODE":"968001","HKFCODE":"1001","SHORTNAME":"测试互认基金","CURRENCY":"人民币","JZRQ":"2024-09-27","NAV":1.0,"NAVCHGRT":"0.1","ISBUY":"1"})"
                    : "";
            return {R"({"Code":1,"Message":"成功","TotalCount":1,"Data":[)" + data + "]}"};
        }
        std::vector<Nav> all;
        {
            std::lock_guard lock(mutex_);
            all = hkNavs_;
        }
        const auto rows = newestFirst(all, dayParam(r, "date1"), dayParam(r, "date2"));
        const int index = std::stoi(param(r, "pageindex"));
        const int size = std::stoi(param(r, "pagesize"));
        return {R"({"Code":1,"Message":"","TotalCount":)" + std::to_string(rows.size()) + R"(,"Data":[)" +
                overseasRows(rows, static_cast<std::size_t>(index) * size, static_cast<std::size_t>(size)) + "]}"};
    }
    static std::string overseasRows(const std::vector<Nav>& rows, std::size_t start, std::size_t count)
    {
        std::string out;
        for (std::size_t i = start; i < rows.size() && i < start + count; ++i) {
            if (!out.empty())
                out += ",";
            out += R"({"FCODE":"968001","PDATE":")" + iso(rows[i].day) + R"(","NAV":)" + text(rows[i].nav) +
                   R"(,"NAVCHGRT":")" + text(rows[i].change) + R"("})";
        }
        return out;
    }
    void setOverseasHook(Override hook)
    {
        std::lock_guard lock(mutex_);
        overseasHook_ = std::move(hook);
    }
    void failOverseasNav()
    {
        setOverseasHook([](const SeenRequest& r) -> std::optional<CannedAnswer> {
            if (param(r, "m") == "MethodJZ")
                return CannedAnswer{R"({"Code":0,"Message":"系统繁忙"})"};
            return std::nullopt;
        });
    }

    // ---- Danjuan -----------------------------------------------------------------------
    void serveDanjuan(const std::vector<Nav>& all, bool withPageTotal = true)
    {
        server_.serveWith("/djapi/fund/nav/history/" + kHkCode, [all, withPageTotal](const SeenRequest& r) {
            const auto rows = newestFirst(all, std::nullopt, std::nullopt);
            const std::size_t page = std::stoul(param(r, "page"));
            const std::size_t size = std::stoul(param(r, "size"));
            std::string items;
            for (std::size_t i = (page - 1) * size; i < rows.size() && i < page * size; ++i) {
                if (!items.empty())
                    items += ",";
                items += R"({"date":")" + iso(rows[i].day) + R"(","nav":")" + text(rows[i].nav) +
                         R"(","percentage":")" + text(rows[i].change) + R"("})";
            }
            const std::size_t pages = std::max<std::size_t>(1, (rows.size() + size - 1) / size);
            std::string totals = R"("total_items":)" + std::to_string(rows.size());
            if (withPageTotal)
                totals += R"(,"total_pages":)" + std::to_string(pages);
            return CannedAnswer{R"({"result_code":0,"data":{"items":[)" + items + "]," + totals +
                                R"(,"current_page":)" + std::to_string(page) + "}}"};
        });
    }

    std::size_t requestsTo(const std::string& path, const std::string& method = {}) const
    {
        std::size_t n = 0;
        for (const auto& r : server_.requests())
            n += r.path == path && (method.empty() || param(r, "m") == method);
        return n;
    }
    std::vector<SeenRequest> requestsOf(const std::string& path, const std::string& method = {}) const
    {
        std::vector<SeenRequest> out;
        for (const auto& r : server_.requests())
            if (r.path == path && (method.empty() || param(r, "m") == method))
                out.push_back(r);
        return out;
    }
    std::size_t danjuanNavRequests() const { return requestsTo("/djapi/fund/nav/history/" + kHkCode); }

    void setListing(const std::string& code, std::vector<Nav> all)
    {
        std::lock_guard lock(mutex_);
        listing_[code] = std::move(all);
    }
    void setHkNavs(std::vector<Nav> all)
    {
        std::lock_guard lock(mutex_);
        hkNavs_ = std::move(all);
    }

    NavHistoryRangeResult expected(const std::string& code, Day from, Day to, std::vector<NavPoint> pts,
                                   NavHistorySource source, NavAnchorStatus status,
                                   std::optional<NavPoint> anchor = std::nullopt, bool proven = true) const
    {
        NavHistoryRangeResult r;
        r.code = code;
        r.requestedFrom = from;
        r.requestedTo = to;
        if (!pts.empty()) {
            r.completeFrom = pts.front().date;
            r.completeThrough = pts.back().date;
        }
        r.points = std::move(pts);
        r.isAuthoritativeComplete = proven;
        r.source = source;
        r.fetchedAtMs = now_.load();
        r.anchorPoint = anchor;
        r.anchorStatus = status;
        return r;
    }

    Gate gate_;
    FundSourceTestServer server_;
    std::atomic<std::int64_t> now_{kStart};
    std::shared_ptr<cache::MarketDataCache> memory_;
    std::unique_ptr<FundNavHistoryRepository> repository_;
    std::mutex mutex_;
    std::map<std::string, std::vector<Nav>> listing_;
    std::set<int> emptyListingPages_;
    std::vector<Nav> hkNavs_;
    Override overseasHook_;
};

const std::vector<Nav> kHistory = navs(day(2024, 1, 2), day(2024, 9, 27));

// ---- ordinary route: the paged listing ---------------------------------------------------

TEST_F(FundNavHistoryRepositoryTest, OpenRangeUsesMinAndMaxKeysAndNeedsNoAnchor)
{
    setListing("000001", kHistory);
    const auto result = fetch("000001", std::nullopt, std::nullopt);
    EXPECT_EQ(result, expected("000001", std::nullopt, std::nullopt, points(kHistory, std::nullopt, std::nullopt),
                               NavHistorySource::LSJZ_PAGINATED, NavAnchorStatus::NOT_REQUIRED));
    const std::size_t walked = requestsTo(kLsjzPath);
    EXPECT_EQ(walked, (kHistory.size() + 19) / 20);
    EXPECT_EQ(memory_->peek<NavHistoryRangeResult>("navhist-range:000001-min-max"), result);

    // Open-ended ranges are cached for 900 s.
    now_ += 900'000;
    EXPECT_EQ(fetch("000001", std::nullopt, std::nullopt), result);
    EXPECT_EQ(requestsTo(kLsjzPath), walked);
    now_ += 1'000;
    EXPECT_EQ(fetch("000001", std::nullopt, std::nullopt).fetchedAtMs, now_.load());
    EXPECT_EQ(requestsTo(kLsjzPath), 2 * walked);
}

TEST_F(FundNavHistoryRepositoryTest, AnchorComesFromTheNinetyDaysBeforeTheRange)
{
    setListing("000001", kHistory);
    const Day from = day(2024, 6, 3), to = day(2024, 6, 28);
    const NavPoint friday = points(kHistory, day(2024, 5, 31), day(2024, 5, 31)).at(0);
    const auto result = fetch("000001", from, to);
    EXPECT_EQ(result, expected("000001", from, to, points(kHistory, from, to), NavHistorySource::LSJZ_PAGINATED,
                               NavAnchorStatus::PRESENT, friday));
    const auto anchorRequest = requestsOf(kLsjzPath).back();
    EXPECT_EQ(param(anchorRequest, "startDate"), "2024-03-05");
    EXPECT_EQ(param(anchorRequest, "endDate"), "2024-06-02");
    EXPECT_TRUE(memory_->contains("navhist-range:000001-2024-06-03-2024-06-28"));
}

TEST_F(FundNavHistoryRepositoryTest, AnchorNotFoundInItsWindowIsReportedIncomplete)
{
    // A fund whose first NAV is the first day of the range: the window proves nothing older.
    const auto young = navs(day(2024, 6, 3), day(2024, 9, 27));
    setListing("000002", young);
    const Day from = day(2024, 6, 3);
    EXPECT_EQ(fetch("000002", from, std::nullopt),
              expected("000002", from, std::nullopt, points(young, from, std::nullopt),
                       NavHistorySource::LSJZ_PAGINATED, NavAnchorStatus::INCOMPLETE));
}

TEST_F(FundNavHistoryRepositoryTest, ListingThatRanOutIsAnsweredButNeverCached)
{
    setListing("000001", kHistory);
    {
        std::lock_guard lock(mutex_);
        emptyListingPages_ = {2};
    }
    const auto result = fetch("000001", std::nullopt, std::nullopt);
    EXPECT_FALSE(result.isAuthoritativeComplete);
    // Only the newest page arrived.
    EXPECT_EQ(result.points, points(std::vector<Nav>(kHistory.end() - 20, kHistory.end()), std::nullopt, std::nullopt));
    EXPECT_FALSE(memory_->contains("navhist-range:000001-min-max"));
    const std::size_t asked = requestsTo(kLsjzPath);
    fetch("000001", std::nullopt, std::nullopt);
    EXPECT_EQ(requestsTo(kLsjzPath), 2 * asked);
}

TEST_F(FundNavHistoryRepositoryTest, UnprovenCachedEntryIsNeverAnswered)
{
    setListing("000001", kHistory);
    NavHistoryRangeResult planted;
    planted.code = "000001";
    memory_->set("navhist-range:000001-min-max", planted);
    EXPECT_TRUE(fetch("000001", std::nullopt, std::nullopt).isAuthoritativeComplete);
    EXPECT_GT(requestsTo(kLsjzPath), 0u);
}

TEST_F(FundNavHistoryRepositoryTest, ListingFailureReachesTheCallerAndCachesNothing)
{
    try {
        fetch("000404", std::nullopt, std::nullopt);
        FAIL() << "expected a parse failure";
    } catch (const error::MarketDataError::ParseFailed& e) {
        EXPECT_EQ(e.context(), "lsjz 无数据：000404");
    }
    EXPECT_FALSE(memory_->contains("navhist-range:000404-min-max"));
}

TEST_F(FundNavHistoryRepositoryTest, ForceRefreshDoesNotReachTheOrdinaryRoute)
{
    setListing("000001", kHistory);
    const auto first = fetch("000001", std::nullopt, std::nullopt);
    const std::size_t asked = requestsTo(kLsjzPath);
    now_ += 10'000;
    EXPECT_EQ(fetch("000001", std::nullopt, std::nullopt, true), first);
    EXPECT_EQ(requestsTo(kLsjzPath), asked);
}

TEST(FundNavHistoryCacheAge, DependsOnHowLongAgoTheRangeEnds)
{
    const std::int64_t today = day(2024, 9, 30).epochDay();
    struct Case {
        Day to;
        std::int64_t seconds;
    };
    for (const Case& c :
         {Case{std::nullopt, 900}, Case{day(2024, 9, 30), 900}, Case{day(2024, 9, 23), 900},
          Case{day(2024, 9, 22), 2'592'000}, Case{day(2023, 1, 1), 2'592'000}, Case{day(2024, 12, 31), 900}})
        EXPECT_EQ(FundNavHistoryRepository::cacheTTL(c.to, today), c.seconds) << (c.to ? c.to->toString() : "max");
}

TEST_F(FundNavHistoryRepositoryTest, TodayIsTheShanghaiDayWhateverTheMachineZone)
{
    // 2024-09-30 17:00 UTC is already 2024-10-01 in Shanghai, so a range ending on 09-23 ended
    // more than seven days ago there (but not by the UTC or US calendars).
    now_ = day(2024, 9, 30).epochDay() * kDayMs + 17 * kHourMs;
    setListing("000001", kHistory);
    fetch("000001", std::nullopt, day(2024, 9, 23));
    fetch("000001", std::nullopt, day(2024, 9, 24));
    const std::size_t asked = requestsTo(kLsjzPath);
    now_ += 901'000;
    fetch("000001", std::nullopt, day(2024, 9, 23));
    EXPECT_EQ(requestsTo(kLsjzPath), asked);
    fetch("000001", std::nullopt, day(2024, 9, 24));
    EXPECT_GT(requestsTo(kLsjzPath), asked);
}

TEST_F(FundNavHistoryRepositoryTest, CachedRangesAreBoundedAndTheLeastRecentlyReadGoesFirst)
{
    setListing("000009", navs(day(2024, 1, 2), day(2024, 1, 4)));
    auto key = [](int i) {
        return "navhist-range:000009-min-" + LocalDate::ofEpochDay(day(2024, 1, 4).epochDay() + i).toString();
    };
    auto fetchRange = [&](int i) {
        fetch("000009", std::nullopt, LocalDate::ofEpochDay(day(2024, 1, 4).epochDay() + i));
    };
    const int cap = static_cast<int>(FundNavHistoryRepository::kMaxCachedRanges);
    for (int i = 0; i < cap; ++i)
        fetchRange(i);
    for (int i = 0; i < cap; ++i)
        ASSERT_TRUE(memory_->contains(key(i))) << i;

    // Reading the oldest range makes it the most recent; the next store evicts the second oldest.
    const std::size_t asked = requestsTo(kLsjzPath);
    fetchRange(0);
    EXPECT_EQ(requestsTo(kLsjzPath), asked);
    fetchRange(cap);
    EXPECT_TRUE(memory_->contains(key(0)));
    EXPECT_FALSE(memory_->contains(key(1)));
    EXPECT_TRUE(memory_->contains(key(cap)));
    int held = 0;
    for (int i = 0; i <= cap; ++i)
        held += memory_->contains(key(i));
    EXPECT_EQ(held, cap);

    // An evicted range is simply fetched again.
    fetchRange(1);
    EXPECT_TRUE(memory_->contains(key(1)));
    EXPECT_FALSE(memory_->contains(key(2)));
}

TEST_F(FundNavHistoryRepositoryTest, CancelledFetchThrowsAndCachesNothing)
{
    setListing("000001", kHistory);
    server_.serveWith(kLsjzPath, [this](const SeenRequest& r) {
        gate_.pass();
        return lsjzPage(r);
    });
    std::stop_source stop;
    auto call = std::async(std::launch::async, [&] {
        return repository_->fetchNavHistory("000001", std::nullopt, std::nullopt, false, stop.get_token());
    });
    ASSERT_TRUE(eventually([&] { return requestsTo(kLsjzPath) == 1; }));
    stop.request_stop();
    EXPECT_THROW(call.get(), infrastructure::OperationCancelled);
    gate_.open();
    EXPECT_FALSE(memory_->contains("navhist-range:000001-min-max"));

    std::stop_source early;
    early.request_stop();
    EXPECT_THROW(repository_->fetchNavHistory("000001", std::nullopt, std::nullopt, false, early.get_token()),
                 infrastructure::OperationCancelled);
    EXPECT_EQ(requestsTo(kLsjzPath), 1u);
}

// ---- ordinary route: the fund detail's full trend -----------------------------------------

TEST_F(FundNavHistoryRepositoryTest, FullTrendAnswersWithItsAnchorAndProof)
{
    serveTrend("000001", kHistory);
    const Day from = day(2024, 6, 3), to = day(2024, 6, 28);
    const NavPoint friday = points(kHistory, day(2024, 5, 31), day(2024, 5, 31)).at(0);
    EXPECT_EQ(fetch("000001", from, to),
              expected("000001", from, to, points(kHistory, from, to), NavHistorySource::TREND_FULL_HISTORY,
                       NavAnchorStatus::PRESENT, friday));
    EXPECT_EQ(requestsTo(kLsjzPath), 0u);
    EXPECT_TRUE(memory_->contains("navhist-range:000001-2024-06-03-2024-06-28"));

    // Before the fund's first NAV the trend proves there is no anchor.
    const Day early = day(2023, 12, 1);
    EXPECT_EQ(fetch("000001", early, to),
              expected("000001", early, to, points(kHistory, early, to), NavHistorySource::TREND_FULL_HISTORY,
                       NavAnchorStatus::PROVEN_ABSENT));
    EXPECT_EQ(fetch("000001", std::nullopt, day(2024, 9, 27)).anchorStatus, NavAnchorStatus::NOT_REQUIRED);
    EXPECT_EQ(requestsTo(kLsjzPath), 0u);
}

TEST_F(FundNavHistoryRepositoryTest, TrendEndingBeforeTheRangeEndGivesWayToTheListing)
{
    serveTrend("000001", navs(day(2024, 1, 2), day(2024, 9, 26)));
    setListing("000001", kHistory);
    const Day to = day(2024, 9, 27);
    const auto result = fetch("000001", std::nullopt, to);
    EXPECT_EQ(result.source, NavHistorySource::LSJZ_PAGINATED);
    EXPECT_EQ(result.points, points(kHistory, std::nullopt, to));
    EXPECT_TRUE(result.isAuthoritativeComplete);
}

// ---- Hong Kong route -----------------------------------------------------------------------

// Fund 968001 is in the overseas directory under 1001; 968009 is not (an ordinary fund).
using FundNavHistoryHkTest = FundNavHistoryRepositoryTest;

TEST_F(FundNavHistoryHkTest, UnverifiedCandidateIsRefused)
{
    setOverseasHook([](const SeenRequest&) -> std::optional<CannedAnswer> {
        return CannedAnswer{"<html>503</html>", "text/html", 503};
    });
    try {
        fetch(kHkCode, std::nullopt, std::nullopt);
        FAIL() << "expected a refusal";
    } catch (const error::MarketDataError::HkFund& e) {
        EXPECT_EQ(e.code(), "HK_FUND_IDENTITY_UNVERIFIED");
        EXPECT_STREQ(e.what(), "HK_FUND_IDENTITY_UNVERIFIED：互认基金历史净值要求有效期内产品身份验证");
    }
    EXPECT_EQ(requestsTo(kLsjzPath), 0u);
    EXPECT_EQ(requestsTo(kOverseasPath, "MethodJZ"), 0u);
}

TEST_F(FundNavHistoryHkTest, CandidateVerifiedAsOrdinaryTakesTheOrdinaryRoute)
{
    setListing("968009", kHistory);
    const auto result = fetch("968009", std::nullopt, std::nullopt);
    EXPECT_EQ(result.source, NavHistorySource::LSJZ_PAGINATED);
    EXPECT_TRUE(memory_->contains("navhist-range:968009-min-max"));
}

TEST_F(FundNavHistoryHkTest, OverseasPagesProveTheRangeByTheirCount)
{
    const auto all = navs(day(2017, 7, 21), day(2024, 9, 27), false);
    ASSERT_EQ(all.size(), 2626u);
    setHkNavs(all);
    const Day from = day(2017, 9, 1);
    const auto inRange = points(all, from, std::nullopt);
    ASSERT_EQ(inRange.size(), 2584u);
    const auto result = fetch(kHkCode, from, std::nullopt);
    EXPECT_EQ(result, expected(kHkCode, from, std::nullopt, inRange, NavHistorySource::HK_EAST_MONEY_OVERSEAS,
                               NavAnchorStatus::PRESENT, points(all, day(2017, 8, 31), day(2017, 8, 31)).at(0)));
    const auto pages = requestsOf(kOverseasPath, "MethodJZ");
    ASSERT_EQ(pages.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(param(pages[i], "pageindex"), std::to_string(i));
        EXPECT_EQ(param(pages[i], "pagesize"), "1000");
        EXPECT_EQ(param(pages[i], "hkfcode"), kHkfcode);
        EXPECT_EQ(param(pages[i], "date1"), "2017-09-01");
        EXPECT_EQ(param(pages[i], "date2"), "");
    }
    EXPECT_EQ(param(pages[3], "pagesize"), "1");
    EXPECT_EQ(param(pages[3], "date1"), "");
    EXPECT_EQ(param(pages[3], "date2"), "2017-08-31");
    EXPECT_EQ(memory_->peek<NavHistoryRangeResult>("navhist-hk:968001-2017-09-01-max"), result);

    // Cached: no request; forced: asked again and stored again.
    EXPECT_EQ(fetch(kHkCode, from, std::nullopt), result);
    EXPECT_EQ(requestsTo(kOverseasPath, "MethodJZ"), 4u);
    now_ += 5'000;
    EXPECT_EQ(fetch(kHkCode, from, std::nullopt, true).fetchedAtMs, now_.load());
    EXPECT_EQ(requestsTo(kOverseasPath, "MethodJZ"), 8u);
    EXPECT_EQ(memory_->peek<NavHistoryRangeResult>("navhist-hk:968001-2017-09-01-max")->fetchedAtMs, now_.load());
    EXPECT_EQ(danjuanNavRequests(), 0u);
}

TEST_F(FundNavHistoryHkTest, OverseasAnchorPageDecidesTheAnchor)
{
    setHkNavs(navs(day(2024, 1, 2), day(2024, 9, 27)));
    serveDanjuan(navs(day(2024, 1, 2), day(2024, 9, 27)));
    const Day from = day(2024, 9, 2);
    struct Case {
        int totalCount;
        std::optional<NavHistorySource> source;
        NavAnchorStatus status;
    };
    for (const Case& c : {Case{0, NavHistorySource::HK_EAST_MONEY_OVERSEAS, NavAnchorStatus::PROVEN_ABSENT},
                          Case{3, NavHistorySource::HK_DANJUAN, NavAnchorStatus::PRESENT}}) {
        build();
        setOverseasHook([c](const SeenRequest& r) -> std::optional<CannedAnswer> {
            if (param(r, "m") == "MethodJZ" && param(r, "pagesize") == "1")
                return CannedAnswer{R"({"Code":1,"Message":"","TotalCount":)" + std::to_string(c.totalCount) +
                                    R"(,"Data":[]})"};
            return std::nullopt;
        });
        const auto result = fetch(kHkCode, from, std::nullopt);
        EXPECT_EQ(result.source, c.source) << c.totalCount;
        EXPECT_EQ(result.anchorStatus, c.status) << c.totalCount;
        EXPECT_TRUE(result.isAuthoritativeComplete);
    }
}

TEST_F(FundNavHistoryHkTest, OverseasPageWithoutRowsBeforeTheCountHandsOverToDanjuan)
{
    const auto all = navs(day(2017, 7, 21), day(2024, 9, 27), false);
    setHkNavs(all);
    serveDanjuan(all);
    setOverseasHook([](const SeenRequest& r) -> std::optional<CannedAnswer> {
        if (param(r, "m") == "MethodJZ" && param(r, "pageindex") == "1")
            return CannedAnswer{R"({"Code":1,"Message":"","TotalCount":2626,"Data":[]})"};
        return std::nullopt;
    });
    const auto result = fetch(kHkCode, std::nullopt, std::nullopt);
    EXPECT_EQ(result, expected(kHkCode, std::nullopt, std::nullopt, points(all, std::nullopt, std::nullopt),
                               NavHistorySource::HK_DANJUAN, NavAnchorStatus::NOT_REQUIRED));
    EXPECT_EQ(requestsTo(kOverseasPath, "MethodJZ"), 2u);
    EXPECT_EQ(danjuanNavRequests(), 3u);
}

TEST_F(FundNavHistoryHkTest, OverseasListingLongerThan51PagesProvesNothing)
{
    setHkNavs(navs(day(2024, 1, 2), day(2024, 9, 27)));
    serveDanjuan(navs(day(2024, 1, 2), day(2024, 9, 27)));
    setOverseasHook([](const SeenRequest& r) -> std::optional<CannedAnswer> {
        if (param(r, "m") != "MethodJZ")
            return std::nullopt;
        // One row a page of a listing that claims 100 rows.
        return CannedAnswer{R"({"Code":1,"Message":"","TotalCount":100,"Data":[{"FCODE":"968001","PDATE":")" +
                            iso(day(2024, 1, 2).epochDay() + std::stoi(param(r, "pageindex"))) +
                            R"(","NAV":1.5,"NAVCHGRT":"0.1"}]})"};
    });
    EXPECT_EQ(fetch(kHkCode, std::nullopt, std::nullopt).source, NavHistorySource::HK_DANJUAN);
    EXPECT_EQ(requestsTo(kOverseasPath, "MethodJZ"), 51u);
}

TEST_F(FundNavHistoryHkTest, DanjuanScanStopsAtTheFirstRowBeforeTheRange)
{
    const auto all = navs(day(2022, 1, 3), day(2024, 9, 27));
    failOverseasNav();
    serveDanjuan(all);
    const Day from = day(2024, 3, 1), to = day(2024, 6, 28);
    const auto result = fetch(kHkCode, from, to);
    EXPECT_EQ(result, expected(kHkCode, from, to, points(all, from, to), NavHistorySource::HK_DANJUAN,
                               NavAnchorStatus::PRESENT, points(all, day(2024, 2, 29), day(2024, 2, 29)).at(0)));
    EXPECT_EQ(danjuanNavRequests(), 1u);

    // A range without NAVs after the last one: no points, the newest NAV as anchor, proven.
    const Day later = day(2024, 10, 5);
    EXPECT_EQ(fetch(kHkCode, later, day(2024, 10, 6)),
              expected(kHkCode, later, day(2024, 10, 6), {}, NavHistorySource::HK_DANJUAN, NavAnchorStatus::PRESENT,
                       pointOf(all.back())));
}

// Danjuan announcing 2^31-1 pages once kept the scan going for ever, and the same page served
// again and again passed for a whole history of repeated days. Either way it now proves nothing.
TEST_F(FundNavHistoryHkTest, DanjuanScanIsBoundedAndStopsAtRepeatedDays)
{
    failOverseasNav();
    const auto unproven = [&](Day from) {
        auto empty = expected(kHkCode, from, std::nullopt, {}, NavHistorySource::HK_DANJUAN,
                              from ? NavAnchorStatus::INCOMPLETE : NavAnchorStatus::NOT_REQUIRED, std::nullopt, false);
        empty.source.reset();
        return empty;
    };
    const std::string path = "/djapi/fund/nav/history/" + kHkCode;

    // One fresh day a page, newest first, of a listing that never ends.
    server_.serveWith(path, [](const SeenRequest& r) {
        const std::int64_t page = std::stoll(param(r, "page"));
        return CannedAnswer{
            R"({"result_code":0,"data":{"items":[{"date":")" + iso(day(2024, 9, 27).epochDay() - page) +
            R"(","nav":"1.5","percentage":"0.1"}],"total_items":2147483647,"total_pages":2147483647}})"};
    });
    EXPECT_EQ(fetch(kHkCode, std::nullopt, std::nullopt), unproven(std::nullopt));
    // 1990-01-01 to tomorrow (2024-10-01) is 12,693 days: 13 pages of 1000, and one for the anchor.
    EXPECT_EQ(danjuanNavRequests(), 14u);

    // From 2024-09-02 the range holds 30 days: one page, and one for the anchor.
    build();
    const Day from = day(2024, 9, 2);
    EXPECT_EQ(fetch(kHkCode, from, std::nullopt), unproven(from));
    EXPECT_EQ(danjuanNavRequests(), 14u + 2u);

    // The same page over and over: the second brings no new day.
    build();
    server_.serveWith(path, [](const SeenRequest&) {
        return CannedAnswer{
            R"({"result_code":0,"data":{"items":[{"date":"2024-09-27","nav":"1.5","percentage":"0.1"},)"
            R"({"date":"2024-09-26","nav":"1.4","percentage":"0.1"}],"total_items":10,"total_pages":5}})"};
    });
    EXPECT_EQ(fetch(kHkCode, std::nullopt, std::nullopt), unproven(std::nullopt));
    EXPECT_FALSE(memory_->contains("navhist-hk:968001-min-max"));
    EXPECT_EQ(danjuanNavRequests(), 16u + 2u);
}

TEST_F(FundNavHistoryHkTest, NeitherSourceAnsweringGivesAnUncachedIncompleteResult)
{
    failOverseasNav();
    serveDanjuan(navs(day(2024, 1, 2), day(2024, 9, 27)), false);
    const Day from = day(2024, 6, 3);
    auto empty = expected(kHkCode, from, std::nullopt, {}, NavHistorySource::HK_DANJUAN, NavAnchorStatus::INCOMPLETE,
                          std::nullopt, false);
    empty.source.reset();
    EXPECT_EQ(fetch(kHkCode, from, std::nullopt), empty);
    EXPECT_FALSE(memory_->contains("navhist-hk:968001-2024-06-03-max"));
    EXPECT_EQ(danjuanNavRequests(), 1u);
    fetch(kHkCode, from, std::nullopt);
    EXPECT_EQ(danjuanNavRequests(), 2u);
    EXPECT_EQ(fetch(kHkCode, std::nullopt, std::nullopt).anchorStatus, NavAnchorStatus::NOT_REQUIRED);
}

TEST_F(FundNavHistoryHkTest, CancellationIsNeitherAFallbackNorAnIncompleteResult)
{
    setHkNavs(navs(day(2024, 1, 2), day(2024, 9, 27)));
    serveDanjuan(navs(day(2024, 1, 2), day(2024, 9, 27)));
    setOverseasHook([this](const SeenRequest& r) -> std::optional<CannedAnswer> {
        if (param(r, "m") == "MethodJZ")
            gate_.pass();
        return std::nullopt;
    });
    // The capability probe runs first, unhindered.
    ASSERT_EQ(fetch("968009", std::nullopt, std::nullopt).code, "968009");

    std::stop_source stop;
    auto call = std::async(std::launch::async, [&] {
        return repository_->fetchNavHistory(kHkCode, std::nullopt, std::nullopt, false, stop.get_token());
    });
    ASSERT_TRUE(eventually([&] { return requestsTo(kOverseasPath, "MethodJZ") == 1; }));
    stop.request_stop();
    EXPECT_THROW(call.get(), infrastructure::OperationCancelled);
    gate_.open();
    EXPECT_EQ(danjuanNavRequests(), 0u);
    EXPECT_FALSE(memory_->contains("navhist-hk:968001-min-max"));
}

} // namespace
} // namespace lkx::marketdata::repository
