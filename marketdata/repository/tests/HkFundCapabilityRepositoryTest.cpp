#include "marketdata/repository/HkFundCapabilityRepository.h"

#include "core/common/Json.h"
#include "marketdata/cache/HkFundCapabilityDiskCache.h"
#include "marketdata/infrastructure/Diagnostics.h"
#include "marketdata/infrastructure/OperationCancelled.h"
#include "marketdata/model/Temporal.h"
#include "marketdata/provider/tests/FundSourceLoopback.h"
#include "marketdata/repository/tests/RepositoryTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace lkx::marketdata::repository {
namespace {

using testing::eventually;
using testing::Gate;
using testing::providerFixture;

using infrastructure::OperationCancelled;
using model::HkFundCapabilityCacheState;
using model::HkFundCapabilityResult;
using model::HkFundCurrency;
using model::HkFundCurrencyCapability;
using model::HkFundIdentityState;
using model::HkFundSource;

constexpr std::int64_t kT0 = 1'727'740'800'000; // 2024-10-01 08:00 in Shanghai
constexpr std::int64_t kSecond = 1'000;
constexpr std::int64_t kDay = 86'400'000;
constexpr std::int64_t kThirtyDays = 2'592'000'000;
constexpr std::string_view kDirectoryPath = "/overseasapi/OpenApiHander.ashx";

struct Row {
    std::string code;
    std::string hkfcode;
    std::string name;
    std::string currency;
};

const Row kCny001{"968001", "HK1001", "东亚联丰亚洲债券人民币", "人民币"};
const Row kHkd002{"968002", "HK1002", "摩根亚洲总收益港币", "港元"};
const Row kBlank003{"968003", "HK1003", "无币种基金", ""};

std::string danjuanSays(const std::string& code, bool mutualRecognition, const std::string& foundDate = "")
{
    common::Json data = {{"fd_code", code}, {"fd_type", mutualRecognition ? "11" : "1"}};
    if (mutualRecognition)
        data["type_desc"] = "互认基金";
    if (!foundDate.empty())
        data["found_date"] = foundDate;
    return common::Json{{"result_code", 0}, {"data", data}}.dump();
}

const std::string kDanjuanUnknown = R"({"result_code": 600001, "message": "基金不存在"})";
const std::string kDanjuanBroken = "<html>502 Bad Gateway</html>";

std::int64_t epochDay(std::string_view iso)
{
    return model::LocalDate::parse(iso)->epochDay();
}

HkFundCapabilityResult verifiedHk(const Row& row, quotes::HkFundCurrency currency, std::int64_t observedAt,
                                  std::optional<std::int64_t> foundDate = std::nullopt)
{
    HkFundCapabilityResult r;
    r.code = row.code;
    r.isCandidate = true;
    r.identity = quotes::HkFundIdentityState::VERIFIED_HK_MUTUAL_FUND;
    r.currency = currency;
    r.currencyCapability = quotes::toCapability(currency);
    r.hkfcode = row.hkfcode;
    r.name = row.name;
    r.foundDateEpochDay = foundDate;
    r.cacheState = HkFundCapabilityCacheState::FRESH;
    r.observedAtEpochMillis = observedAt;
    r.identitySource = HkFundSource::EAST_MONEY_OVERSEAS;
    r.currencySource = HkFundSource::EAST_MONEY_OVERSEAS;
    if (currency == quotes::HkFundCurrency::UNKNOWN)
        r.lastErrorCode = "HK_FUND_CURRENCY_UNVERIFIED";
    else if (currency != quotes::HkFundCurrency::CNY)
        r.lastErrorCode = "HK_FUND_CURRENCY_UNSUPPORTED";
    return r;
}

HkFundCapabilityResult verifiedNot(const std::string& code, std::int64_t observedAt,
                                   std::optional<std::int64_t> foundDate = std::nullopt)
{
    HkFundCapabilityResult r;
    r.code = code;
    r.isCandidate = true;
    r.identity = quotes::HkFundIdentityState::VERIFIED_NOT_HK_MUTUAL_FUND;
    r.currency = quotes::HkFundCurrency::UNKNOWN;
    r.currencyCapability = quotes::HkFundCurrencyCapability::UNKNOWN;
    r.foundDateEpochDay = foundDate;
    r.cacheState = HkFundCapabilityCacheState::FRESH;
    r.observedAtEpochMillis = observedAt;
    r.identitySource = HkFundSource::EAST_MONEY_OVERSEAS;
    return r;
}

HkFundCapabilityResult unavailable(const std::string& code, quotes::HkFundIdentityState identity, std::string errorCode)
{
    HkFundCapabilityResult r;
    r.code = code;
    r.isCandidate = true;
    r.identity = identity;
    r.currency = quotes::HkFundCurrency::UNKNOWN;
    r.currencyCapability = quotes::HkFundCurrencyCapability::UNKNOWN;
    r.cacheState = HkFundCapabilityCacheState::UNAVAILABLE;
    r.lastErrorCode = std::move(errorCode);
    return r;
}

// A file store that refuses capability files, to make a probe fail after its sources answered.
class RefusingCapabilityStore final : public infrastructure::FileStore {
  public:
    explicit RefusingCapabilityStore(std::filesystem::path root) : inner_(std::move(root)) {}
    std::optional<std::vector<std::uint8_t>> read(std::string_view key) const override { return inner_.read(key); }
    bool write(std::string_view key, std::span<const std::uint8_t> bytes) override
    {
        if (key.starts_with("hk-fund-capability/"))
            throw std::runtime_error("磁盘已满");
        return inner_.write(key, bytes);
    }
    void remove(std::string_view key) override { inner_.remove(key); }
    bool exists(std::string_view key) const override { return inner_.exists(key); }

  private:
    infrastructure::DiskFileStore inner_;
};

// The overseas directory and Danjuan played by a loopback server, a settable clock, and
// repositories over temp folders that can be reopened.
class HkFundCapabilityRepositoryTest : public ::testing::Test {
  protected:
    struct World {
        std::shared_ptr<cache::MarketDataCache> cache;
        std::shared_ptr<infrastructure::FileStore> store;
        std::unique_ptr<HkFundCapabilityRepository> repository;

        HkFundCapabilityRepository& operator*() { return *repository; }
        HkFundCapabilityRepository* operator->() { return repository.get(); }
    };

    void SetUp() override
    {
        folder_ =
            std::filesystem::temp_directory_path() / ("lkx-hkcap-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        infrastructure::setDiagnosticSink([this](const std::string& line) {
            std::lock_guard lock(linesMutex_);
            lines_.push_back(line);
        });
    }

    void TearDown() override
    {
        infrastructure::setDiagnosticSink({});
        std::filesystem::remove_all(folder_);
    }

    // Every row on the first page, with the total announced: a complete directory.
    void serveDirectory(std::vector<Row> rows)
    {
        server_.route(std::string(kDirectoryPath), [rows](const httplib::Request& req, httplib::Response& res) {
            const int page = std::stoi(req.get_param_value("pageindex"));
            common::Json data = common::Json::array();
            if (page == 0) {
                for (const Row& row : rows)
                    data.push_back(rowJson(row));
            }
            const common::Json answer = {{"Code", 1}, {"TotalCount", static_cast<int>(rows.size())}, {"Data", data}};
            res.set_content(answer.dump(), "application/json; charset=utf-8");
        });
    }

    // More rows announced than the walk's 21 pages can read: the walk is cut short.
    void serveCutDirectory(std::vector<Row> rowsOnFirstPage)
    {
        server_.route(std::string(kDirectoryPath),
                      [rowsOnFirstPage](const httplib::Request& req, httplib::Response& res) {
                          const int page = std::stoi(req.get_param_value("pageindex"));
                          common::Json data = common::Json::array();
                          if (page == 0) {
                              for (const Row& row : rowsOnFirstPage)
                                  data.push_back(rowJson(row));
                          }
                          for (int i = static_cast<int>(data.size()); i < 100; ++i) {
                              const std::string n = std::to_string(100000 + page * 100 + i);
                              data.push_back(rowJson({"97" + n.substr(2), "HK" + n, "其他基金" + n, "人民币"}));
                          }
                          const common::Json answer = {{"Code", 1}, {"TotalCount", 5000}, {"Data", data}};
                          res.set_content(answer.dump(), "application/json; charset=utf-8");
                      });
    }

    // A one-page directory answer kept as a file; every page after the first is empty.
    void serveDirectoryFile(const std::string& name)
    {
        const std::string body = provider::sourcetest::fixture("hkcap/" + name);
        server_.route(std::string(kDirectoryPath), [body](const httplib::Request& req, httplib::Response& res) {
            const bool first = req.get_param_value("pageindex") == "0";
            res.set_content(first ? body : R"({"Code": 1, "Data": []})", "application/json; charset=utf-8");
        });
    }

    void failDirectory() { server_.serve(std::string(kDirectoryPath), "<html>503</html>", "text/html"); }

    void serveDanjuan(const std::string& code, const std::string& body) { server_.serve("/djapi/fund/" + code, body); }

    void holdDanjuan(const std::string& code, const std::string& body, Gate& gate)
    {
        server_.route("/djapi/fund/" + code, [body, &gate](const httplib::Request&, httplib::Response& res) {
            gate.pass();
            res.set_content(body, "application/json; charset=utf-8");
        });
    }

    World open(bool withDisk = true, std::shared_ptr<infrastructure::FileStore> store = nullptr)
    {
        World world;
        world.cache = std::make_shared<cache::MarketDataCache>(clock());
        if (withDisk)
            world.store = store ? store : std::make_shared<infrastructure::DiskFileStore>(folder_);
        world.repository = std::make_unique<HkFundCapabilityRepository>(
            makeRepositorySources(server_.transport(), server_.config(), clock()).hkFundCapability, world.cache,
            world.store, clock());
        return world;
    }

    HkFundCapabilityRepository::Clock clock()
    {
        return [this] { return now_.load(); };
    }

    cache::HkFundCapabilityDiskCache diskCache(infrastructure::FileStore& store)
    {
        return cache::HkFundCapabilityDiskCache(store, clock());
    }

    // Directory pages asked for, and how many walks began.
    int directoryPages() const
    {
        return count([](const auto& r) { return r.path == kDirectoryPath; });
    }
    int directoryWalks() const
    {
        return count([](const auto& r) { return r.path == kDirectoryPath && r.param("pageindex") == "0"; });
    }
    int danjuanRequests(const std::string& code) const
    {
        return count([&](const auto& r) { return r.path == "/djapi/fund/" + code; });
    }
    int requests() const { return static_cast<int>(server_.seen().size()); }

    std::vector<std::string> lines()
    {
        std::lock_guard lock(linesMutex_);
        return lines_;
    }

    bool hasCapabilityFile(const std::string& code) const
    {
        return std::filesystem::exists(folder_ / "hk-fund-capability" / (code + ".json"));
    }
    bool hasDirectoryFile() const { return std::filesystem::exists(folder_ / "hk-fund-directory.json"); }

    std::atomic<std::int64_t> now_{kT0};
    std::filesystem::path folder_;
    provider::sourcetest::LoopbackSource server_;

  private:
    static common::Json rowJson(const Row& row)
    {
        return {{"FCODE", row.code}, {"HKFCODE", row.hkfcode}, {"SHORTNAME", row.name}, {"CURRENCY", row.currency}};
    }

    template <class P> int count(P predicate) const
    {
        int n = 0;
        for (const auto& r : server_.seen())
            n += predicate(r) ? 1 : 0;
        return n;
    }

    std::mutex linesMutex_;
    std::vector<std::string> lines_;
};

TEST_F(HkFundCapabilityRepositoryTest, ACodeThatIsNoCandidateIsAnsweredWithoutAnyRequest)
{
    serveDirectory({kCny001});
    World world = open();
    for (const std::string code : {"000001", "96800", "968ABC", "9680011", "", "196800"}) {
        for (const bool force : {false, true}) {
            SCOPED_TRACE(code + (force ? " forced" : ""));
            HkFundCapabilityResult expected;
            expected.code = code;
            expected.isCandidate = false;
            expected.identity = quotes::HkFundIdentityState::NOT_CANDIDATE;
            expected.currency = quotes::HkFundCurrency::UNKNOWN;
            expected.currencyCapability = quotes::HkFundCurrencyCapability::UNKNOWN;
            expected.cacheState = HkFundCapabilityCacheState::UNAVAILABLE;
            EXPECT_EQ(world->capability(code, force), expected);
            EXPECT_FALSE(world.cache->contains("hk-cap:" + code));
            EXPECT_FALSE(world.cache->contains("hk-cap-neg:" + code));
        }
    }
    EXPECT_EQ(requests(), 0);
    EXPECT_FALSE(std::filesystem::exists(folder_));
}

TEST_F(HkFundCapabilityRepositoryTest, TheDirectoryDecidesAndDanjuanConfirmsOrContradicts)
{
    struct Case {
        std::string name;
        bool directoryUp;
        std::string code;
        std::string danjuan;
        HkFundCapabilityResult expected;
        bool savedOnDisk;
        std::string logPrefix; // empty: no line
    };
    const std::int64_t found = epochDay("2016-01-05");
    const std::vector<Case> cases = {
        {"listed, Danjuan broken", true, "968001", kDanjuanBroken,
         verifiedHk(kCny001, quotes::HkFundCurrency::CNY, kT0), true,
         "HkFundCapability: 蛋卷身份探测失败: 数据解析失败：响应不是 JSON 对象"},
        {"listed, Danjuan agrees", true, "968001", danjuanSays("968001", true, "2016-01-05"),
         verifiedHk(kCny001, quotes::HkFundCurrency::CNY, kT0, found), true, ""},
        {"listed in Hong Kong dollars, Danjuan does not know it", true, "968002", kDanjuanUnknown,
         verifiedHk(kHkd002, quotes::HkFundCurrency::HKD, kT0), true, ""},
        {"listed without a currency", true, "968003", danjuanSays("968003", true),
         verifiedHk(kBlank003, quotes::HkFundCurrency::UNKNOWN, kT0), true, ""},
        {"listed, Danjuan says ordinary fund", true, "968001", danjuanSays("968001", false),
         unavailable("968001", quotes::HkFundIdentityState::CONFLICT, "HK_FUND_IDENTITY_CONFLICT"), false, ""},
        {"not listed, Danjuan says mutual recognition", true, "968009", danjuanSays("968009", true),
         unavailable("968009", quotes::HkFundIdentityState::CONFLICT, "HK_FUND_IDENTITY_CONFLICT"), false, ""},
        {"not listed, Danjuan agrees", true, "968009", danjuanSays("968009", false, "2016-01-05"),
         verifiedNot("968009", kT0, found), true, ""},
        {"not listed, Danjuan does not know it", true, "968009", kDanjuanUnknown, verifiedNot("968009", kT0), true, ""},
        {"no directory, Danjuan answers", false, "968001", danjuanSays("968001", true),
         unavailable("968001", quotes::HkFundIdentityState::CANDIDATE_UNVERIFIED, "HK_FUND_IDENTITY_UNVERIFIED"), false,
         "HkFundCapability: 东财目录获取失败: 数据解析失败：响应不是 JSON 对象"},
        {"no directory, Danjuan broken", false, "968001", kDanjuanBroken,
         unavailable("968001", quotes::HkFundIdentityState::FETCH_FAILED, "HK_FUND_IDENTITY_UNVERIFIED"), false,
         "HkFundCapability: 东财目录获取失败: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder_);
        if (c.directoryUp)
            serveDirectoryFile("directory-three-funds.json");
        else
            failDirectory();
        serveDanjuan(c.code, c.danjuan);
        const std::size_t linesBefore = lines().size();
        World world = open();
        // An earlier verified record, which a conflict must remove.
        diskCache(*world.store)
            .saveCapability(c.code, quotes::HkFundIdentityState::VERIFIED_HK_MUTUAL_FUND, quotes::HkFundCurrency::CNY,
                            "OLD", "旧", std::nullopt, HkFundSource::EAST_MONEY_OVERSEAS, kT0 - 40 * kDay,
                            kT0 - 40 * kDay);

        const HkFundCapabilityResult result = world->capability(c.code, false);
        if (c.expected.cacheState == HkFundCapabilityCacheState::FRESH) {
            EXPECT_EQ(result, c.expected);
            EXPECT_EQ(world.cache->peek<HkFundCapabilityResult>("hk-cap:" + c.code), c.expected);
            const auto record = diskCache(*world.store).loadCapability(c.code);
            ASSERT_TRUE(record.has_value());
            EXPECT_EQ(record->fetchedAtEpochMs, kT0);
            EXPECT_EQ(record->identity, c.expected.identity);
            EXPECT_EQ(record->hkfcode, c.expected.hkfcode);
        } else if (c.expected.identity == quotes::HkFundIdentityState::CONFLICT) {
            EXPECT_EQ(result, c.expected);
            EXPECT_EQ(world.cache->peek<HkFundCapabilityResult>("hk-cap-neg:" + c.code), c.expected);
            EXPECT_FALSE(hasCapabilityFile(c.code));
        } else {
            // Unverified: the 40-day-old record on disk answers, marked stale.
            HkFundCapabilityResult stale =
                verifiedHk({c.code, "OLD", "旧", ""}, quotes::HkFundCurrency::CNY, kT0 - 40 * kDay);
            stale.cacheState = HkFundCapabilityCacheState::STALE;
            EXPECT_EQ(result, stale);
            EXPECT_EQ(world.cache->peek<HkFundCapabilityResult>("hk-cap-neg:" + c.code), stale);
            EXPECT_TRUE(hasCapabilityFile(c.code));
            // Without any record the unverified form itself is the answer.
            World bare = open(false);
            EXPECT_EQ(bare->capability(c.code, false), c.expected);
        }
        EXPECT_EQ(c.savedOnDisk,
                  hasCapabilityFile(c.code) && c.expected.cacheState == HkFundCapabilityCacheState::FRESH);
        const auto logged = lines();
        if (c.logPrefix.empty()) {
            EXPECT_EQ(logged.size(), linesBefore);
        } else {
            ASSERT_GT(logged.size(), linesBefore);
            EXPECT_TRUE(logged[linesBefore].starts_with(c.logPrefix)) << logged[linesBefore];
        }
    }
}

TEST_F(HkFundCapabilityRepositoryTest, AnEmptyDirectoryVerifiesNothingAndIsNotKept)
{
    serveDirectory({});
    serveDanjuan("968001", danjuanSays("968001", true));
    World world = open();
    EXPECT_EQ(world->capability("968001", false),
              unavailable("968001", quotes::HkFundIdentityState::CANDIDATE_UNVERIFIED, "HK_FUND_IDENTITY_UNVERIFIED"));
    EXPECT_FALSE(hasDirectoryFile());
    now_ += 121 * kSecond;
    world->capability("968001", false);
    EXPECT_EQ(directoryWalks(), 2);
}

TEST_F(HkFundCapabilityRepositoryTest, AFailedProbeServesTheLastVerifiedAnswerFromMemoryThenHoldsItFor120Seconds)
{
    serveDirectory({kCny001});
    serveDanjuan("968001", danjuanSays("968001", true));
    World world = open(false);
    const HkFundCapabilityResult verified = world->capability("968001", false);
    ASSERT_EQ(verified, verifiedHk(kCny001, quotes::HkFundCurrency::CNY, kT0));

    // A month on, the directory is due again and both sources are down.
    failDirectory();
    serveDanjuan("968001", kDanjuanBroken);
    now_ = kT0 + kThirtyDays + 1;
    EXPECT_EQ(world->capability("968001", true), verified);
    EXPECT_EQ(world.cache->peek<HkFundCapabilityResult>("hk-cap-neg:968001"), verified);
    const int asked = requests();

    now_ += 120 * kSecond;
    EXPECT_EQ(world->capability("968001", false), verified);
    EXPECT_EQ(requests(), asked);
    now_ += 1;
    world->capability("968001", false);
    EXPECT_GT(requests(), asked);
}

TEST_F(HkFundCapabilityRepositoryTest, AFailedProbeAfterReopeningServesTheOldDiskRecordAsStale)
{
    serveDirectory({kCny001});
    serveDanjuan("968001", danjuanSays("968001", true));
    {
        World world = open();
        world->capability("968001", false);
    }
    failDirectory();
    serveDanjuan("968001", kDanjuanBroken);
    now_ = kT0 + 40 * kDay;
    World reopened = open();
    HkFundCapabilityResult stale = verifiedHk(kCny001, quotes::HkFundCurrency::CNY, kT0);
    stale.cacheState = HkFundCapabilityCacheState::STALE;
    EXPECT_EQ(reopened->capability("968001", false), stale);
    EXPECT_EQ(reopened.cache->peek<HkFundCapabilityResult>("hk-cap-neg:968001"), stale);
    EXPECT_EQ(reopened->cachedCapability("968001"), stale);
    const int asked = requests();
    now_ += 100 * kSecond;
    EXPECT_EQ(reopened->capability("968001", false), stale);
    EXPECT_EQ(requests(), asked);
}

TEST_F(HkFundCapabilityRepositoryTest, AVerifiedAnswerLives300SecondsInMemoryAnd30DaysOnDisk)
{
    serveDirectory({kCny001});
    serveDanjuan("968001", danjuanSays("968001", true));
    World world = open();
    const HkFundCapabilityResult first = world->capability("968001", false);
    const int asked = requests();
    // The disk record is changed behind the memory entry's back, to tell the two apart.
    diskCache(*world.store)
        .saveCapability("968001", quotes::HkFundIdentityState::VERIFIED_HK_MUTUAL_FUND, quotes::HkFundCurrency::CNY,
                        "HK1001", "磁盘上的名字", std::nullopt, HkFundSource::EAST_MONEY_OVERSEAS, kT0, kT0);
    HkFundCapabilityResult fromDisk = first;
    fromDisk.name = "磁盘上的名字";

    now_ = kT0 + 300 * kSecond;
    EXPECT_EQ(world->capability("968001", false), first);
    now_ += 1;
    EXPECT_EQ(world->capability("968001", false), fromDisk);
    EXPECT_EQ(world.cache->peek<HkFundCapabilityResult>("hk-cap:968001"), fromDisk);
    EXPECT_EQ(requests(), asked);

    now_ = kT0 + kThirtyDays;
    World reopened = open();
    EXPECT_EQ(reopened->capability("968001", false), fromDisk);
    EXPECT_EQ(requests(), asked);

    now_ = kT0 + kThirtyDays + 1;
    HkFundCapabilityResult stale = fromDisk;
    stale.cacheState = HkFundCapabilityCacheState::STALE;
    EXPECT_EQ(open()->cachedCapability("968001"), stale);
    EXPECT_EQ(open()->capability("968001", false), verifiedHk(kCny001, quotes::HkFundCurrency::CNY, now_));
    EXPECT_EQ(danjuanRequests("968001"), 2);
}

TEST_F(HkFundCapabilityRepositoryTest, WithoutAFileStoreAnAnswerOlderThan300SecondsIsProbedAgain)
{
    serveDirectory({kCny001});
    serveDanjuan("968001", danjuanSays("968001", true));
    World world = open(false);
    world->capability("968001", false);
    now_ += 300 * kSecond;
    world->capability("968001", false);
    EXPECT_EQ(danjuanRequests("968001"), 1);
    EXPECT_EQ(world->cachedCapability("968001"), verifiedHk(kCny001, quotes::HkFundCurrency::CNY, kT0));
    now_ += 1;
    EXPECT_EQ(world->cachedCapability("968001"), std::nullopt);
    EXPECT_EQ(world->capability("968001", false), verifiedHk(kCny001, quotes::HkFundCurrency::CNY, now_));
    EXPECT_EQ(danjuanRequests("968001"), 2);
}

TEST_F(HkFundCapabilityRepositoryTest, TheDirectoryIsReused30DaysInMemoryAndOnDisk)
{
    serveDirectoryFile("directory-three-funds.json");
    for (const std::string code : {"968001", "968002", "968003"})
        serveDanjuan(code, kDanjuanUnknown);
    World world = open();
    world->capability("968001", false);
    EXPECT_EQ(directoryWalks(), 1);
    EXPECT_TRUE(hasDirectoryFile());

    now_ = kT0 + 29 * kDay;
    EXPECT_EQ(world->capability("968002", false).identity, quotes::HkFundIdentityState::VERIFIED_HK_MUTUAL_FUND);
    World reopened = open();
    EXPECT_EQ(reopened->capability("968003", false).identity, quotes::HkFundIdentityState::VERIFIED_HK_MUTUAL_FUND);
    EXPECT_EQ(directoryWalks(), 1);

    now_ = kT0 + kThirtyDays;
    World atTheEdge = open();
    atTheEdge->capability("968002", true);
    EXPECT_EQ(directoryWalks(), 1);

    now_ = kT0 + kThirtyDays + 1;
    world->capability("968003", true);
    EXPECT_EQ(directoryWalks(), 2);
    World afterReload = open();
    afterReload->capability("968002", true);
    EXPECT_EQ(directoryWalks(), 2);
}

TEST_F(HkFundCapabilityRepositoryTest, TheDirectoryWindowEndsOnTodayInShanghai)
{
    serveDirectory({kCny001});
    serveDanjuan("968001", kDanjuanUnknown);
    now_ = kT0 - 7 * 3'600 * kSecond; // 2024-09-30 17:00 UTC, already 1 October in Shanghai
    open(false)->capability("968001", false);
    const auto seen = server_.seen();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front().param("date2"), "2024-10-01");
    EXPECT_EQ(seen.front().param("date1"), "2023-10-02");
}

TEST_F(HkFundCapabilityRepositoryTest, AForcedRefreshProbesAgainButKeepsADirectoryThatListsTheCode)
{
    serveDirectory({kCny001});
    serveDanjuan("968001", danjuanSays("968001", true));
    World world = open();
    world->capability("968001", false);
    now_ += 10 * kSecond;
    EXPECT_EQ(world->capability("968001", true), verifiedHk(kCny001, quotes::HkFundCurrency::CNY, kT0 + 10 * kSecond));
    EXPECT_EQ(danjuanRequests("968001"), 2);
    EXPECT_EQ(directoryWalks(), 1);
}

TEST_F(HkFundCapabilityRepositoryTest, AForcedRefreshReloadsADirectoryThatDoesNotListTheCode)
{
    const Row listedLater{"968009", "HK1009", "新上市基金", "人民币"};
    serveDirectory({kCny001});
    serveDanjuan("968001", kDanjuanUnknown);
    serveDanjuan("968009", kDanjuanUnknown);
    serveDanjuan("968010", kDanjuanUnknown);
    World world = open();
    world->capability("968001", false);
    ASSERT_EQ(directoryWalks(), 1);

    // The fund is listed a day later; unforced calls keep the held directory.
    serveDirectory({kCny001, listedLater});
    now_ = kT0 + kDay;
    EXPECT_EQ(world->capability("968009", false), verifiedNot("968009", now_));
    EXPECT_EQ(directoryWalks(), 1);
    EXPECT_EQ(world->capability("968009", true), verifiedHk(listedLater, quotes::HkFundCurrency::CNY, now_));
    EXPECT_EQ(directoryWalks(), 2);
    const auto saved = diskCache(*world.store).loadDirectory();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->entries.size(), 2u);
    EXPECT_EQ(saved->fetchedAtEpochMs, now_);

    // A directory fetched less than 5 minutes ago is not walked again.
    const std::int64_t reloadedAt = now_;
    now_ = reloadedAt + 300 * kSecond - 1;
    EXPECT_EQ(world->capability("968010", true), verifiedNot("968010", now_));
    EXPECT_EQ(directoryWalks(), 2);
    now_ = reloadedAt + 300 * kSecond;
    world->capability("968010", true);
    EXPECT_EQ(directoryWalks(), 3);

    // A reload that fails keeps the held directory.
    failDirectory();
    now_ += 10 * 60 * kSecond;
    const std::size_t linesBefore = lines().size();
    EXPECT_EQ(world->capability("968010", true), verifiedNot("968010", now_));
    EXPECT_EQ(directoryWalks(), 4);
    ASSERT_EQ(lines().size(), linesBefore + 1);
    EXPECT_TRUE(lines().back().starts_with("HkFundCapability: 东财目录获取失败: "));

    // The disk copy is a held directory too.
    serveDirectory({kCny001, listedLater, {"968011", "HK1011", "又一只", "人民币"}});
    serveDanjuan("968011", kDanjuanUnknown);
    World reopened = open();
    EXPECT_EQ(reopened->capability("968011", false).identity, quotes::HkFundIdentityState::VERIFIED_NOT_HK_MUTUAL_FUND);
    EXPECT_EQ(directoryWalks(), 4);
    EXPECT_EQ(reopened->capability("968011", true).identity, quotes::HkFundIdentityState::VERIFIED_HK_MUTUAL_FUND);
    EXPECT_EQ(directoryWalks(), 5);
}

TEST_F(HkFundCapabilityRepositoryTest, ConcurrentForcedProbesOfUnlistedCodesShareOneReload)
{
    serveDirectory({kCny001});
    for (const std::string code : {"968001", "968021", "968022", "968023"})
        serveDanjuan(code, kDanjuanUnknown);
    World world = open();
    world->capability("968001", false);
    now_ = kT0 + kDay;
    std::vector<std::future<HkFundCapabilityResult>> calls;
    for (const std::string code : {"968021", "968022", "968023"})
        calls.push_back(std::async(std::launch::async, [&, code] { return world->capability(code, true); }));
    for (auto& call : calls)
        EXPECT_EQ(call.get().identity, quotes::HkFundIdentityState::VERIFIED_NOT_HK_MUTUAL_FUND);
    EXPECT_EQ(directoryWalks(), 2);
}

TEST_F(HkFundCapabilityRepositoryTest, ACodeMissingFromADirectoryCutShortIsNotJudged)
{
    serveCutDirectory({kCny001});
    serveDanjuan("968001", kDanjuanUnknown);
    serveDanjuan("968005", kDanjuanUnknown);
    serveDanjuan("968006", danjuanSays("968006", true));
    World world = open();
    EXPECT_EQ(world->capability("968005", false),
              unavailable("968005", quotes::HkFundIdentityState::FETCH_FAILED, "HK_FUND_IDENTITY_UNVERIFIED"));
    EXPECT_EQ(directoryPages(), 21);
    EXPECT_EQ(world->capability("968006", false),
              unavailable("968006", quotes::HkFundIdentityState::CANDIDATE_UNVERIFIED, "HK_FUND_IDENTITY_UNVERIFIED"));
    // What the cut directory does list is verified; the copy is held in memory only.
    EXPECT_EQ(world->capability("968001", false), verifiedHk(kCny001, quotes::HkFundCurrency::CNY, kT0));
    EXPECT_EQ(directoryPages(), 21);
    EXPECT_FALSE(hasDirectoryFile());
    EXPECT_FALSE(hasCapabilityFile("968005"));

    World reopened = open();
    reopened->capability("968005", false);
    EXPECT_EQ(directoryPages(), 42);
}

TEST_F(HkFundCapabilityRepositoryTest, ConcurrentCallsForOneCodeShareOneProbe)
{
    Gate gate;
    serveDirectory({kCny001});
    holdDanjuan("968001", danjuanSays("968001", true), gate);
    World world = open();
    auto first = std::async(std::launch::async, [&] { return world->capability("968001", false); });
    ASSERT_TRUE(gate.awaitWaiters(1));
    std::vector<std::future<HkFundCapabilityResult>> joined;
    for (const bool force : {false, true, false})
        joined.push_back(std::async(std::launch::async, [&, force] { return world->capability("968001", force); }));
    ASSERT_TRUE(eventually([&] { return world->callersInFlight() == 4; }));
    gate.open();
    const HkFundCapabilityResult expected = verifiedHk(kCny001, quotes::HkFundCurrency::CNY, kT0);
    EXPECT_EQ(first.get(), expected);
    for (auto& call : joined)
        EXPECT_EQ(call.get(), expected);
    EXPECT_EQ(danjuanRequests("968001"), 1);
    EXPECT_EQ(directoryWalks(), 1);
}

TEST_F(HkFundCapabilityRepositoryTest, CallersJoinedToAFailingProbeReceiveItsFailure)
{
    Gate gate;
    serveDirectory({kCny001});
    holdDanjuan("968001", danjuanSays("968001", true), gate);
    World world = open(true, std::make_shared<RefusingCapabilityStore>(folder_));
    // Both callers get the one shared exception. Its reference count lives in libstdc++, which
    // ThreadSanitizer does not see, so the callers read and release it one at a time.
    std::mutex handling;
    auto call = [&] {
        try {
            world->capability("968001", false);
            return std::string("no failure");
        } catch (const std::runtime_error& e) {
            std::lock_guard lock(handling);
            return std::string(e.what());
        }
    };
    auto first = std::async(std::launch::async, call);
    ASSERT_TRUE(gate.awaitWaiters(1));
    auto second = std::async(std::launch::async, call);
    ASSERT_TRUE(eventually([&] { return world->callersInFlight() == 2; }));
    gate.open();
    EXPECT_EQ(first.get(), "磁盘已满");
    EXPECT_EQ(second.get(), "磁盘已满");
    EXPECT_EQ(danjuanRequests("968001"), 1);
    EXPECT_FALSE(world.cache->contains("hk-cap:968001"));
    EXPECT_FALSE(world.cache->contains("hk-cap-neg:968001"));
}

TEST_F(HkFundCapabilityRepositoryTest, ACancelledProbeLeavesNoAnswerBehind)
{
    Gate gate;
    serveDirectory({kCny001});
    holdDanjuan("968001", danjuanSays("968001", true), gate);
    World world = open();
    std::stop_source stop;
    auto cancelled =
        std::async(std::launch::async, [&] { return world->capability("968001", false, stop.get_token()); });
    ASSERT_TRUE(gate.awaitWaiters(1));
    stop.request_stop();
    EXPECT_THROW(cancelled.get(), OperationCancelled);
    gate.open();
    EXPECT_FALSE(world.cache->contains("hk-cap:968001"));
    EXPECT_FALSE(world.cache->contains("hk-cap-neg:968001"));
    EXPECT_FALSE(hasCapabilityFile("968001"));
    EXPECT_TRUE(lines().empty());

    // Already cancelled: nothing is asked.
    std::stop_source early;
    early.request_stop();
    const int asked = requests();
    EXPECT_THROW(world->capability("968001", true, early.get_token()), OperationCancelled);
    EXPECT_EQ(requests(), asked);

    // The next call probes afresh.
    EXPECT_EQ(world->capability("968001", false), verifiedHk(kCny001, quotes::HkFundCurrency::CNY, kT0));
}

TEST_F(HkFundCapabilityRepositoryTest, ACancelledJoinedCallerLeavesWhileTheProbeGoesOn)
{
    Gate gate;
    serveDirectory({kCny001});
    holdDanjuan("968001", danjuanSays("968001", true), gate);
    World world = open();
    auto leader = std::async(std::launch::async, [&] { return world->capability("968001", false); });
    ASSERT_TRUE(gate.awaitWaiters(1));
    std::stop_source stop;
    auto joined = std::async(std::launch::async, [&] { return world->capability("968001", false, stop.get_token()); });
    ASSERT_TRUE(eventually([&] { return world->callersInFlight() == 2; }));
    stop.request_stop();
    EXPECT_THROW(joined.get(), OperationCancelled);
    gate.open();
    EXPECT_EQ(leader.get(), verifiedHk(kCny001, quotes::HkFundCurrency::CNY, kT0));
    EXPECT_EQ(danjuanRequests("968001"), 1);
}

TEST_F(HkFundCapabilityRepositoryTest, ACallerWaitingForAnotherCodesDirectoryWalkCanBeCancelled)
{
    Gate gate;
    server_.route(std::string(kDirectoryPath), [&gate](const httplib::Request&, httplib::Response& res) {
        gate.pass();
        res.set_content(R"({"Code": 1, "TotalCount": 1, "Data": [{"FCODE": "968001", "HKFCODE": "HK1001"}]})",
                        "application/json");
    });
    serveDanjuan("968001", kDanjuanUnknown);
    serveDanjuan("968002", kDanjuanUnknown);
    World world = open();
    auto walking = std::async(std::launch::async, [&] { return world->capability("968001", false); });
    ASSERT_TRUE(gate.awaitWaiters(1));
    std::stop_source stop;
    auto waiting = std::async(std::launch::async, [&] { return world->capability("968002", false, stop.get_token()); });
    ASSERT_TRUE(eventually([&] { return world->callersInFlight() == 2; }));
    stop.request_stop();
    EXPECT_EQ(waiting.wait_for(std::chrono::seconds(2)), std::future_status::ready);
    EXPECT_THROW(waiting.get(), OperationCancelled);
    gate.open();
    EXPECT_EQ(walking.get().identity, quotes::HkFundIdentityState::VERIFIED_HK_MUTUAL_FUND);
    EXPECT_FALSE(world.cache->contains("hk-cap-neg:968002"));
    EXPECT_EQ(danjuanRequests("968002"), 0);
}

TEST_F(HkFundCapabilityRepositoryTest, CodesAreTrimmedAndCachedAnswersComeFromMemoryOrDiskOnly)
{
    serveDirectory({kCny001});
    serveDanjuan("968001", kDanjuanUnknown);
    World world = open();
    EXPECT_EQ(world->cachedCapability("968001"), std::nullopt);
    EXPECT_EQ(world->capability(" 968001\t", false), verifiedHk(kCny001, quotes::HkFundCurrency::CNY, kT0));
    EXPECT_EQ(world->cachedCapability("968001 "), verifiedHk(kCny001, quotes::HkFundCurrency::CNY, kT0));
    EXPECT_EQ(requests(), 2);
}

} // namespace
} // namespace lkx::marketdata::repository
