// The daily-history stack under a portfolio's load:
// - fifty parallel range requests (two of them duplicates) through the coordinator over a fetch
//   that takes 500 ms: wall time and fetch count;
// - a backfill of 50 securities x 20 yearly ranges whose Eastmoney hosts fail, so Tencent and
//   Sina's raw window (its latest 1023 bars) answer: requests of a first and of a repeated pass;
// - a year of daily moving-window backfills onto disk: range files left per security.
#include "core/common/DoubleText.h"
#include "marketdata/cache/MarketDataCache.h"
#include "marketdata/infrastructure/FileStore.h"
#include "marketdata/infrastructure/HttpTransport.h"
#include "marketdata/model/Temporal.h"
#include "marketdata/repository/dailyhistory/StockDailyHistoryCoordinator.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace lkx::marketdata;
using model::LocalDate;
using model::StockDailyHistoryRangeResult;
using repository::dailyhistory::DailyRangeFetching;
using repository::dailyhistory::HttpDailyKlineSources;
using repository::dailyhistory::StockDailyHistoryCoordinator;
using repository::dailyhistory::StockDailyHistoryDiskCache;
using repository::dailyhistory::StockDailyHistoryRepository;

constexpr std::int64_t kDayMs = 86'400'000;
const std::int64_t kToday = LocalDate::of(2024, 9, 30)->epochDay();

bool isWeekday(std::int64_t day)
{
    const auto weekday = ((day + 4) % 7 + 7) % 7; // 0 = Sunday
    return weekday != 0 && weekday != 6;
}

// A final, authoritative range whose fetch takes `latency`.
class SlowFetcher final : public DailyRangeFetching {
  public:
    explicit SlowFetcher(std::chrono::milliseconds latency) : latency_(latency) {}
    StockDailyHistoryRangeResult fetchRange(const std::string&, std::int64_t from, std::int64_t to, bool,
                                            std::stop_token) override
    {
        ++fetches;
        std::this_thread::sleep_for(latency_);
        StockDailyHistoryRangeResult r;
        r.requestedFrom = from;
        r.requestedTo = to;
        r.points = {{to, 10.0}};
        r.completeFrom = r.completeThrough = r.lastPricedEpochDay = to;
        r.marketDays = {to};
        r.isAuthoritativeComplete = true;
        r.source = "eastmoney";
        r.priceSeriesFingerprint = model::computeStockPriceSeriesFingerprint(r.points, "qfq", r.source, std::nullopt);
        return r;
    }
    std::atomic<int> fetches = 0;

  private:
    std::chrono::milliseconds latency_;
};

void BM_FiftyParallelRangesThroughTheCoordinator(benchmark::State& state)
{
    for (auto _ : state) {
        auto fetcher = std::make_shared<SlowFetcher>(std::chrono::milliseconds(500));
        StockDailyHistoryCoordinator coordinator(fetcher, std::make_shared<cache::MarketDataCache>(),
                                                 [] { return kToday * kDayMs; });
        std::vector<std::thread> threads;
        for (int i = 0; i < 50; ++i)
            threads.emplace_back([&, i] { coordinator.fetchRange("1.600000", 19'000 + i % 48, 19'500, false); });
        for (auto& t : threads)
            t.join();
        state.counters["fetches"] = fetcher->fetches.load();
    }
}
BENCHMARK(BM_FiftyParallelRangesThroughTheCoordinator)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// The daily services in memory: both Eastmoney hosts fail for securities (the index answers),
// Tencent pages and Sina's raw bars answer from weekday closes. Every request is counted.
class ScriptedDailyTransport final : public infrastructure::HttpTransport {
  public:
    std::string getText(const std::string& url, const infrastructure::HttpHeaders&, std::stop_token) override
    {
        ++requests;
        if (url.find("/api/qt/stock/kline/get") != std::string::npos) {
            if (url.find("secid=1.000001") == std::string::npos)
                return "<html>502</html>";
            return eastMoneyIndex(param(url, "beg="), param(url, "end="));
        }
        if (url.find("/appstock/app/fqkline/get") != std::string::npos)
            return tencent(param(url, "param="));
        return sina();
    }
    infrastructure::Bytes getBytes(const std::string&, const infrastructure::HttpHeaders&, std::stop_token) override
    {
        return {};
    }
    void close() override {}

    std::atomic<long> requests = 0;

  private:
    static std::string param(const std::string& url, const std::string& key)
    {
        const auto at = url.find(key) + key.size();
        return url.substr(at, url.find('&', at) - at);
    }
    static std::int64_t compactDay(const std::string& digits)
    {
        return LocalDate::of(std::stoi(digits.substr(0, 4)), std::stoi(digits.substr(4, 2)),
                             std::stoi(digits.substr(6, 2)))
            ->epochDay();
    }
    static double close(std::int64_t day) { return 10.0 + static_cast<double>(day % 50) * 0.01; }

    static std::string eastMoneyIndex(const std::string& beg, const std::string& end)
    {
        std::string body = R"({"data":{"klines":[)";
        bool first = true;
        for (std::int64_t d = compactDay(beg); d <= std::min(compactDay(end), kToday); ++d) {
            if (!isWeekday(d))
                continue;
            body += std::string(first ? "\"" : ",\"") + LocalDate::ofEpochDay(d).toString() + ",3000.0\"";
            first = false;
        }
        return body + "]}}";
    }
    static std::string tencent(const std::string& param)
    {
        // symbol,day,first,last,640,qfq
        const auto afterDay = param.find(",day,") + 5;
        const std::int64_t first = LocalDate::parse(param.substr(afterDay, 10))->epochDay();
        const std::int64_t last = std::min(LocalDate::parse(param.substr(afterDay + 11, 10))->epochDay(), kToday);
        std::vector<std::int64_t> days;
        for (std::int64_t d = first; d <= last; ++d)
            if (isWeekday(d))
                days.push_back(d);
        if (days.size() > 640)
            days.erase(days.begin(), days.end() - 640);
        const std::string symbol = param.substr(0, param.find(','));
        std::string rows;
        for (std::size_t i = 0; i < days.size(); ++i)
            rows += std::string(i ? "," : "") + "[\"" + LocalDate::ofEpochDay(days[i]).toString() + "\",\"1\",\"" +
                    lkx::common::formatDouble(close(days[i]) - 0.5) + "\"]";
        return R"({"data":{")" + symbol + R"(":{"qfqday":[)" + rows + "]}}}";
    }
    static std::string sina()
    {
        static const std::string body = [] {
            std::vector<std::int64_t> days;
            for (std::int64_t d = kToday; days.size() < 1023; --d)
                if (isWeekday(d))
                    days.push_back(d);
            std::string s = "[";
            for (std::size_t i = days.size(); i-- > 0;)
                s += std::string(i + 1 == days.size() ? "" : ",") + R"({"day":")" +
                     LocalDate::ofEpochDay(days[i]).toString() + R"(","close":")" +
                     lkx::common::formatDouble(close(days[i])) + "\"}";
            return s + "]";
        }();
        return body;
    }
};

void BM_BackfillOf50SecuritiesOver20Years(benchmark::State& state)
{
    for (auto _ : state) {
        auto transport = std::make_shared<ScriptedDailyTransport>();
        auto sources =
            std::make_shared<HttpDailyKlineSources>(transport, std::make_shared<const config::MarketDataConfig>());
        auto repository = std::make_shared<StockDailyHistoryRepository>(sources, sources, sources);
        StockDailyHistoryCoordinator coordinator(repository, std::make_shared<cache::MarketDataCache>(),
                                                 [] { return kToday * kDayMs; });
        int authoritative = 0;
        const auto pass = [&] {
            for (int s = 0; s < 50; ++s) {
                const std::string secid =
                    "1.6" + std::string(5 - lkx::common::formatInt(s).size(), '0') + lkx::common::formatInt(s);
                for (int year = 0; year < 20; ++year) {
                    const std::int64_t from = kToday - (year + 1) * 365;
                    const auto r = coordinator.fetchRange(secid, from, from + 364, true);
                    authoritative += r.isAuthoritativeComplete ? 1 : 0;
                }
            }
        };
        pass();
        state.counters["requestsFirstPass"] = static_cast<double>(transport->requests.load());
        state.counters["authoritativeRanges"] = authoritative;
        const long before = transport->requests.load();
        pass();
        state.counters["requestsRepeatedPass"] = static_cast<double>(transport->requests.load() - before);
    }
}
BENCHMARK(BM_BackfillOf50SecuritiesOver20Years)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_AYearOfMovingWindowBackfills(benchmark::State& state)
{
    const auto root = std::filesystem::temp_directory_path() / ("lkx-bench-" + std::to_string(std::random_device{}()));
    for (auto _ : state) {
        auto now = std::make_shared<std::atomic<std::int64_t>>(kToday * kDayMs);
        auto store = std::make_shared<infrastructure::DiskFileStore>(root);
        auto fetcher = std::make_shared<SlowFetcher>(std::chrono::milliseconds(0));
        for (int day = 0; day < 365; ++day) {
            // A fresh coordinator per day, as after a restart: only the disk remembers.
            StockDailyHistoryCoordinator coordinator(
                fetcher, std::make_shared<cache::MarketDataCache>(), [now] { return now->load(); },
                std::make_shared<StockDailyHistoryDiskCache>(store));
            const std::int64_t today = kToday + day;
            coordinator.fetchRange("1.600000", today - 395, today - 30, false);
            *now += kDayMs;
        }
        std::size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(root / "stock-daily" / "1.600000"))
            files += entry.path().filename().string().find("..") != std::string::npos ? 1 : 0;
        state.counters["rangeFiles"] = static_cast<double>(files);
        state.counters["fetches"] = fetcher->fetches.load();
    }
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}
BENCHMARK(BM_AYearOfMovingWindowBackfills)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
