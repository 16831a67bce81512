#include "marketdata/repository/TrendDataRepository.h"

#include "marketdata/error/MarketDataError.h"
#include "marketdata/infrastructure/OperationCancelled.h"
#include "marketdata/repository/tests/QuoteTestServer.h"

#include <gtest/gtest.h>

#include <latch>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace lkx::marketdata::repository {
namespace {

using error::MarketDataError;
using model::Instant;
using model::TrendData;
using model::TrendItem;
using model::TrendPeriod;
using testing::ManualClock;

constexpr std::int64_t kStart = 1'772'000'000'000;
constexpr std::int64_t kDayMs = 86'400'000;
// 2024-01-03 (a Wednesday) 07:00 UTC, 15:00 in Shanghai.
constexpr std::int64_t kWednesdayClose = 19'725LL * kDayMs + 7 * 3'600'000;

// A trend source that answers from a table per period, counts its calls and can hold them.
class ScriptedTrendSource final : public provider::TrendDataProviding {
  public:
    TrendData fetchTrend(const std::string& secid, TrendPeriod period, std::stop_token) override
    {
        std::function<void()> hold;
        {
            std::lock_guard lock(mutex_);
            ++calls_[period];
            hold = hold_;
        }
        if (hold)
            hold();
        std::lock_guard lock(mutex_);
        auto it = answers_.find(period);
        if (it == answers_.end())
            throw MarketDataError::ParseFailed(std::string("no ") +
                                               std::string(TrendDataRepository::storageValue(period)));
        return TrendData{secid, period, it->second};
    }

    void answer(TrendPeriod period, std::vector<TrendItem> items)
    {
        std::lock_guard lock(mutex_);
        answers_[period] = std::move(items);
    }
    void holdWith(std::function<void()> hold)
    {
        std::lock_guard lock(mutex_);
        hold_ = std::move(hold);
    }
    int calls(TrendPeriod period)
    {
        std::lock_guard lock(mutex_);
        return calls_[period];
    }

  private:
    std::mutex mutex_;
    std::map<TrendPeriod, std::vector<TrendItem>> answers_;
    std::map<TrendPeriod, int> calls_;
    std::function<void()> hold_;
};

TrendItem bar(std::optional<std::int64_t> ms, double close, std::optional<double> open = {},
              std::optional<double> high = {}, std::optional<double> low = {}, std::optional<double> volume = {})
{
    TrendItem item;
    if (ms)
        item.time = Instant::ofEpochMilli(*ms);
    item.close = close;
    item.open = open;
    item.high = high;
    item.low = low;
    item.volume = volume;
    return item;
}

class TrendDataRepositoryTest : public ::testing::Test {
  protected:
    ManualClock clock{kStart};
    std::shared_ptr<ScriptedTrendSource> source = std::make_shared<ScriptedTrendSource>();
    std::shared_ptr<cache::MarketDataCache> cache = std::make_shared<cache::MarketDataCache>(clock.fn());
    TrendDataRepository repository{source, cache};
};

TEST(TrendDataRepositoryNormalize, UserAndExchangeCodesBecomeSecids)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"600000", "1.600000"},
        {"000001", "0.000001"},
        {"sz300750", "0.300750"},
        {" sh600000 ", "1.600000"},
        {"00700.HK", "116.00700"},
        {"HK00700", "116.00700"},
        {"600519.SSE", "1.600519"},
        {"000001.sz", "0.000001"},
        {"300750.SZSE", "0.300750"},
        {"1.000300", "1.000300"},
        {"100.ndx", "100.NDX"},
        {"gb_$dji", "gb_$dji"},
        {"2.930050", "2.930050"},
        {"abc.Xy", "abc.Xy"},
        {"60000", "60000"},
        // Full-width forms typed through an input method.
        {"６０００００", "1.600000"},
        {"ｓｈ６００５１９", "1.600519"},
        {"\u3000００７００．ＨＫ ", "116.00700"},
        // Nothing that names a security.
        {"", ""},
        {" \t ", ""},
        {"SH", ""},
        {"hk", ""},
        {"1.", ""},
        {".SZ", ""},
    };
    for (const auto& [raw, secid] : cases)
        EXPECT_EQ(TrendDataRepository::normalizeSecid(raw), secid) << raw;
}

TEST_F(TrendDataRepositoryTest, ConcurrentRequestsForOneKeyShareOneFetch)
{
    source->answer(TrendPeriod::DAY_K, {bar(kWednesdayClose, 10.0)});
    std::latch arrived(1);
    std::latch release(1);
    source->holdWith([&] {
        arrived.count_down();
        release.wait();
    });
    TrendData first;
    std::thread leader([&] { first = repository.fetchTrend("600000", TrendPeriod::DAY_K); });
    arrived.wait();
    source->holdWith({});
    std::thread follower([&] { EXPECT_EQ(repository.fetchTrend("sh600000", TrendPeriod::DAY_K).items.size(), 1u); });
    // The follower either joins the flight or, after it, finds the cached answer.
    release.count_down();
    leader.join();
    follower.join();
    EXPECT_EQ(source->calls(TrendPeriod::DAY_K), 1);
    EXPECT_EQ(first.secid, "1.600000");
    EXPECT_EQ(repository.fetchesInFlight(), 0u);
}

TEST_F(TrendDataRepositoryTest, CachedSeriesAreUsedForTheirPeriodsAge)
{
    source->answer(TrendPeriod::INTRADAY, {bar(kStart, 10.0)});
    repository.fetchTrend(" sh600000 ", TrendPeriod::INTRADAY);
    EXPECT_TRUE(cache->contains("trend:intraday-1.600000"));
    clock.now->fetch_add(59'000);
    repository.fetchTrend("1.600000", TrendPeriod::INTRADAY);
    EXPECT_EQ(source->calls(TrendPeriod::INTRADAY), 1);
    clock.now->fetch_add(2'000); // 61 s after the fetch
    repository.fetchTrend("1.600000", TrendPeriod::INTRADAY);
    EXPECT_EQ(source->calls(TrendPeriod::INTRADAY), 2);
}

TEST_F(TrendDataRepositoryTest, FailuresAndEmptySeriesAreNotCached)
{
    EXPECT_THROW(repository.fetchTrend("600000", TrendPeriod::INTRADAY), MarketDataError::ParseFailed);
    source->answer(TrendPeriod::INTRADAY, {});
    try {
        repository.fetchTrend("600000", TrendPeriod::INTRADAY);
        FAIL() << "an empty series is a failure";
    } catch (const MarketDataError::ParseFailed& e) {
        EXPECT_EQ(e.context(), "走势数据为空: 1.600000 intraday");
    }
    EXPECT_EQ(source->calls(TrendPeriod::INTRADAY), 2);
    EXPECT_FALSE(cache->contains("trend:intraday-1.600000"));
}

TEST_F(TrendDataRepositoryTest, ABlankSecidAsksNoSource)
{
    for (const std::string blank : {"", "   ", "SH"}) {
        try {
            repository.fetchTrend(blank, TrendPeriod::DAY_K);
            FAIL() << blank;
        } catch (const MarketDataError::ParseFailed& e) {
            EXPECT_EQ(e.context(), "走势代码为空");
        }
    }
    EXPECT_EQ(source->calls(TrendPeriod::DAY_K), 0);
}

TEST_F(TrendDataRepositoryTest, WeekBarsAreBuiltFromDayBarsWhenTheSourceHasNone)
{
    // Ten trading days from Wednesday 2024-01-03 to Tuesday 2024-01-16, in a shuffled order.
    std::vector<TrendItem> days;
    for (int d : {0, 1, 2, 5, 6, 7, 8, 9, 12, 13})
        days.push_back(bar(kWednesdayClose + d * kDayMs, 10.0 + d, std::optional<double>(9.5 + d),
                           std::optional<double>(11.0 + d), std::optional<double>(9.0 + d), 100.0));
    days[0].open.reset(); // the first bar opens at the Wednesday's close
    days[3].high.reset(); // a day without a high contributes its close
    std::swap(days[1], days[8]);
    days.push_back(bar(std::nullopt, 99.0)); // undated: left out
    source->answer(TrendPeriod::DAY_K, days);

    const TrendData week = repository.fetchTrend("600000", TrendPeriod::WEEK_K);
    ASSERT_EQ(week.items.size(), 3u);
    EXPECT_EQ(week.period, TrendPeriod::WEEK_K);
    EXPECT_EQ(week.items[0].time, Instant::ofEpochMilli(kWednesdayClose + 2 * kDayMs));
    EXPECT_EQ(week.items[0].open, 10.0);
    EXPECT_EQ(week.items[0].close, 12.0);
    EXPECT_EQ(week.items[0].high, 13.0);
    EXPECT_EQ(week.items[0].low, 9.0);
    EXPECT_EQ(week.items[0].volume, 300.0);
    EXPECT_FALSE(week.items[0].average);
    EXPECT_EQ(week.items[1].high, 20.0);
    EXPECT_EQ(week.items[1].volume, 500.0);
    EXPECT_EQ(week.items[2].time, Instant::ofEpochMilli(kWednesdayClose + 13 * kDayMs));
    EXPECT_EQ(week.items[2].open, 21.5);
    // The day K line went through its own key and serves the next day K request.
    EXPECT_TRUE(cache->contains("trend:dayK-1.600000"));
    repository.fetchTrend("600000", TrendPeriod::DAY_K);
    EXPECT_EQ(source->calls(TrendPeriod::DAY_K), 1);
}

TEST_F(TrendDataRepositoryTest, AggregationFailuresRaiseTheRightFailure)
{
    // Month K: the day bars have no time, so the month failure is raised.
    source->answer(TrendPeriod::DAY_K, {bar(std::nullopt, 1.0)});
    try {
        repository.fetchTrend("600000", TrendPeriod::MONTH_K);
        FAIL();
    } catch (const MarketDataError::ParseFailed& e) {
        EXPECT_EQ(e.context(), "no monthK");
    }
    // Week K with no day K line either: the day failure is raised.
    TrendDataRepository bare{std::make_shared<ScriptedTrendSource>(), cache};
    try {
        bare.fetchTrend("000001", TrendPeriod::WEEK_K);
        FAIL();
    } catch (const MarketDataError::ParseFailed& e) {
        EXPECT_EQ(e.context(), "no dayK");
    }
}

TEST(TrendDataRepositoryAggregate, BarsGroupByTheShanghaiDate)
{
    // 2024-01-31 16:30 UTC is 2024-02-01 00:30 in Shanghai: a February bar.
    const std::int64_t lateJanuaryUtc = 19'753LL * kDayMs + 16 * 3'600'000 + 30 * 60'000;
    const auto bars = TrendDataRepository::aggregateDaily({bar(lateJanuaryUtc - kDayMs, 1.0), bar(lateJanuaryUtc, 2.0)},
                                                          TrendPeriod::MONTH_K);
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[1].close, 2.0);
    EXPECT_TRUE(TrendDataRepository::aggregateDaily({bar(lateJanuaryUtc, 2.0)}, TrendPeriod::DAY_K).empty());
    // A NaN high shows in the bar.
    const auto nanBars = TrendDataRepository::aggregateDaily(
        {bar(kWednesdayClose, 1.0, {}, std::nan("")), bar(kWednesdayClose + kDayMs, 2.0)}, TrendPeriod::WEEK_K);
    ASSERT_EQ(nanBars.size(), 1u);
    EXPECT_TRUE(std::isnan(*nanBars[0].high));
}

TEST_F(TrendDataRepositoryTest, ACancelledCallerGetsACancellation)
{
    source->answer(TrendPeriod::DAY_K, {bar(kWednesdayClose, 10.0)});
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(repository.fetchTrend("600000", TrendPeriod::DAY_K, stop.get_token()),
                 infrastructure::OperationCancelled);
    EXPECT_EQ(source->calls(TrendPeriod::DAY_K), 0);
}

} // namespace
} // namespace lkx::marketdata::repository
