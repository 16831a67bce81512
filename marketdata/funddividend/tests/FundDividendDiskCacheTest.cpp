#include "marketdata/funddividend/FundDividendDiskCache.h"

#include "marketdata/cache/tests/TempFolder.h"
#include "marketdata/funddividend/tests/DividendPageServer.h"
#include "marketdata/infrastructure/FileStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace lkx::marketdata::funddividend {
namespace {

constexpr std::int64_t kFetchedAt = 1'700'000'000'000;
constexpr std::int64_t kWeek = 604'800'000;

FundDividendRecord sampleRecord()
{
    return FundDividendRecord{"005827",
                              19737,
                              19738,
                              0.015,
                              "每份派现金0.0150元",
                              19740,
                              "eastmoney-fhsp",
                              "fhsp:005827@19738",
                              std::nullopt,
                              FundDividendParseStatus::PARSED};
}

class FundDividendDiskCacheTest : public ::testing::Test {
  protected:
    std::filesystem::path fileOf(const std::string& code) const
    {
        return folder_.path() / FundDividendDiskCache::cacheKey(code);
    }
    void plant(const std::string& code, const std::string& fixtureName) const
    {
        std::filesystem::create_directories(fileOf(code).parent_path());
        std::ofstream(fileOf(code), std::ios::binary) << testing::fixture(fixtureName);
    }
    std::string fileText(const std::string& code) const
    {
        std::ifstream in(fileOf(code), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    cache::testing::TempFolder folder_;
    infrastructure::DiskFileStore store_{folder_.path()};
    std::int64_t now_ = kFetchedAt;
    FundDividendDiskCache disk_{store_, [this] { return now_; }};
};

TEST_F(FundDividendDiskCacheTest, SavedRecordsReadBackAfterReopeningTheStore)
{
    disk_.save("005827", {sampleRecord()}, kFetchedAt);
    EXPECT_EQ(fileText("005827"), testing::fixture("funddiv-valid.json"));

    infrastructure::DiskFileStore reopened(folder_.path());
    const FundDividendDiskCache again(reopened, [this] { return now_; });
    const auto loaded = again.load("005827");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, (LoadedFundDividends{{sampleRecord()}, kFetchedAt, true}));
}

TEST_F(FundDividendDiskCacheTest, FreshForExactlySevenDaysAndWhenFetchedInTheFuture)
{
    plant("005827", "funddiv-valid.json");
    const std::vector<std::pair<std::int64_t, bool>> cases = {
        {kFetchedAt + kWeek, true}, {kFetchedAt + kWeek + 1, false}, {kFetchedAt - 1, true}};
    for (const auto& [now, fresh] : cases) {
        now_ = now;
        const auto loaded = disk_.load("005827");
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->isFresh, fresh) << now - kFetchedAt;
    }
    // An outdated file is never deleted for its age.
    EXPECT_TRUE(std::filesystem::exists(fileOf("005827")));
}

TEST_F(FundDividendDiskCacheTest, UnusableFilesAreDeletedWhenRead)
{
    for (const char* name :
         {"funddiv-other-code.json", "funddiv-schema-2.json", "funddiv-provider-2.json",
          "funddiv-record-key-missing.json", "funddiv-fetched-at-text.json", "funddiv-broken.json", "empty.html"}) {
        SCOPED_TRACE(name);
        plant("005827", name);
        EXPECT_FALSE(disk_.load("005827"));
        EXPECT_FALSE(std::filesystem::exists(fileOf("005827")));
    }
    EXPECT_FALSE(disk_.load("005827")); // no file at all
}

TEST_F(FundDividendDiskCacheTest, UnknownKeysAreIgnored)
{
    plant("005827", "funddiv-extra-keys.json");
    const auto loaded = disk_.load("005827");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->records, std::vector<FundDividendRecord>{sampleRecord()});
}

TEST_F(FundDividendDiskCacheTest, CodesThatAreNoFileNamesNameNoFile)
{
    for (const std::string& code : std::vector<std::string>{"../005827", "a/b", "", ".."}) {
        SCOPED_TRACE(code);
        disk_.save(code, {sampleRecord()}, kFetchedAt);
        EXPECT_FALSE(disk_.load(code));
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder_.path()));
    EXPECT_FALSE(std::filesystem::exists(folder_.path().parent_path() / "005827.json"));
}

TEST_F(FundDividendDiskCacheTest, AWriteTheStoreRefusesThrows)
{
    const auto blocker = folder_.path() / "not-a-folder";
    std::ofstream(blocker) << "x";
    infrastructure::DiskFileStore blocked(blocker / "cache");
    FundDividendDiskCache disk(blocked, [this] { return now_; });
    EXPECT_THROW(disk.save("005827", {sampleRecord()}, kFetchedAt), std::runtime_error);
}

} // namespace
} // namespace lkx::marketdata::funddividend
