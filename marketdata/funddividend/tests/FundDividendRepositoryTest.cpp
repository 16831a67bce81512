#include "marketdata/funddividend/FundDividendRepository.h"

#include "marketdata/cache/tests/TempFolder.h"
#include "marketdata/funddividend/tests/DividendPageServer.h"
#include "marketdata/infrastructure/OperationCancelled.h"
#include "marketdata/testsupport/Sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

namespace lkx::marketdata::funddividend {
namespace {

using namespace std::chrono_literals;
using Status = FundDividendFetchStatus;
using testing::fixture;

constexpr std::int64_t kStart = 1'727'700'000'000;
constexpr std::int64_t kWeekMs = 604'800'000;
const std::string kCode = "005827";

// The repository over a real provider, a loopback archive, a real cache folder and one clock
// that the test moves by hand.
class FundDividendRepositoryTest : public ::testing::Test {
  protected:
    FundDividendRepositoryTest() { rebuild(true); }

    void rebuild(bool withDisk)
    {
        memory_ = std::make_shared<cache::MarketDataCache>([this] { return now_.load(); });
        auto provider = std::make_shared<FundDividendProvider>(server_.transport(), server_.config());
        std::shared_ptr<infrastructure::FileStore> store;
        if (withDisk)
            store = std::make_shared<infrastructure::DiskFileStore>(folder_.path());
        repository_ =
            std::make_unique<FundDividendRepository>(memory_, provider, store, [this] { return now_.load(); });
    }

    FundDividendFetchResult fetch(bool force = false, const std::string& code = kCode)
    {
        return repository_->fetchFundDividends(code, force);
    }

    void advance(std::int64_t ms) { now_ += ms; }

    std::filesystem::path file(const std::string& code = kCode) const
    {
        return folder_.path() / "funddiv" / (code + ".json");
    }
    void plantCopy(std::int64_t fetchedAt)
    {
        std::string text = fixture("funddiv-valid.json");
        const std::string from = "\"fetchedAtEpochMs\":1700000000000";
        text.replace(text.find(from), from.size(), "\"fetchedAtEpochMs\":" + std::to_string(fetchedAt));
        std::filesystem::create_directories(file().parent_path());
        std::ofstream(file(), std::ios::binary) << text;
    }
    std::string fileText() const
    {
        std::ifstream in(file(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void failPages()
    {
        server_.answer([](const httplib::Request&, httplib::Response& res) {
            res.status = 502;
            res.set_content(fixture("error-page.html"), "text/html; charset=utf-8");
        });
    }

    static std::vector<FundDividendRecord> pageRecords()
    {
        return FundDividendProvider::parse(fixture("fhsp-dividends.html"), kCode).records;
    }
    static std::vector<FundDividendRecord> copyRecords()
    {
        return {FundDividendRecord{kCode, 19737, 19738, 0.015, "每份派现金0.0150元", 19740, "eastmoney-fhsp",
                                   "fhsp:005827@19738", std::nullopt, FundDividendParseStatus::PARSED}};
    }

    std::atomic<std::int64_t> now_{kStart};
    cache::testing::TempFolder folder_;
    testing::DividendPageServer server_;
    std::shared_ptr<cache::MarketDataCache> memory_;
    std::unique_ptr<FundDividendRepository> repository_;
};

const std::string kPageFailure = "数据解析失败：fhsp 分红表未找到：005827";
const std::string kCoolDown = "网络请求失败，2 分钟内不重试：005827";

TEST_F(FundDividendRepositoryTest, AFetchedPageIsHeldInMemoryAndWrittenToDisk)
{
    server_.serveFixture("fhsp-dividends.html");
    const FundDividendFetchResult first = fetch();
    EXPECT_EQ(first,
              (FundDividendFetchResult{pageRecords(), Status::SUCCESS, "eastmoney-fhsp", kStart, false, std::nullopt}));
    EXPECT_EQ(server_.requests(), 1u);
    const std::string text = fileText();
    EXPECT_TRUE(text.starts_with("{\"schemaVersion\":1,\"providerVersion\":1,\"code\":\"005827\",\"records\":["));
    EXPECT_TRUE(text.ends_with("],\"fetchedAtEpochMs\":" + std::to_string(kStart) + "}"));

    // Within seven days the memory answers: no request, and the disk is not read.
    std::filesystem::remove(file());
    advance(kWeekMs);
    EXPECT_EQ(fetch(), first);
    EXPECT_EQ(server_.requests(), 1u);
}

TEST_F(FundDividendRepositoryTest, AFreshDiskCopyAnswersWithoutARequest)
{
    plantCopy(kStart - kWeekMs); // exactly seven days old
    server_.serveFixture("fhsp-dividends.html");
    const FundDividendFetchResult result = fetch();
    EXPECT_EQ(result, (FundDividendFetchResult{copyRecords(), Status::SUCCESS, "eastmoney-fhsp", kStart - kWeekMs,
                                               false, std::nullopt}));
    EXPECT_EQ(server_.requests(), 0u);
    EXPECT_EQ(fileText(), [&] {
        std::string t = fixture("funddiv-valid.json");
        return t.replace(t.find("1700000000000"), 13, std::to_string(kStart - kWeekMs));
    }());
}

TEST_F(FundDividendRepositoryTest, AnOutdatedCopyIsAnsweredStaleWhenTheFetchFails)
{
    plantCopy(kStart - kWeekMs - 1);
    failPages();
    const FundDividendFetchResult result = fetch();
    EXPECT_EQ(server_.requests(), 1u);
    EXPECT_EQ(result, (FundDividendFetchResult{copyRecords(), Status::STALE_CACHE, "eastmoney-fhsp",
                                               kStart - kWeekMs - 1, true, kPageFailure}));
    EXPECT_TRUE(std::filesystem::exists(file())); // kept as the fallback

    // Within the cool-down no request is made, and the records just shown stay shown.
    advance(10'000);
    const FundDividendFetchResult coolingDown = fetch();
    EXPECT_EQ(server_.requests(), 1u);
    EXPECT_EQ(coolingDown, (FundDividendFetchResult{copyRecords(), Status::STALE_CACHE, "eastmoney-fhsp",
                                                    kStart - kWeekMs - 1, true, kCoolDown}));
}

TEST_F(FundDividendRepositoryTest, AFailureWithoutCopyCoolsDownForTwoMinutes)
{
    failPages();
    EXPECT_EQ(fetch(), (FundDividendFetchResult{{}, Status::FAILED, std::nullopt, std::nullopt, false, kPageFailure}));
    EXPECT_FALSE(std::filesystem::exists(file()));

    advance(120'000); // the bound is inclusive
    EXPECT_EQ(fetch(), (FundDividendFetchResult{{}, Status::FAILED, std::nullopt, std::nullopt, false, kCoolDown}));
    EXPECT_EQ(server_.requests(), 1u);

    // A forced request fetches at once.
    server_.serveFixture("fhsp-dividends.html");
    EXPECT_EQ(fetch(true).status, Status::SUCCESS);
    EXPECT_EQ(server_.requests(), 2u);
}

TEST_F(FundDividendRepositoryTest, TheCoolDownEndsAfterTwoMinutes)
{
    failPages();
    fetch();
    server_.serveFixture("fhsp-dividends.html");
    advance(120'001);
    EXPECT_EQ(fetch().status, Status::SUCCESS);
    EXPECT_EQ(server_.requests(), 2u);
}

TEST_F(FundDividendRepositoryTest, TransportFailuresAreFailedResults)
{
    config::MarketDataSettings settings;
    settings.scheme = "http";
    settings.hosts.fundArchive = "127.0.0.1:1";
    auto provider = std::make_shared<FundDividendProvider>(server_.transport(), config::MarketDataConfig(settings));
    FundDividendRepository repository(memory_, provider, nullptr, [this] { return now_.load(); });
    const FundDividendFetchResult result = repository.fetchFundDividends(kCode, false);
    EXPECT_EQ(result.status, Status::FAILED);
    EXPECT_TRUE(result.records.empty());
    EXPECT_FALSE(result.errorCode.value_or("").empty());
}

TEST_F(FundDividendRepositoryTest, TheEmptyNoticeIsRememberedForADayAndWritesNoFile)
{
    server_.serveFixture("fhsp-empty-notice.html");
    const FundDividendFetchResult empty{{}, Status::SUCCESS_EMPTY, "eastmoney-fhsp", std::nullopt, false, std::nullopt};
    EXPECT_EQ(fetch(), empty);
    EXPECT_FALSE(std::filesystem::exists(file()));
    advance(86'400'000);
    EXPECT_EQ(fetch(), empty);
    EXPECT_EQ(server_.requests(), 1u);
    EXPECT_EQ(fetch(true), empty);
    EXPECT_EQ(server_.requests(), 2u);
}

TEST_F(FundDividendRepositoryTest, AForcedRefreshAsksThePageWhateverIsHeld)
{
    server_.serveFixture("fhsp-dividends.html");
    fetch();
    server_.serveFixture("fhsp-notice-after-rows.html");
    advance(1'000);
    const FundDividendFetchResult refreshed = fetch(true);
    EXPECT_EQ(server_.requests(), 2u);
    EXPECT_EQ(refreshed.records.size(), 2u);
    EXPECT_EQ(refreshed.fetchedAtEpochMillis, kStart + 1'000);
    EXPECT_EQ(fetch(), refreshed); // the refreshed result is now the one held

    // A fresh disk copy does not stop a forced refresh either.
    rebuild(true);
    advance(1'000);
    EXPECT_EQ(fetch(true).fetchedAtEpochMillis, kStart + 2'000);
    EXPECT_EQ(server_.requests(), 3u);
}

TEST_F(FundDividendRepositoryTest, AFailedForcedRefreshAnswersTheHeldRecordsStale)
{
    server_.serveFixture("fhsp-dividends.html");
    const FundDividendFetchResult held = fetch();
    failPages();
    advance(5'000);
    const FundDividendFetchResult forced = fetch(true);
    EXPECT_EQ(server_.requests(), 2u);
    EXPECT_EQ(forced, (FundDividendFetchResult{held.records, Status::STALE_CACHE, "eastmoney-fhsp", kStart, true,
                                               kPageFailure}));
    // Within the cool-down an unforced request shows the same records, without a request.
    EXPECT_EQ(fetch().records, held.records);
    EXPECT_EQ(fetch().status, Status::STALE_CACHE);
    EXPECT_EQ(server_.requests(), 2u);
}

TEST_F(FundDividendRepositoryTest, ANoticeFoundByAForcedRefreshReplacesTheHeldRecords)
{
    server_.serveFixture("fhsp-dividends.html");
    fetch();
    server_.serveFixture("fhsp-empty-notice.html");
    EXPECT_EQ(fetch(true).status, Status::SUCCESS_EMPTY);
    EXPECT_EQ(fetch().status, Status::SUCCESS_EMPTY);
    EXPECT_EQ(server_.requests(), 2u);
}

TEST_F(FundDividendRepositoryTest, UnusableFilesAreDeletedAndThePageIsAsked)
{
    server_.serveFixture("fhsp-dividends.html");
    for (const char* name : {"funddiv-other-code.json", "funddiv-schema-2.json", "funddiv-broken.json"}) {
        SCOPED_TRACE(name);
        rebuild(true);
        std::filesystem::create_directories(file().parent_path());
        std::ofstream(file(), std::ios::binary) << fixture(name);
        const std::size_t before = server_.requests();
        EXPECT_EQ(fetch().records, pageRecords());
        EXPECT_EQ(server_.requests(), before + 1);
    }
}

TEST_F(FundDividendRepositoryTest, AFailedDiskWriteIsLoggedAndTheAnswerStands)
{
    std::ofstream(folder_.path() / "blocker") << "x";
    auto provider = std::make_shared<FundDividendProvider>(server_.transport(), server_.config());
    FundDividendRepository repository(memory_, provider,
                                      std::make_shared<infrastructure::DiskFileStore>(folder_.path() / "blocker"),
                                      [this] { return now_.load(); });
    server_.serveFixture("fhsp-dividends.html");
    ::testing::internal::CaptureStdout();
    const FundDividendFetchResult result = repository.fetchFundDividends(kCode, false);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(result.status, Status::SUCCESS);
    EXPECT_EQ(out, "ZuzuroVaroDar 分红磁盘缓存写入失败: 无法写入文件 funddiv/005827.json\n");
}

TEST_F(FundDividendRepositoryTest, CodesAreTrimmedForRequestKeyAndFile)
{
    server_.serveFixture("fhsp-dividends.html");
    EXPECT_EQ(fetch(false, " 005827\t").status, Status::SUCCESS);
    EXPECT_EQ(server_.paths(), std::vector<std::string>{"/fhsp_005827.html"});
    EXPECT_TRUE(std::filesystem::exists(file()));
    EXPECT_EQ(fetch(false, "005827").status, Status::SUCCESS);
    EXPECT_EQ(server_.requests(), 1u);
}

TEST_F(FundDividendRepositoryTest, WithoutAFileStoreNothingIsWritten)
{
    rebuild(false);
    server_.serveFixture("fhsp-dividends.html");
    EXPECT_EQ(fetch().status, Status::SUCCESS);
    EXPECT_TRUE(std::filesystem::is_empty(folder_.path()));
}

TEST_F(FundDividendRepositoryTest, ConcurrentRequestsShareOneFetchAndACancelledOneLeavesTheOthersTheirResult)
{
    const auto gate = std::make_shared<testsupport::Gate>();
    server_.answer([gate](const httplib::Request&, httplib::Response& res) {
        gate->pass();
        res.set_content(fixture("fhsp-dividends.html"), "text/html; charset=utf-8");
    });
    std::stop_source firstStop;
    std::vector<std::future<FundDividendFetchResult>> waiting;
    waiting.push_back(std::async(std::launch::async,
                                 [&] { return repository_->fetchFundDividends(kCode, false, firstStop.get_token()); }));
    ASSERT_TRUE(gate->awaitWaiters(1));
    for (int i = 0; i < 9; ++i)
        waiting.push_back(
            std::async(std::launch::async, [&, i] { return repository_->fetchFundDividends(kCode, i % 2 == 1); }));
    ASSERT_TRUE(testsupport::eventually([&] { return repository_->callersInFlight() == 10; }));
    firstStop.request_stop();
    gate->open();

    EXPECT_THROW(waiting[0].get(), infrastructure::OperationCancelled);
    for (std::size_t i = 1; i < waiting.size(); ++i)
        EXPECT_EQ(waiting[i].get().records, pageRecords());
    EXPECT_EQ(server_.requests(), 1u);
}

TEST_F(FundDividendRepositoryTest, ALoneCancelledRequestIsNoFailure)
{
    const auto gate = std::make_shared<testsupport::Gate>();
    server_.answer([gate](const httplib::Request&, httplib::Response& res) {
        gate->pass();
        res.set_content(fixture("fhsp-dividends.html"), "text/html; charset=utf-8");
    });
    std::stop_source stop;
    auto cancelled =
        std::async(std::launch::async, [&] { return repository_->fetchFundDividends(kCode, false, stop.get_token()); });
    ASSERT_TRUE(gate->awaitWaiters(1));
    stop.request_stop();
    EXPECT_THROW(cancelled.get(), infrastructure::OperationCancelled);
    gate->open();

    // No failure mark was set: the next request fetches and succeeds.
    EXPECT_EQ(fetch().status, Status::SUCCESS);
    EXPECT_EQ(server_.requests(), 2u);
}

} // namespace
} // namespace lkx::marketdata::funddividend
