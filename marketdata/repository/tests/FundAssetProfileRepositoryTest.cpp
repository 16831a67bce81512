#include "marketdata/repository/FundAssetProfileRepository.h"

#include "marketdata/cache/tests/TempFolder.h"
#include "marketdata/infrastructure/Diagnostics.h"
#include "marketdata/infrastructure/OperationCancelled.h"
#include "marketdata/provider/EastMoneyFundAssetProfileProvider.h"
#include "marketdata/provider/EastMoneyFundDetailProvider.h"
#include "marketdata/provider/EastMoneySearchProvider.h"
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

using testing::eventually;
using testing::Gate;
using testing::providerFixture;

using namespace std::chrono_literals;
using model::FundAssetProfile;
using model::FundAssetProfileSource;
using provider::testing::CannedAnswer;
using provider::testing::FundSourceTestServer;
using provider::testing::SeenRequest;
using Outcome = model::FundAssetProfileOutcome;

constexpr std::int64_t kStart = 1'727'700'000'000;
constexpr std::int64_t kDayMs = 86'400'000;
constexpr std::int64_t kWeekMs = 7 * kDayMs;
const std::string kCode = "000001";
const std::string kAllocationPath = "/FundMNewApi/FundMNAssetAllocationNew";
const std::string kSearchPath = "/FundSearch/api/FundSearchAPI.ashx";
const std::string kDetailPath = "/pingzhongdata/000001.js";

class FundAssetProfileRepositoryTest : public ::testing::Test {
  protected:
    FundAssetProfileRepositoryTest()
    {
        infrastructure::setDiagnosticSink([this](const std::string& line) {
            std::lock_guard lock(mutex_);
            lines_.push_back(line);
        });
        server_.serve(kAllocationPath, {providerFixture("asset-allocation/two-reports.json")});
        reopen();
    }
    ~FundAssetProfileRepositoryTest() override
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
        store_ = store;
        auto clock = [this] { return now_.load(); };
        auto sources = makeRepositorySources(server_.transport(), server_.config(), clock);
        fundData_ = std::make_shared<FundDataRepository>(sources.fundData, memory_, nullptr, nullptr, clock);
        repository_ = std::make_unique<FundAssetProfileRepository>(
            sources.assetProfile, fundData_, memory_, store, clock, [this](std::int64_t ms, std::stop_token) {
                std::lock_guard lock(mutex_);
                delays_.push_back(ms);
                requestsAtDelay_.push_back(requestsTo(kAllocationPath));
            });
    }

    std::size_t requestsTo(const std::string& path) const
    {
        std::size_t n = 0;
        for (const auto& r : server_.requests())
            n += r.path == path;
        return n;
    }

    std::map<std::string, Outcome> load(const std::vector<std::string>& codes, bool force = false)
    {
        return repository_->loadProfiles(codes, force);
    }

    FundAssetProfile allocationProfile(const std::string& code = kCode) const
    {
        auto profile = provider::EastMoneyFundAssetProfileProvider::parseAllocation(
            code, providerFixture("asset-allocation/two-reports.json"), [this] { return now_.load(); });
        return *profile;
    }
    static FundAssetProfile plainProfile(std::int64_t fetchedAt, double stock = 60.0)
    {
        FundAssetProfile p;
        p.code = kCode;
        p.stockPercent = stock;
        p.fetchedAtEpochMs = fetchedAt;
        p.source = FundAssetProfileSource::MOBILE_ALLOCATION;
        return p;
    }
    void failAllocation() { server_.serve(kAllocationPath, {"<html>502 Bad Gateway</html>", "text/html", 502}); }
    void holdAllocation()
    {
        server_.serveWith(kAllocationPath, [this](const SeenRequest&) {
            gate_.pass();
            return CannedAnswer{providerFixture("asset-allocation/two-reports.json")};
        });
    }
    std::vector<std::string> lines()
    {
        std::lock_guard lock(mutex_);
        return lines_;
    }

    Gate gate_;
    FundSourceTestServer server_;
    cache::testing::TempFolder folder_;
    std::atomic<std::int64_t> now_{kStart};
    std::shared_ptr<cache::MarketDataCache> memory_;
    std::shared_ptr<infrastructure::FileStore> store_;
    std::shared_ptr<FundDataRepository> fundData_;
    std::unique_ptr<FundAssetProfileRepository> repository_;
    std::mutex mutex_;
    std::vector<std::int64_t> delays_;
    std::vector<std::size_t> requestsAtDelay_;
    std::vector<std::string> lines_;
};

TEST_F(FundAssetProfileRepositoryTest, BlankListsAskNothing)
{
    EXPECT_TRUE(load({}).empty());
    EXPECT_TRUE(load({" ", "", "\t"}).empty());
    EXPECT_TRUE(server_.requests().empty());
}

TEST_F(FundAssetProfileRepositoryTest, CodesAreTrimmedAndRepeatsDropped)
{
    const auto answers = load({" 000001", "000001", ""});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers.at(kCode), Outcome(Outcome::Fresh{allocationProfile()}));
    EXPECT_EQ(requestsTo(kAllocationPath), 1u);
}

TEST_F(FundAssetProfileRepositoryTest, FetchedProfileIsKeptInMemoryAndOnDiskAcrossRestarts)
{
    const FundAssetProfile profile = allocationProfile();
    ASSERT_EQ(load({kCode}).at(kCode), Outcome(Outcome::Fresh{profile}));
    EXPECT_EQ(memory_->peek<FundAssetProfile>("asset-class:000001"), profile);
    EXPECT_TRUE(std::filesystem::exists(folder_.path() / "asset-class" / "000001.json"));

    EXPECT_EQ(load({kCode}).at(kCode), Outcome(Outcome::Fresh{profile}));
    reopen();
    EXPECT_EQ(repository_->cachedOutcome(kCode), Outcome(Outcome::Fresh{profile}));
    EXPECT_EQ(load({kCode}).at(kCode), Outcome(Outcome::Fresh{profile}));
    EXPECT_EQ(requestsTo(kAllocationPath), 1u);
}

TEST_F(FundAssetProfileRepositoryTest, ProfileIsFreshForExactlySevenDays)
{
    memory_->set("asset-class:000001", plainProfile(kStart - kWeekMs));
    EXPECT_EQ(repository_->cachedOutcome(kCode), Outcome(Outcome::Fresh{plainProfile(kStart - kWeekMs)}));
    now_ += 1;
    EXPECT_EQ(repository_->cachedOutcome(kCode), Outcome(Outcome::Stale{plainProfile(kStart - kWeekMs)}));

    // A stale profile is refreshed.
    EXPECT_EQ(load({kCode}).at(kCode), Outcome(Outcome::Fresh{allocationProfile()}));
    EXPECT_EQ(requestsTo(kAllocationPath), 1u);
}

TEST_F(FundAssetProfileRepositoryTest, MemoryEntryOlderThan90DaysGivesWayToTheDisk)
{
    memory_->set("asset-class:000001", plainProfile(kStart, 10.0));
    now_ += 91 * kDayMs;
    cache::FundAssetProfileDiskCache disk(*store_, [this] { return now_.load(); });
    ASSERT_TRUE(disk.save(plainProfile(now_.load() - 1000, 20.0)));

    EXPECT_EQ(repository_->cachedOutcome(kCode), Outcome(Outcome::Fresh{plainProfile(now_.load() - 1000, 20.0)}));
    EXPECT_EQ(memory_->peek<FundAssetProfile>("asset-class:000001"), plainProfile(now_.load() - 1000, 20.0));

    // A profile on disk older than seven days is stale.
    reopen();
    now_ += 8 * kDayMs;
    EXPECT_EQ(repository_->cachedOutcome(kCode),
              Outcome(Outcome::Stale{plainProfile(kStart + 91 * kDayMs - 1000, 20.0)}));
    EXPECT_EQ(repository_->cachedOutcome("000002"), std::nullopt);
}

TEST_F(FundAssetProfileRepositoryTest, StaleProfileOutranksAFailedRefreshThroughTheCoolDown)
{
    memory_->set("asset-class:000001", plainProfile(kStart - 8 * kDayMs));
    failAllocation();
    const Outcome stale = Outcome::Stale{plainProfile(kStart - 8 * kDayMs)};
    EXPECT_EQ(load({kCode}).at(kCode), stale);
    EXPECT_EQ(memory_->peek<bool>("asset-class-fail:000001"), true);
    const std::size_t asked = requestsTo(kAllocationPath);
    EXPECT_EQ(asked, 1u);

    now_ += 120'000;
    EXPECT_EQ(load({kCode}).at(kCode), stale);
    EXPECT_EQ(requestsTo(kAllocationPath), asked);

    // Without a profile to fall back on, the cool-down answers an error without a request.
    EXPECT_EQ(load({"000002"}).at("000002").get<Outcome::Error>() != nullptr, true);
    memory_->set("asset-class-fail:000003", true);
    EXPECT_EQ(load({"000003"}).at("000003"), Outcome(Outcome::Error{"资产配置抓取失败，冷却中"}));

    server_.serve(kAllocationPath, {providerFixture("asset-allocation/two-reports.json")});
    now_ += 1'000;
    EXPECT_EQ(load({kCode}).at(kCode), Outcome(Outcome::Fresh{allocationProfile()}));
    EXPECT_FALSE(memory_->contains("asset-class-fail:000001"));
}

TEST_F(FundAssetProfileRepositoryTest, ForcedRefreshFetchesAFreshProfileAgainAndReportsItsFailure)
{
    ASSERT_EQ(load({kCode}).at(kCode), Outcome(Outcome::Fresh{allocationProfile()}));
    now_ += 60'000;
    EXPECT_EQ(load({kCode}, true).at(kCode), Outcome(Outcome::Fresh{allocationProfile()}));
    EXPECT_EQ(requestsTo(kAllocationPath), 2u);

    failAllocation();
    EXPECT_NE(load({kCode}, true).at(kCode).get<Outcome::Error>(), nullptr);
    EXPECT_NE(load({kCode}, true).at(kCode).get<Outcome::Error>(), nullptr);
    EXPECT_EQ(requestsTo(kAllocationPath), 4u);
    // The fresh profile stays cached for unforced callers.
    EXPECT_EQ(load({kCode}).at(kCode), Outcome(Outcome::Fresh{allocationProfile()}));
}

TEST_F(FundAssetProfileRepositoryTest, NoAllocationAndNoTypeIsMissingWithoutFallback)
{
    server_.serve(kAllocationPath, {providerFixture("asset-allocation/datas-empty.json")});
    EXPECT_EQ(load({kCode}).at(kCode), Outcome(Outcome::Missing{}));
    EXPECT_EQ(requestsTo(kDetailPath), 0u);
    EXPECT_FALSE(memory_->contains("asset-class:000001"));
    EXPECT_FALSE(memory_->contains("asset-class-fail:000001"));
}

TEST_F(FundAssetProfileRepositoryTest, TypeReferenceAloneMakesATypeOnlyProfile)
{
    const std::string search = providerFixture("fundsearch/type-lookup.json");
    server_.serve(kSearchPath, {search});
    server_.serve(kAllocationPath, {providerFixture("asset-allocation/datas-empty.json")});
    const auto type = provider::EastMoneySearchProvider::parseFundType(kCode, search);
    ASSERT_TRUE(type);

    FundAssetProfile expected;
    expected.code = kCode;
    expected.typeLabel = type->typeLabel;
    expected.typeCode = type->typeCode;
    expected.indexCode = type->indexCode;
    expected.fetchedAtEpochMs = kStart;
    expected.source = FundAssetProfileSource::MOBILE_ALLOCATION;
    EXPECT_EQ(load({kCode}).at(kCode), Outcome(Outcome::Fresh{expected}));
    EXPECT_EQ(requestsTo(kDetailPath), 0u);

    // With an allocation, the type facts are copied into it.
    FundAssetProfile withAllocation = allocationProfile();
    withAllocation.typeLabel = type->typeLabel;
    withAllocation.typeCode = type->typeCode;
    withAllocation.indexCode = type->indexCode;
    server_.serve(kAllocationPath, {providerFixture("asset-allocation/two-reports.json")});
    EXPECT_EQ(load({kCode}, true).at(kCode), Outcome(Outcome::Fresh{withAllocation}));
}

TEST_F(FundAssetProfileRepositoryTest, FailedPrimaryFallsBackToTheDetailAllocation)
{
    failAllocation();
    const std::string script = providerFixture("funddetail/detail-full.js");
    server_.serve(kDetailPath, {script, "application/javascript; charset=utf-8"});
    const auto allocation = *provider::EastMoneyFundDetailProvider::parseFundDetail(kCode, script).assetAllocation;

    FundAssetProfile expected;
    expected.code = kCode;
    expected.stockPercent = allocation.stockRatio;
    expected.bondPercent = allocation.bondRatio;
    expected.cashPercent = allocation.cashRatio;
    expected.netAsset = allocation.netAsset;
    expected.allocationQuarter = allocation.quarter;
    expected.fetchedAtEpochMs = kStart;
    expected.source = FundAssetProfileSource::PINGZHONGDATA;
    EXPECT_EQ(load({kCode}).at(kCode), Outcome(Outcome::Fresh{expected}));
    EXPECT_FALSE(memory_->contains("asset-class-fail:000001"));
    const auto logged = lines();
    EXPECT_NE(std::find(logged.begin(), logged.end(),
                        "ZuzuroVaroDar 资产配置主源失败，降级 pingzhongdata: 数据解析失败：资产配置响应解析失败"),
              logged.end());
}

TEST_F(FundAssetProfileRepositoryTest, FailedPrimaryAndDetailWithoutAllocationIsAnErrorWithCoolDown)
{
    failAllocation();
    server_.serve(kDetailPath, {providerFixture("funddetail/detail-defaults.js"), "application/javascript"});
    EXPECT_EQ(load({kCode}).at(kCode), Outcome(Outcome::Error{"数据解析失败：资产配置主源失败且降级源无配置数据"}));
    EXPECT_EQ(memory_->peek<bool>("asset-class-fail:000001"), true);
}

TEST_F(FundAssetProfileRepositoryTest, SevenCodesRunInBatchesOfThreeWith800MsBetween)
{
    const std::vector<std::string> codes = {"000001", "000002", "000003", "000004", "000005", "000006", "000007"};
    const auto answers = load(codes);
    ASSERT_EQ(answers.size(), 7u);
    for (const auto& code : codes)
        EXPECT_EQ(answers.at(code), Outcome(Outcome::Fresh{allocationProfile(code)})) << code;
    EXPECT_EQ(delays_, (std::vector<std::int64_t>{800, 800}));
    // Each pause starts after the whole previous batch has been answered.
    EXPECT_EQ(requestsAtDelay_, (std::vector<std::size_t>{3, 6}));
    EXPECT_EQ(requestsTo(kAllocationPath), 7u);

    // Fresh profiles are answered from the cache: nothing to fetch, no pause.
    EXPECT_EQ(load(codes).size(), 7u);
    EXPECT_EQ(requestsTo(kAllocationPath), 7u);
    EXPECT_EQ(delays_.size(), 2u);
}

TEST_F(FundAssetProfileRepositoryTest, FailedFileWriteIsLoggedAndTheProfileKept)
{
    const auto blocked = folder_.path() / "blocked";
    std::ofstream(blocked) << "x";
    reopen(std::make_shared<infrastructure::DiskFileStore>(blocked));
    EXPECT_EQ(load({kCode}).at(kCode), Outcome(Outcome::Fresh{allocationProfile()}));
    const auto logged = lines();
    EXPECT_NE(std::find(logged.begin(), logged.end(),
                        "ZuzuroVaroDar 资产配置磁盘缓存写入失败: 资产配置文件写入失败：asset-class/000001.json"),
              logged.end());
    EXPECT_EQ(repository_->cachedOutcome(kCode), Outcome(Outcome::Fresh{allocationProfile()}));
}

TEST_F(FundAssetProfileRepositoryTest, SimultaneousLoadsOfOneStaleCodeShareOneRequest)
{
    memory_->set("asset-class:000001", plainProfile(kStart - 8 * kDayMs));
    holdAllocation();
    auto first = std::async(std::launch::async, [&] { return load({kCode}); });
    ASSERT_TRUE(eventually([&] { return requestsTo(kAllocationPath) == 1; }));
    auto second = std::async(std::launch::async, [&] { return load({" 000001"}, true); });
    ASSERT_TRUE(eventually([&] { return repository_->callersInFlight() == 2; }));
    gate_.open();
    EXPECT_EQ(first.get().at(kCode), Outcome(Outcome::Fresh{allocationProfile()}));
    EXPECT_EQ(second.get().at(kCode), Outcome(Outcome::Fresh{allocationProfile()}));
    EXPECT_EQ(requestsTo(kAllocationPath), 1u);
}

TEST_F(FundAssetProfileRepositoryTest, CancelledLoadLeavesNoCoolDownAndJoinedCallersGetTheProfile)
{
    holdAllocation();
    std::stop_source stop;
    auto cancelled =
        std::async(std::launch::async, [&] { return repository_->loadProfiles({kCode}, false, stop.get_token()); });
    ASSERT_TRUE(eventually([&] { return requestsTo(kAllocationPath) == 1; }));
    auto joined = std::async(std::launch::async, [&] { return load({kCode}); });
    ASSERT_TRUE(eventually([&] { return repository_->callersInFlight() == 2; }));
    stop.request_stop();
    ASSERT_TRUE(eventually([&] { return repository_->callersInFlight() == 1; }));
    gate_.open();
    EXPECT_THROW(cancelled.get(), infrastructure::OperationCancelled);
    EXPECT_EQ(joined.get().at(kCode), Outcome(Outcome::Fresh{allocationProfile()}));
    EXPECT_EQ(requestsTo(kAllocationPath), 1u);
    EXPECT_FALSE(memory_->contains("asset-class-fail:000001"));
}

TEST_F(FundAssetProfileRepositoryTest, CancellingTheOnlyCallerStopsTheFetchWithoutACoolDown)
{
    holdAllocation();
    std::stop_source stop;
    auto call =
        std::async(std::launch::async, [&] { return repository_->loadProfiles({kCode}, false, stop.get_token()); });
    ASSERT_TRUE(eventually([&] { return requestsTo(kAllocationPath) == 1; }));
    stop.request_stop();
    EXPECT_THROW(call.get(), infrastructure::OperationCancelled);
    gate_.open();
    EXPECT_FALSE(memory_->contains("asset-class-fail:000001"));
    EXPECT_FALSE(memory_->contains("asset-class:000001"));
    for (const auto& line : lines())
        EXPECT_EQ(line.find("资产配置主源失败"), std::string::npos) << line;

    server_.serve(kAllocationPath, {providerFixture("asset-allocation/two-reports.json")});
    EXPECT_EQ(load({kCode}).at(kCode), Outcome(Outcome::Fresh{allocationProfile()}));
}

} // namespace
} // namespace lkx::marketdata::repository
