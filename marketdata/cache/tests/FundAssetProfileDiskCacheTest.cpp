#include "marketdata/cache/FundAssetProfileDiskCache.h"

#include "core/common/Json.h"
#include "marketdata/cache/tests/DiskCacheTestSupport.h"

namespace lkx::marketdata::cache {
namespace {

using model::FundAssetProfileSource;

class FundAssetProfileDiskCacheTest : public testing::DiskCacheTest {
  protected:
    FundAssetProfileDiskCache cache_{disk_, [this] { return now_; }};
};

model::FundAssetProfile profileOf(std::string code, std::int64_t fetchedAt)
{
    model::FundAssetProfile p;
    p.code = std::move(code);
    p.fetchedAtEpochMs = fetchedAt;
    p.source = FundAssetProfileSource::MOBILE_ALLOCATION;
    return p;
}

TEST_F(FundAssetProfileDiskCacheTest, FreshForSevenDaysBoundIncluded)
{
    const std::int64_t t = now_;
    auto profile = profileOf("000001", t);
    profile.stockPercent = 80.5;
    profile.allocationQuarter = "2024-03-31";
    ASSERT_TRUE(cache_.save(profile));
    struct Case {
        std::int64_t now;
        bool fresh;
    };
    for (const Case c : {Case{t + 604'800'000, true}, Case{t + 604'800'001, false}, Case{t - 5, true}}) {
        now_ = c.now;
        EXPECT_EQ(cache_.load("000001"), (LoadedProfile{profile, t, c.fresh})) << c.now - t;
    }
    EXPECT_TRUE(fileExists("asset-class/000001.json")) << "a stale file is kept";
}

TEST_F(FundAssetProfileDiskCacheTest, OnlyPresentValuesAreWritten)
{
    const auto profile = profileOf("000002", 42);
    ASSERT_TRUE(cache_.save(profile));
    EXPECT_EQ(fileText("asset-class/000002.json"),
              R"({"schemaVersion":1,"profile":{"code":"000002","fetchedAtEpochMs":42,"source":"MOBILE_ALLOCATION"},)"
              R"("fetchedAtEpochMs":42,"source":"MOBILE_ALLOCATION"})");
    infrastructure::DiskFileStore reopened(folder_.path());
    const auto loaded = FundAssetProfileDiskCache(reopened, [] { return std::int64_t{42}; }).load("000002");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->profile, profile);
}

TEST_F(FundAssetProfileDiskCacheTest, UnusableFilesAreDeleted)
{
    const std::string profile = R"("profile":{"code":"000003","fetchedAtEpochMs":1,"source":"MOBILE_ALLOCATION"})";
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"other version",
         R"({"schemaVersion":2,)" + profile + R"(,"fetchedAtEpochMs":1,"source":"MOBILE_ALLOCATION"})"},
        {"other code",
         R"({"schemaVersion":1,"profile":{"code":"000009","fetchedAtEpochMs":1,"source":"MOBILE_ALLOCATION"},)"
         R"("fetchedAtEpochMs":1,"source":"MOBILE_ALLOCATION"})"},
        {"sources disagree", R"({"schemaVersion":1,)" + profile + R"(,"fetchedAtEpochMs":1,"source":"PINGZHONGDATA"})"},
        {"not JSON", "garbage"},
        {"no fetch time", R"({"schemaVersion":1,)" + profile + R"(,"source":"MOBILE_ALLOCATION"})"},
        {"unknown source", R"({"schemaVersion":1,)" + profile + R"(,"fetchedAtEpochMs":1,"source":"ELSEWHERE"})"},
        {"wrong type", R"({"schemaVersion":"1",)" + profile + R"(,"fetchedAtEpochMs":1,"source":"MOBILE_ALLOCATION"})"},
    };
    for (const auto& c : cases) {
        writeFile("asset-class/000003.json", c.text);
        EXPECT_EQ(cache_.load("000003"), std::nullopt) << c.what;
        EXPECT_FALSE(fileExists("asset-class/000003.json")) << c.what;
    }
}

TEST_F(FundAssetProfileDiskCacheTest, ExtraKeysAreIgnoredAndMissingFilesAreNotTouched)
{
    writeFile("asset-class/000004.json",
              R"({"schemaVersion":1,"profile":{"code":"000004","fetchedAtEpochMs":1,"source":"PINGZHONGDATA","x":1},)"
              R"("fetchedAtEpochMs":1,"source":"PINGZHONGDATA","extra":true})");
    const auto loaded = cache_.load("000004");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->profile.source, FundAssetProfileSource::PINGZHONGDATA);
    EXPECT_EQ(cache_.load("000005"), std::nullopt);
}

TEST_F(FundAssetProfileDiskCacheTest, ExtremeTimesDoNotOverflow)
{
    writeFile("asset-class/000006.json",
              R"({"schemaVersion":1,"profile":{"code":"000006","fetchedAtEpochMs":1,"source":"PINGZHONGDATA"},)"
              R"("fetchedAtEpochMs":-9223372036854775807,"source":"PINGZHONGDATA"})");
    const auto loaded = cache_.load("000006");
    ASSERT_TRUE(loaded);
    EXPECT_FALSE(loaded->isFresh);
}

TEST_F(FundAssetProfileDiskCacheTest, NonFiniteFiguresCannotBeSaved)
{
    auto profile = profileOf("000007", 1);
    profile.netAsset = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(cache_.save(profile), common::JsonEncodeError);
    EXPECT_FALSE(fileExists("asset-class/000007.json"));
    EXPECT_FALSE(cache_.save(profileOf("../x", 1)));
}

} // namespace
} // namespace lkx::marketdata::cache
