#include "marketdata/cache/HkFundCapabilityDiskCache.h"

#include "marketdata/cache/tests/DiskCacheTestSupport.h"

namespace lkx::marketdata::cache {
namespace {

using model::HkFundCurrency;
using model::HkFundIdentityState;
using model::HkFundSource;

class HkFundCapabilityDiskCacheTest : public testing::DiskCacheTest {
  protected:
    HkFundCapabilityDiskCache cache_{disk_, [this] { return now_; }};
};

TEST_F(HkFundCapabilityDiskCacheTest, BareCapabilityRoundTripsWithOnlyRequiredMembers)
{
    ASSERT_TRUE(cache_.saveCapability("968001", quotes::HkFundIdentityState::VERIFIED_HK_MUTUAL_FUND,
                                      quotes::HkFundCurrency::CNY, std::nullopt, std::nullopt, std::nullopt,
                                      std::nullopt, std::nullopt, now_));
    EXPECT_EQ(fileText("hk-fund-capability/968001.json"),
              R"({"schemaVersion":1,"record":{"code":"968001","identity":"VERIFIED_HK_MUTUAL_FUND","currency":"CNY"},)"
              R"("fetchedAtEpochMs":1700000000000})");
    LoadedCapability expected;
    expected.code = "968001";
    expected.identity = quotes::HkFundIdentityState::VERIFIED_HK_MUTUAL_FUND;
    expected.currency = quotes::HkFundCurrency::CNY;
    expected.fetchedAtEpochMs = now_;
    expected.isFresh = true;
    EXPECT_EQ(cache_.loadCapability("968001"), expected);
}

TEST_F(HkFundCapabilityDiskCacheTest, FullCapabilityRoundTripsAfterReopen)
{
    ASSERT_TRUE(cache_.saveCapability("968002", quotes::HkFundIdentityState::CONFLICT, quotes::HkFundCurrency::HKD,
                                      "HK0001", "某基金", 19000, HkFundSource::DANJUAN, 123, now_ - 10));
    infrastructure::DiskFileStore reopened(folder_.path());
    const auto loaded = HkFundCapabilityDiskCache(reopened, [this] { return now_; }).loadCapability("968002");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->hkfcode, "HK0001");
    EXPECT_EQ(loaded->name, "某基金");
    EXPECT_EQ(loaded->foundDateEpochDay, 19000);
    EXPECT_EQ(loaded->identitySource, HkFundSource::DANJUAN);
    EXPECT_EQ(loaded->observedAtEpochMillis, 123);
    EXPECT_EQ(loaded->fetchedAtEpochMs, now_ - 10);
}

TEST_F(HkFundCapabilityDiskCacheTest, FreshForThirtyDaysBoundIncluded)
{
    const std::int64_t t = now_;
    ASSERT_TRUE(cache_.saveCapability("968003", quotes::HkFundIdentityState::NOT_CANDIDATE,
                                      quotes::HkFundCurrency::UNKNOWN, std::nullopt, std::nullopt, std::nullopt,
                                      std::nullopt, std::nullopt, t));
    now_ = t + 2'592'000'000;
    EXPECT_TRUE(cache_.loadCapability("968003")->isFresh);
    now_ = t + 2'592'000'001;
    EXPECT_FALSE(cache_.loadCapability("968003")->isFresh);
    EXPECT_TRUE(fileExists("hk-fund-capability/968003.json"));
}

TEST_F(HkFundCapabilityDiskCacheTest, UnusableCapabilityFilesAreDeleted)
{
    const std::string key = "hk-fund-capability/968004.json";
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"other version",
         R"({"schemaVersion":2,"record":{"code":"968004","identity":"CONFLICT","currency":"CNY"},"fetchedAtEpochMs":1})"},
        {"other code",
         R"({"schemaVersion":1,"record":{"code":"968009","identity":"CONFLICT","currency":"CNY"},"fetchedAtEpochMs":1})"},
        {"unknown identity",
         R"({"schemaVersion":1,"record":{"code":"968004","identity":"MAYBE","currency":"CNY"},"fetchedAtEpochMs":1})"},
        {"unknown currency",
         R"({"schemaVersion":1,"record":{"code":"968004","identity":"CONFLICT","currency":"cny"},"fetchedAtEpochMs":1})"},
        {"no record", R"({"schemaVersion":1,"fetchedAtEpochMs":1})"},
        {"not JSON", "{"},
    };
    for (const auto& c : cases) {
        writeFile(key, c.text);
        EXPECT_EQ(cache_.loadCapability("968004"), std::nullopt) << c.what;
        EXPECT_FALSE(fileExists(key)) << c.what;
    }
}

TEST_F(HkFundCapabilityDiskCacheTest, UnknownSourceIsAbsentAndExtraMembersAreIgnored)
{
    const std::string key = "hk-fund-capability/968005.json";
    writeFile(key, R"({"schemaVersion":1,"record":{"code":"968005","identity":"CONFLICT","currency":"USD",)"
                   R"("identitySource":"ELSEWHERE","newField":1},"fetchedAtEpochMs":1,"more":{}})");
    const auto loaded = cache_.loadCapability("968005");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->identitySource, std::nullopt);
    EXPECT_EQ(loaded->currency, quotes::HkFundCurrency::USD);
    EXPECT_TRUE(fileExists(key));
}

TEST_F(HkFundCapabilityDiskCacheTest, RemoveAndMissingFiles)
{
    EXPECT_EQ(cache_.loadCapability("968006"), std::nullopt);
    EXPECT_TRUE(std::filesystem::is_empty(folder_.path()));
    ASSERT_TRUE(cache_.saveCapability("968006", quotes::HkFundIdentityState::CONFLICT, quotes::HkFundCurrency::CNY,
                                      std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 1));
    cache_.remove("968006");
    EXPECT_FALSE(fileExists("hk-fund-capability/968006.json"));
    EXPECT_FALSE(cache_.saveCapability("../968006", quotes::HkFundIdentityState::CONFLICT, quotes::HkFundCurrency::CNY,
                                       std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 1));
}

model::HkFundDirectoryEntry entry(std::string code, quotes::HkFundCurrency currency, std::string currencyRaw)
{
    model::HkFundDirectoryEntry e;
    e.code = std::move(code);
    e.hkfcode = "HK" + e.code;
    e.name = "基金" + e.code;
    e.currencyRaw = std::move(currencyRaw);
    e.currency = currency;
    return e;
}

TEST_F(HkFundCapabilityDiskCacheTest, DirectoryRoundTripsAndLeavesEmptyPurchaseFlagOut)
{
    auto a = entry("968001", quotes::HkFundCurrency::CNY, "人民币");
    a.nav = 1.05;
    a.navDateEpochDay = 19800;
    a.purchasableRaw = "1";
    const auto b = entry("968002", quotes::HkFundCurrency::HKD, "");
    ASSERT_TRUE(cache_.saveDirectory({a, b}, now_));
    EXPECT_EQ(
        fileText("hk-fund-directory.json").find("purchasableRaw", fileText("hk-fund-directory.json").find("968002")),
        std::string::npos);
    const auto loaded = cache_.loadDirectory();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, (LoadedDirectory{{a, b}, now_, true}));
}

TEST_F(HkFundCapabilityDiskCacheTest, DirectoryRowsWithUnknownCurrenciesAreDropped)
{
    const std::string key = "hk-fund-directory.json";
    const std::string row1 =
        R"({"code":"968001","hkfcode":"H1","name":"A","currencyRaw":"元","currency":"CNY","nav":null})";
    const std::string row2 = R"({"code":"968002","hkfcode":"H2","name":"B","currencyRaw":"","currency":"EUR"})";
    const std::string row3 = R"({"code":"968003","hkfcode":"H3","name":"C","currencyRaw":"","currency":"USD"})";
    writeFile(key, R"({"schemaVersion":1,"rows":[)" + row1 + "," + row2 + "," + row3 + R"(],"fetchedAtEpochMs":5})");
    const auto loaded = cache_.loadDirectory();
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->entries.size(), 2u);
    EXPECT_EQ(loaded->entries[0].nav, std::nullopt);
    EXPECT_EQ(loaded->entries[0].purchasableRaw, "");
    EXPECT_EQ(loaded->entries[1].code, "968003");

    struct Case {
        const char* what;
        std::string text;
    };
    const Case unusable[] = {
        {"every row unknown", R"({"schemaVersion":1,"rows":[)" + row2 + R"(],"fetchedAtEpochMs":5})"},
        {"no rows", R"({"schemaVersion":1,"rows":[],"fetchedAtEpochMs":5})"},
        {"other version", R"({"schemaVersion":2,"rows":[)" + row1 + R"(],"fetchedAtEpochMs":5})"},
        {"broken", "[]"},
    };
    for (const auto& c : unusable) {
        writeFile(key, c.text);
        EXPECT_EQ(cache_.loadDirectory(), std::nullopt) << c.what;
        EXPECT_FALSE(fileExists(key)) << c.what;
    }
}

TEST_F(HkFundCapabilityDiskCacheTest, AnEmptyDirectoryIsWrittenAndDiscardedOnLoad)
{
    ASSERT_TRUE(cache_.saveDirectory({}, now_));
    EXPECT_TRUE(fileExists("hk-fund-directory.json"));
    EXPECT_EQ(cache_.loadDirectory(), std::nullopt);
    EXPECT_FALSE(fileExists("hk-fund-directory.json"));
}

} // namespace
} // namespace lkx::marketdata::cache
