// Two fund repositories under a portfolio-sized load, over an in-process scripted transport:
// a cold asset-profile load of 150 funds (requests and simulated pauses counted, no real waits),
// and a NAV backfill of 150 funds whose cached ranges must stay bounded in memory.
#include "core/common/DoubleText.h"
#include "marketdata/cache/MarketDataCache.h"
#include "marketdata/infrastructure/Diagnostics.h"
#include "marketdata/model/Temporal.h"
#include "marketdata/repository/FundAssetProfileRepository.h"
#include "marketdata/repository/FundDataRepository.h"
#include "marketdata/repository/FundNavHistoryRepository.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace lkx::marketdata;
using model::LocalDate;

constexpr std::int64_t kDayMs = 86'400'000;
// 2024-09-30 10:00 in Shanghai.
const std::int64_t kNow = LocalDate::of(2024, 9, 30)->epochDay() * kDayMs + 2 * 3'600'000;
const LocalDate kLastNav = *LocalDate::of(2024, 9, 27);
constexpr int kFunds = 150;
constexpr int kTrendPoints = 2'500;

std::vector<std::string> fundCodes()
{
    std::vector<std::string> codes;
    for (int i = 0; i < kFunds; ++i) {
        std::string code = lkx::common::formatInt(100'001 + i);
        codes.push_back(code);
    }
    return codes;
}

std::string trendScript(const std::string& code)
{
    static const std::string trend = [] {
        std::string s;
        for (int i = 0; i < kTrendPoints; ++i) {
            const std::int64_t day = kLastNav.epochDay() - (kTrendPoints - 1 - i);
            if (i)
                s += ',';
            s += "{\"x\":" + lkx::common::formatInt(day * kDayMs - 8 * 3'600'000) +
                 ",\"y\":" + lkx::common::formatDouble(1.0 + (i % 500) * 0.001) +
                 ",\"equityReturn\":" + lkx::common::formatDouble((i % 9) * 0.1 - 0.4) + ",\"unitMoney\":\"\"}";
        }
        return s;
    }();
    return "var fS_name = \"基金" + code + "\";var fS_code = \"" + code + "\";var Data_netWorthTrend = [" + trend +
           "];";
}

std::string codeIn(const std::string& url, const std::string& key)
{
    const auto at = url.find(key);
    if (at == std::string::npos)
        return {};
    const auto start = at + key.size();
    return url.substr(start, std::min(url.find_first_of("&.", start), url.size()) - start);
}

// The fund services answered in memory, by the address's path; every request is counted.
class ScriptedTransport final : public infrastructure::HttpTransport {
  public:
    std::string getText(const std::string& url, const infrastructure::HttpHeaders&, std::stop_token) override
    {
        ++requests;
        if (url.find("FundMNAssetAllocationNew") != std::string::npos)
            return R"({"Datas":[{"FSRQ":"2024-06-30","GP":"80.01","ZQ":"10.00","HB":"9.99","JZC":"20.5"}],"ErrCode":0})";
        if (url.find("FundSearchAPI.ashx") != std::string::npos)
            return R"({"ErrCode":0,"Datas":[]})";
        if (url.find("FundMNBasicInformation") != std::string::npos)
            return R"({"Datas":{"FCODE":")" + codeIn(url, "FCODE=") +
                   R"(","SHORTNAME":"基金","FTYPE":"混合型","FUNDTYPE":"002","FSRQ":"2024-09-27","DWJZ":"1.5","RZDF":"0.1"},"ErrCode":0})";
        if (url.find("/pingzhongdata/") != std::string::npos)
            return trendScript(codeIn(url, "/pingzhongdata/"));
        throw infrastructure::TransportError(infrastructure::TransportError::Kind::Network, "no such service");
    }
    infrastructure::Bytes getBytes(const std::string& url, const infrastructure::HttpHeaders& headers,
                                   std::stop_token stop) override
    {
        const std::string text = getText(url, headers, stop);
        return {text.begin(), text.end()};
    }
    void close() override {}

    std::atomic<std::int64_t> requests{0};
};

void BM_ColdAssetProfileLoad150(benchmark::State& state)
{
    infrastructure::setDiagnosticSink([](const std::string&) {});
    const auto codes = fundCodes();
    std::int64_t requests = 0;
    std::int64_t waitedMs = 0;
    std::size_t fresh = 0;
    for (auto _ : state) {
        auto transport = std::make_shared<ScriptedTransport>();
        auto memory = std::make_shared<cache::MarketDataCache>([] { return kNow; });
        auto sources = repository::makeRepositorySources(transport, config::MarketDataConfig(), [] { return kNow; });
        auto fundData = std::make_shared<repository::FundDataRepository>(sources.fundData, memory, nullptr, nullptr,
                                                                         [] { return kNow; });
        std::int64_t waited = 0;
        repository::FundAssetProfileRepository profiles(
            sources.assetProfile, fundData, memory, nullptr, [] { return kNow; },
            [&waited](std::int64_t ms, std::stop_token) { waited += ms; });
        const auto answers = profiles.loadProfiles(codes, false);
        fresh = 0;
        for (const auto& [code, outcome] : answers)
            fresh += outcome.get<model::FundAssetProfileOutcome::Fresh>() != nullptr;
        requests = transport->requests.load();
        waitedMs = waited;
    }
    infrastructure::setDiagnosticSink({});
    if (fresh != codes.size())
        state.SkipWithError("a profile was lost");
    state.counters["requests"] = static_cast<double>(requests);
    state.counters["simulatedWaitMs"] = static_cast<double>(waitedMs);
}
BENCHMARK(BM_ColdAssetProfileLoad150)->Unit(benchmark::kMillisecond);

void BM_NavBackfillMemory150(benchmark::State& state)
{
    infrastructure::setDiagnosticSink([](const std::string&) {});
    const auto codes = fundCodes();
    const LocalDate from = LocalDate::ofEpochDay(kLastNav.epochDay() - 2'000);
    std::size_t entries = 0;
    std::size_t bytes = 0;
    std::size_t unboundedBytes = 0;
    for (auto _ : state) {
        auto transport = std::make_shared<ScriptedTransport>();
        auto memory = std::make_shared<cache::MarketDataCache>([] { return kNow; });
        auto sources = repository::makeRepositorySources(transport, config::MarketDataConfig(), [] { return kNow; });
        auto fundData = std::make_shared<repository::FundDataRepository>(sources.fundData, memory, nullptr, nullptr,
                                                                         [] { return kNow; });
        repository::FundNavHistoryRepository history(sources.navHistory, fundData, memory, nullptr,
                                                     [] { return kNow; });
        unboundedBytes = 0;
        for (const auto& code : codes) {
            const auto range = history.fetchNavHistory(code, from, kLastNav, false);
            unboundedBytes += sizeof(range) + range.points.size() * sizeof(model::NavPoint);
        }
        entries = 0;
        bytes = 0;
        for (const auto& code : codes) {
            const auto key = cache::cacheKey("navhist-range", code + "-" + from.toString() + "-" + kLastNav.toString());
            if (auto held = memory->peek<model::NavHistoryRangeResult>(key)) {
                ++entries;
                bytes += sizeof(*held) + held->points.size() * sizeof(model::NavPoint);
            }
        }
    }
    infrastructure::setDiagnosticSink({});
    if (entries > repository::FundNavHistoryRepository::kMaxCachedRanges)
        state.SkipWithError("cached ranges exceed their bound");
    state.counters["entriesHeld"] = static_cast<double>(entries);
    state.counters["entryBound"] = static_cast<double>(repository::FundNavHistoryRepository::kMaxCachedRanges);
    state.counters["bytesHeld"] = static_cast<double>(bytes);
    state.counters["bytesWithoutBound"] = static_cast<double>(unboundedBytes);
}
BENCHMARK(BM_NavBackfillMemory150)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
