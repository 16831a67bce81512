#include "marketdata/repository/FundFeeRepository.h"

#include "marketdata/cache/tests/TempFolder.h"
#include "marketdata/infrastructure/Diagnostics.h"
#include "marketdata/infrastructure/OperationCancelled.h"
#include "marketdata/provider/FundFeeScheduleProvider.h"
#include "marketdata/provider/tests/FundSourceTestServer.h"
#include "marketdata/repository/tests/RepositoryTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

namespace lkx::marketdata::repository {
namespace {

using cache::FundFeeDiskCache;
using testing::eventually;
using testing::Gate;
using testing::providerFixture;

using namespace std::chrono_literals;
using ledger::FeeSchedule;
using ledger::FeeScheduleCacheState;
using ledger::FeeScheduleFetchResult;
using provider::testing::CannedAnswer;
using provider::testing::FundSourceTestServer;
using provider::testing::SeenRequest;

constexpr std::int64_t kStart = 1'727'700'000'000;
constexpr std::int64_t kYearMs = 31'536'000'000;
const std::string kCode = "000001";
const std::string kFeePath = "/jjfl_000001.html";
const std::string kMobilePath = "/FundMNewApi/FundMNBasicInformation";

// The repository over the loopback fund services, a real cache folder and a clock moved by hand.
class FundFeeRepositoryTest : public ::testing::Test {
  protected:
    FundFeeRepositoryTest()
    {
        serveSources();
        reopen();
    }
    ~FundFeeRepositoryTest() override
    {
        gate_.open();
        // Responders released by the gate read the fixture: let them finish first.
        server_.waitUntilIdle();
        infrastructure::setDiagnosticSink({});
    }

    // A new repository and memory cache over the same folder, as after a restart.
    void reopen(std::shared_ptr<infrastructure::FileStore> store = nullptr)
    {
        memory_ = std::make_shared<cache::MarketDataCache>([this] { return now_.load(); });
        if (!store)
            store = std::make_shared<infrastructure::DiskFileStore>(folder_.path());
        auto clock = [this] { return now_.load(); };
        repository_ = std::make_unique<FundFeeRepository>(
            makeRepositorySources(server_.transport(), server_.config(), clock).fee, memory_, store, clock);
    }

    void serveSources()
    {
        server_.serve(kFeePath, {providerFixture("feeschedule/fee-page-ok.html"), "text/html; charset=utf-8"});
        server_.serve(kMobilePath, {providerFixture("fundquote/latest-nav-ok.json")});
    }
    void failFeePage() { server_.serve(kFeePath, {"<html>502 Bad Gateway</html>", "text/html", 502}); }
    void holdFeePage()
    {
        server_.serveWith(kFeePath, [this](const SeenRequest&) {
            gate_.pass();
            return CannedAnswer{providerFixture("feeschedule/fee-page-ok.html"), "text/html; charset=utf-8"};
        });
    }

    std::size_t requestsTo(const std::string& path) const
    {
        std::size_t n = 0;
        for (const auto& r : server_.requests())
            n += r.path == path;
        return n;
    }
    std::size_t requestCount() const { return server_.requests().size(); }

    FeeScheduleFetchResult fetch(const std::string& code = kCode, bool force = false)
    {
        return repository_->fetchFeeSchedule(code, force);
    }

    std::filesystem::path file(const std::string& code = kCode) const
    {
        return folder_.path() / FundFeeDiskCache::cacheKey(code);
    }
    std::string fileText() const
    {
        std::ifstream in(file(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void plantFile(const std::string& text) const
    {
        std::filesystem::create_directories(file().parent_path());
        std::ofstream(file(), std::ios::binary) << text;
    }
    static std::string envelopeText(std::int64_t fetchedAt, const std::string& code = kCode, int schema = 1)
    {
        return R"({"schemaVersion":)" + std::to_string(schema) + R"(,"providerVersion":1,"code":")" + code +
               R"(","schedule":{"fundCode":")" + code +
               R"(","purchaseFeeRate":0.12,"redemptionRules":[{"minHoldingDays":0,"percent":1.5}]},"fetchedAtEpochMs":)" +
               std::to_string(fetchedAt) + "}";
    }
    static FeeSchedule plantedSchedule()
    {
        FeeSchedule s;
        s.fundCode = kCode;
        s.purchaseFeeRate = 0.12;
        s.redemptionRules = {ledger::RedemptionFeeRule{0, std::nullopt, 1.5, std::nullopt}};
        return s;
    }

    static FeeSchedule liveSchedule(bool withRates = true)
    {
        const auto tables =
            provider::FundFeeScheduleProvider::parseSchedule(kCode, providerFixture("feeschedule/fee-page-ok.html"));
        FeeSchedule s;
        s.fundCode = kCode;
        if (withRates) {
            s.purchaseFeeRate = 0.15;
            s.purchaseSourceFeeRate = 1.5;
        }
        s.purchaseRules = tables.purchaseRules;
        s.redemptionRules = tables.redemptionRules;
        return s;
    }

    static FeeScheduleFetchResult result(FeeSchedule schedule, std::int64_t fetchedAt, FeeScheduleCacheState state)
    {
        return FeeScheduleFetchResult{std::move(schedule), "eastmoney-jjfl", fetchedAt, state, 1};
    }

    Gate gate_;
    FundSourceTestServer server_;
    cache::testing::TempFolder folder_;
    std::atomic<std::int64_t> now_{kStart};
    std::shared_ptr<cache::MarketDataCache> memory_;
    std::unique_ptr<FundFeeRepository> repository_;
};

TEST_F(FundFeeRepositoryTest, FetchedScheduleIsLiveThenCachedInMemoryAndOnDiskAcrossRestarts)
{
    EXPECT_EQ(fetch(), result(liveSchedule(), kStart, FeeScheduleCacheState::LIVE));
    EXPECT_EQ(requestsTo(kFeePath), 1u);
    EXPECT_EQ(requestsTo(kMobilePath), 1u);
    EXPECT_TRUE(memory_->contains("fee:000001"));
    EXPECT_EQ(
        fileText().rfind(
            R"({"schemaVersion":1,"providerVersion":1,"code":"000001","schedule":{"fundCode":"000001","purchaseFeeRate":0.15,"purchaseSourceFeeRate":1.5,"purchaseRules":[)",
            0),
        0u)
        << fileText();
    EXPECT_NE(fileText().find(R"(]},"fetchedAtEpochMs":1727700000000})"), std::string::npos) << fileText();

    now_ += kYearMs - 1;
    EXPECT_EQ(fetch(), result(liveSchedule(), kStart, FeeScheduleCacheState::CACHED));

    // After a restart the file answers, with the time of the original fetch.
    reopen();
    EXPECT_EQ(fetch(" 000001\t"), result(liveSchedule(), kStart, FeeScheduleCacheState::CACHED));
    EXPECT_EQ(requestCount(), 2u);
}

TEST_F(FundFeeRepositoryTest, FileFreshnessEndsAfterExactly365Days)
{
    plantFile(envelopeText(kStart - kYearMs));
    EXPECT_EQ(fetch(), result(plantedSchedule(), kStart - kYearMs, FeeScheduleCacheState::CACHED));
    EXPECT_EQ(requestCount(), 0u);

    // One millisecond older: the sources are asked; when they fail the stale file stays on disk.
    reopen();
    plantFile(envelopeText(kStart - kYearMs - 1));
    failFeePage();
    EXPECT_EQ(fetch(), FeeScheduleFetchResult::unavailable(kCode, 1));
    EXPECT_EQ(requestsTo(kFeePath), 1u);
    EXPECT_EQ(fileText(), envelopeText(kStart - kYearMs - 1));
}

TEST_F(FundFeeRepositoryTest, MemoryEntryOlderThanAYearIsPassedOver)
{
    ASSERT_EQ(fetch().cacheState, FeeScheduleCacheState::LIVE);
    std::filesystem::remove(file());
    now_ += kYearMs + 1;
    EXPECT_EQ(fetch(), result(liveSchedule(), kStart + kYearMs + 1, FeeScheduleCacheState::LIVE));
    EXPECT_EQ(requestsTo(kFeePath), 2u);
}

TEST_F(FundFeeRepositoryTest, UnusableFilesAreDeletedAndTheSourcesAsked)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"schema version 2", envelopeText(kStart, kCode, 2)},
        {"another code", envelopeText(kStart, "000002")},
        {"no fetch time",
         R"({"schemaVersion":1,"providerVersion":1,"code":"000001","schedule":{"fundCode":"000001"}})"},
        {"no schedule", R"({"schemaVersion":1,"providerVersion":1,"code":"000001","fetchedAtEpochMs":1})"},
        {"not JSON", "{\"schemaVersion\":1,"},
        {"an array", "[]"},
    };
    for (const auto& [name, text] : cases) {
        reopen();
        plantFile(text);
        const std::size_t before = requestsTo(kFeePath);
        EXPECT_EQ(fetch().cacheState, FeeScheduleCacheState::LIVE) << name;
        EXPECT_EQ(requestsTo(kFeePath), before + 1) << name;
        // The broken file was deleted and replaced by the new fetch.
        EXPECT_NE(fileText().find("\"purchaseSourceFeeRate\":1.5"), std::string::npos) << name;
    }
}

TEST_F(FundFeeRepositoryTest, BrokenFileIsDeletedEvenWhenTheSourcesFail)
{
    plantFile(envelopeText(kStart, "000002"));
    failFeePage();
    EXPECT_EQ(fetch(), FeeScheduleFetchResult::unavailable(kCode, 1));
    EXPECT_FALSE(std::filesystem::exists(file()));
}

TEST_F(FundFeeRepositoryTest, UnknownMembersAreIgnored)
{
    std::string text = envelopeText(kStart - 1000);
    text.insert(1, R"("writtenBy":{"app":"x"},)");
    plantFile(text);
    EXPECT_EQ(fetch(), result(plantedSchedule(), kStart - 1000, FeeScheduleCacheState::CACHED));
    EXPECT_EQ(requestCount(), 0u);
}

TEST_F(FundFeeRepositoryTest, ScheduleWithoutRatesOrRulesIsWrittenWithItsCodeOnly)
{
    infrastructure::DiskFileStore store(folder_.path());
    FundFeeDiskCache disk(store, [] { return kStart; });
    FeeSchedule empty;
    empty.fundCode = kCode;
    disk.save(kCode, empty, 123);
    EXPECT_EQ(disk.load(kCode), (FundFeeDiskCache::Loaded{empty, 123, false}));
    EXPECT_EQ(
        fileText(),
        R"({"schemaVersion":1,"providerVersion":1,"code":"000001","schedule":{"fundCode":"000001"},"fetchedAtEpochMs":123})");
    EXPECT_EQ(FundFeeDiskCache::cacheKey("161725"), "fee/161725.json");
}

TEST_F(FundFeeRepositoryTest, CodesThatCannotNameAFileNeverReachTheDisk)
{
    infrastructure::DiskFileStore store(folder_.path() / "inner");
    FundFeeDiskCache disk(store, [] { return kStart; });
    std::filesystem::create_directories(folder_.path() / "inner");
    std::ofstream(folder_.path() / "fee-.json") << envelopeText(kStart, "");
    EXPECT_EQ(disk.load("../fee-"), std::nullopt);
    EXPECT_TRUE(std::filesystem::exists(folder_.path() / "fee-.json"));
    EXPECT_THROW(disk.save("../x", FeeSchedule{}, 1), std::invalid_argument);
    EXPECT_FALSE(std::filesystem::exists(folder_.path() / "fee-x.json"));
}

TEST_F(FundFeeRepositoryTest, FailedFetchCoolsDownFor120Seconds)
{
    failFeePage();
    EXPECT_EQ(fetch(), FeeScheduleFetchResult::unavailable(kCode, 1));
    EXPECT_EQ(memory_->peek<bool>("fee-fail:000001"), true);
    EXPECT_FALSE(std::filesystem::exists(file()));

    serveSources();
    now_ += 120'000;
    EXPECT_EQ(fetch(), FeeScheduleFetchResult::unavailable(kCode, 1));
    EXPECT_EQ(requestsTo(kFeePath), 1u);

    now_ += 1'000;
    EXPECT_EQ(fetch(), result(liveSchedule(), now_.load(), FeeScheduleCacheState::LIVE));
    EXPECT_EQ(requestsTo(kFeePath), 2u);
    EXPECT_FALSE(memory_->contains("fee-fail:000001"));
}

// The failure mark of 000001 once sat under the key of code "fail-000001", whose fetch then
// threw std::bad_any_cast.
TEST_F(FundFeeRepositoryTest, AFailureMarkIsNeverReadAsAnotherCodesSchedule)
{
    failFeePage();
    EXPECT_EQ(fetch(), FeeScheduleFetchResult::unavailable(kCode, 1));
    FeeScheduleFetchResult other;
    EXPECT_NO_THROW(other = fetch("fail-" + kCode));
    EXPECT_EQ(other, FeeScheduleFetchResult::unavailable("fail-" + kCode, 1));
    EXPECT_EQ(memory_->peek<bool>("fee-fail:000001"), true);
}

TEST_F(FundFeeRepositoryTest, ForcedRefreshIgnoresCoolDownMemoryAndFile)
{
    ASSERT_EQ(fetch().cacheState, FeeScheduleCacheState::LIVE);
    now_ += 5'000;
    memory_->set("fee-fail:000001", true);
    EXPECT_EQ(fetch(kCode, true), result(liveSchedule(), kStart + 5'000, FeeScheduleCacheState::LIVE));
    EXPECT_EQ(requestsTo(kFeePath), 2u);
    EXPECT_NE(fileText().find("\"fetchedAtEpochMs\":1727700005000"), std::string::npos);

    // A forced refresh that fails answers unavailable although a schedule is held.
    failFeePage();
    EXPECT_EQ(fetch(kCode, true), FeeScheduleFetchResult::unavailable(kCode, 1));
    EXPECT_EQ(fetch(), FeeScheduleFetchResult::unavailable(kCode, 1));
    EXPECT_EQ(requestsTo(kFeePath), 3u);
}

TEST_F(FundFeeRepositoryTest, MissingPurchaseReferenceOnlyLeavesTheRatesAbsent)
{
    server_.serve(kMobilePath, {"<html>404</html>", "text/html", 404});
    EXPECT_EQ(fetch(), result(liveSchedule(false), kStart, FeeScheduleCacheState::LIVE));
}

TEST_F(FundFeeRepositoryTest, FailedFileWriteIsLoggedAndTheScheduleKept)
{
    // The store's root is a file, so nothing can be written below it.
    const auto blocked = folder_.path() / "blocked";
    std::ofstream(blocked) << "x";
    reopen(std::make_shared<infrastructure::DiskFileStore>(blocked));
    std::vector<std::string> lines;
    infrastructure::setDiagnosticSink([&](const std::string& line) { lines.push_back(line); });

    EXPECT_EQ(fetch(), result(liveSchedule(), kStart, FeeScheduleCacheState::LIVE));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "ZuzuroVaroDar 费率磁盘缓存写入失败: 费率文件写入失败：fee/000001.json");
    EXPECT_EQ(fetch().cacheState, FeeScheduleCacheState::CACHED);
}

TEST_F(FundFeeRepositoryTest, BlankCodeAsksNothing)
{
    EXPECT_EQ(fetch("  "), FeeScheduleFetchResult::unavailable("", 1));
    EXPECT_EQ(requestCount(), 0u);
    EXPECT_FALSE(memory_->contains("fee-fail:"));
}

TEST_F(FundFeeRepositoryTest, ConcurrentCallsForOneTrimmedCodeShareOneFetch)
{
    holdFeePage();
    auto first = std::async(std::launch::async, [&] { return fetch("000001"); });
    ASSERT_TRUE(eventually([&] { return requestsTo(kFeePath) == 1; }));
    auto second = std::async(std::launch::async, [&] { return fetch(" 000001 "); });
    ASSERT_TRUE(eventually([&] { return repository_->callersInFlight() == 2; }));
    gate_.open();
    const auto a = first.get();
    const auto b = second.get();
    EXPECT_EQ(a, result(liveSchedule(), kStart, FeeScheduleCacheState::LIVE));
    EXPECT_EQ(a, b);
    EXPECT_EQ(requestsTo(kFeePath), 1u);
    EXPECT_EQ(requestsTo(kMobilePath), 1u);
}

TEST_F(FundFeeRepositoryTest, CancelledCallerLeavesNoCoolDownAndJoinedCallersGetTheResult)
{
    holdFeePage();
    std::stop_source leaderStop;
    auto leader = std::async(std::launch::async,
                             [&] { return repository_->fetchFeeSchedule(kCode, false, leaderStop.get_token()); });
    ASSERT_TRUE(eventually([&] { return requestsTo(kFeePath) == 1; }));
    auto joined = std::async(std::launch::async, [&] { return fetch(); });
    ASSERT_TRUE(eventually([&] { return repository_->callersInFlight() == 2; }));
    leaderStop.request_stop();
    ASSERT_TRUE(eventually([&] { return repository_->callersInFlight() == 1; }));
    gate_.open();

    EXPECT_THROW(leader.get(), infrastructure::OperationCancelled);
    EXPECT_EQ(joined.get(), result(liveSchedule(), kStart, FeeScheduleCacheState::LIVE));
    EXPECT_EQ(requestsTo(kFeePath), 1u);
    EXPECT_FALSE(memory_->contains("fee-fail:000001"));
}

TEST_F(FundFeeRepositoryTest, CancellingTheOnlyCallerStopsTheFetchWithoutACoolDown)
{
    holdFeePage();
    std::stop_source stop;
    auto call =
        std::async(std::launch::async, [&] { return repository_->fetchFeeSchedule(kCode, false, stop.get_token()); });
    ASSERT_TRUE(eventually([&] { return requestsTo(kFeePath) == 1; }));
    stop.request_stop();
    EXPECT_THROW(call.get(), infrastructure::OperationCancelled);
    gate_.open();
    EXPECT_FALSE(memory_->contains("fee-fail:000001"));
    EXPECT_FALSE(memory_->contains("fee:000001"));
    EXPECT_FALSE(std::filesystem::exists(file()));

    serveSources();
    EXPECT_EQ(fetch().cacheState, FeeScheduleCacheState::LIVE);

    // A caller whose stop is already requested asks nothing.
    std::stop_source early;
    early.request_stop();
    EXPECT_THROW(repository_->fetchFeeSchedule("000002", false, early.get_token()), infrastructure::OperationCancelled);
    EXPECT_FALSE(memory_->contains("fee-fail:000002"));
}

} // namespace
} // namespace lkx::marketdata::repository
