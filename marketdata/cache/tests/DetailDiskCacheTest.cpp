#include "marketdata/cache/DetailDiskCache.h"

#include "marketdata/cache/FundAssetProfileDiskCache.h"
#include "marketdata/cache/HkFundCapabilityDiskCache.h"
#include "marketdata/cache/tests/DiskCacheTestSupport.h"

namespace lkx::marketdata::cache {
namespace {

class DetailDiskCacheTest : public testing::DiskCacheTest {
  protected:
    DetailDiskCache cache_{disk_};
};

model::FundDetail sampleDetail()
{
    model::FundDetail detail;
    detail.code = "000001";
    detail.name = "华夏成长混合";
    model::NavPoint point;
    point.date = model::LocalDate::parse("2024-03-01");
    point.nav = 1.2345;
    point.dailyReturn = 0.52;
    detail.navTrend.push_back(point);
    detail.returns.m1 = 1.5;
    return detail;
}

TEST_F(DetailDiskCacheTest, SavedDetailLoadsBackAfterReopen)
{
    ASSERT_TRUE(cache_.save(sampleDetail(), "000001"));
    infrastructure::DiskFileStore reopened(folder_.path());
    EXPECT_EQ(DetailDiskCache(reopened).load("000001"), sampleDetail());
    EXPECT_EQ(cache_.load("000002"), std::nullopt);
}

TEST_F(DetailDiskCacheTest, DefaultsAreLeftOutAndReadBackAsDefaults)
{
    model::FundDetail bare;
    bare.code = "000003";
    ASSERT_TRUE(cache_.save(bare, "000003"));
    EXPECT_EQ(fileText("fund-detail/000003.json"), R"({"code":"000003"})");
    EXPECT_EQ(cache_.load("000003"), bare);
}

TEST_F(DetailDiskCacheTest, UnknownKeysAreSkippedAndBrokenFilesAreAbsentButKept)
{
    writeFile("fund-detail/000004.json", R"({"code":"000004","name":"x","futureField":{"a":1}})");
    const auto loaded = cache_.load("000004");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->name, "x");

    writeFile("fund-detail/000005.json", R"({"code":"000005","navTrend":[{"date":"2024-03-01","na)");
    EXPECT_EQ(cache_.load("000005"), std::nullopt);
    EXPECT_TRUE(fileExists("fund-detail/000005.json"));
}

TEST_F(DetailDiskCacheTest, CodesThatAreNotCodesNameNoFile)
{
    EXPECT_FALSE(cache_.save(sampleDetail(), "../escape"));
    EXPECT_FALSE(cache_.save(sampleDetail(), ""));
    EXPECT_FALSE(std::filesystem::exists(folder_.path().parent_path() / "escape.json"));
    EXPECT_EQ(cache_.load("../000001"), std::nullopt);
}

// A detail saved for the code "hk-fund-directory" once overwrote the directory file, and one for
// "asset-class-000001" the asset profile of 000001: each kind keeps to its own folder now.
TEST_F(DetailDiskCacheTest, NoCodeReachesTheFilesOfAnotherKind)
{
    HkFundCapabilityDiskCache capabilities(disk_, [this] { return now_; });
    ASSERT_TRUE(capabilities.saveDirectory({}, now_));
    FundAssetProfileDiskCache profiles(disk_, [this] { return now_; });
    model::FundAssetProfile profile;
    profile.code = "000001";
    profile.fetchedAtEpochMs = now_;
    ASSERT_TRUE(profiles.save(profile));
    const std::string directory = fileText("hk-fund-directory.json");
    const std::string profileText = fileText("asset-class/000001.json");

    for (const char* code : {"hk-fund-directory", "asset-class-000001", "fee-000001", "funddiv-000001"}) {
        model::FundDetail detail;
        detail.code = code;
        ASSERT_TRUE(cache_.save(detail, code)) << code;
        EXPECT_TRUE(fileExists("fund-detail/" + std::string(code) + ".json")) << code;
    }
    EXPECT_EQ(fileText("hk-fund-directory.json"), directory);
    EXPECT_EQ(fileText("asset-class/000001.json"), profileText);
    EXPECT_TRUE(profiles.load("000001"));
}

} // namespace
} // namespace lkx::marketdata::cache
