#include "marketdata/repository/dailyhistory/StockDailyHistoryDiskCache.h"

#include "core/common/DoubleText.h"
#include "marketdata/cache/JsonFiles.h"
#include "marketdata/cache/tests/TempFolder.h"
#include "marketdata/repository/dailyhistory/DailyRangeDiskV1.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace lkx::marketdata::repository::dailyhistory {
namespace {

using model::StockDailyHistoryRangeResult;
using model::StockExecutionNormalization;

StockDailyHistoryRangeResult sample(std::optional<StockExecutionNormalization> normalization = std::nullopt)
{
    StockDailyHistoryRangeResult r;
    r.points = {{19701, 10.5}, {19702, 1.0E-5}, {19705, 12345678.25}};
    r.marketDays = {19701, 19702, 19705};
    r.requestedFrom = 19700;
    r.requestedTo = 19730;
    r.completeFrom = 19701;
    r.completeThrough = 19705;
    r.lastPricedEpochDay = 19705;
    r.leadingAnchorClose = 10.25;
    r.isAuthoritativeComplete = true;
    r.source = "eastmoney";
    r.fetchedAt = 1'700'000'000'123;
    r.executionNormalization = std::move(normalization);
    r.priceSeriesFingerprint =
        model::computeStockPriceSeriesFingerprint(r.points, "qfq", r.source, r.executionNormalization);
    return r;
}

class StockDailyHistoryDiskCacheTest : public ::testing::Test {
  protected:
    cache::testing::TempFolder folder;
    std::shared_ptr<infrastructure::DiskFileStore> store =
        std::make_shared<infrastructure::DiskFileStore>(folder.path());
    StockDailyHistoryDiskCache disk{store};

    // A new store and cache over the same folder, as after a restart.
    StockDailyHistoryDiskCache reopened() const
    {
        return StockDailyHistoryDiskCache(std::make_shared<infrastructure::DiskFileStore>(folder.path()));
    }
    std::string text(const std::string& path) const { return cache::utf8TextOf(*store->read(path)); }
    void write(const std::string& path, const std::string& content) { store->write(path, cache::bytesOf(content)); }
};

TEST_F(StockDailyHistoryDiskCacheTest, FileNamesKeepTheFlagsAndRefuseUnsafeSecids)
{
    EXPECT_EQ(StockDailyHistoryDiskCache::file("1.600519", 19700, 19730, true),
              "stock-daily-n/1.600519/19700..19730.json");
    EXPECT_EQ(StockDailyHistoryDiskCache::file("1.600519", -5, 3, false), "stock-daily/1.600519/-5..3.json");
    for (const std::string bad : {"", ".", "..", "a/b", "../x", ".hidden", "1.600519\n"})
        EXPECT_FALSE(StockDailyHistoryDiskCache::file(bad, 1, 2, false)) << bad;

    disk.save("1.600519", sample(), false);
    EXPECT_TRUE(reopened().load("1.600519", 19700, 19730, false));
    EXPECT_FALSE(reopened().load("1.600519", 19700, 19730, true)) << "never read for the other flag";
    disk.save("..", sample(), false);
    EXPECT_FALSE(store->exists("stock-daily/.."));
}

TEST_F(StockDailyHistoryDiskCacheTest, ARangeRoundTripsWithItsFingerprint)
{
    StockExecutionNormalization empty;
    StockExecutionNormalization some;
    some.transforms[19705] = {0.8, 0.0};
    some.transforms[19701] = {1.0, -0.5};
    for (const auto& normalization :
         {std::optional<StockExecutionNormalization>{}, std::optional<StockExecutionNormalization>{empty},
          std::optional<StockExecutionNormalization>{some}}) {
        const auto original = sample(normalization);
        disk.save("1.600519", original, true);
        const auto loaded = reopened().load("1.600519", 19700, 19730, true);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(*loaded, original);
    }
    const std::string written = text("stock-daily-n/1.600519/19700..19730.json");
    EXPECT_EQ(written, R"({"requestedFrom":19700,"requestedTo":19730,"completeFrom":19701,"completeThrough":19705,)"
                       R"("lastPricedEpochDay":19705,"leadingAnchorClose":10.25,"isAuthoritativeComplete":true,)"
                       R"("source":"eastmoney","fetchedAt":1700000000123,"marketDays":[19701,19702,19705],)"
                       R"("points":[{"epochDay":19701,"close":10.5},{"epochDay":19702,"close":1.0E-5},)"
                       R"({"epochDay":19705,"close":1.234567825E7}],)"
                       R"("normalizationTransforms":[{"epochDay":19701,"multiplier":1.0,"offset":-0.5},)"
                       R"({"epochDay":19705,"multiplier":0.8,"offset":0.0}]})");
}

TEST_F(StockDailyHistoryDiskCacheTest, AbsentFieldsAreWrittenAsNullAndTheKeyLeftOut)
{
    auto r = sample();
    r.points.clear();
    r.completeFrom.reset();
    r.completeThrough.reset();
    r.lastPricedEpochDay.reset();
    r.leadingAnchorClose.reset();
    r.priceSeriesFingerprint = model::computeStockPriceSeriesFingerprint({}, "qfq", r.source, std::nullopt);
    disk.save("1.600519", r, false);
    const std::string written = text("stock-daily/1.600519/19700..19730.json");
    EXPECT_NE(written.find(R"("completeFrom":null,"completeThrough":null,"lastPricedEpochDay":null,)"
                           R"("leadingAnchorClose":null)"),
              std::string::npos);
    EXPECT_EQ(written.find("normalizationTransforms"), std::string::npos);
    EXPECT_EQ(reopened().load("1.600519", 19700, 19730, false), r);
}

TEST_F(StockDailyHistoryDiskCacheTest, FilesAreReadAsTheyAreOrNotAtAll)
{
    const std::string path = "stock-daily/1.600519/19700..19730.json";
    const std::string base = R"("requestedTo":19730,"completeFrom":null,"completeThrough":null,)"
                             R"("lastPricedEpochDay":null,"leadingAnchorClose":null,"isAuthoritativeComplete":true,)"
                             R"("source":"tencent","marketDays":[],)";
    struct Case {
        std::string name;
        std::string content;
        bool loads;
    };
    const std::vector<Case> cases = {
        {"complete", "{\"requestedFrom\":19700," + base + R"("fetchedAt":1,"points":[]})", true},
        {"fetchedAt missing", "{\"requestedFrom\":19700," + base + R"("points":[]})", false},
        {"extra keys", "{\"requestedFrom\":19700," + base + R"("fetchedAt":1,"points":[],"note":{"x":[1]}})", true},
        {"keys in another order", R"({"points":[],"fetchedAt":1,)" + base + "\"requestedFrom\":19700}", true},
        {"exponent numbers",
         "{\"requestedFrom\":19700," + base +
             R"("fetchedAt":1,"points":[{"epochDay":19701,"close":1.0E-5},{"epochDay":19702,"close":2e3}]})",
         true},
        {"a null point", "{\"requestedFrom\":19700," + base + R"("fetchedAt":1,"points":[null]})", false},
        {"a close as text",
         "{\"requestedFrom\":19700," + base + R"("fetchedAt":1,"points":[{"epochDay":1,"close":"1"}]})", false},
        {"a non-positive transform",
         "{\"requestedFrom\":19700," + base +
             R"("fetchedAt":1,"points":[],"normalizationTransforms":[{"epochDay":1,"multiplier":0,"offset":0}]})",
         false},
        {"null transforms",
         "{\"requestedFrom\":19700," + base + R"("fetchedAt":1,"points":[],"normalizationTransforms":null})", true},
        {"not JSON", "{\"requestedFrom\":", false},
        {"bytes that are not UTF-8", "{\"requestedFrom\":19700," + base + "\"fetchedAt\":1,\"points\":[]}\xff", false},
    };
    for (const auto& c : cases) {
        write(path, c.content);
        EXPECT_EQ(reopened().load("1.600519", 19700, 19730, false).has_value(), c.loads) << c.name;
        EXPECT_TRUE(store->exists(path)) << c.name << ": the file stays";
    }
    write(path, "{\"requestedFrom\":19700," + base +
                    R"("fetchedAt":1,"points":[{"epochDay":19701,"close":1.0E-5},{"epochDay":19702,"close":2e3}]})");
    const auto exponent = disk.load("1.600519", 19700, 19730, false);
    ASSERT_TRUE(exponent);
    EXPECT_EQ(exponent->points[0].close, 1.0E-5);
    EXPECT_EQ(exponent->points[1].close, 2000.0);

    // A file whose name does not match its content is returned with the content's range.
    write("stock-daily/1.600519/1..2.json", "{\"requestedFrom\":19700," + base + R"("fetchedAt":1,"points":[]})");
    const auto mismatched = disk.load("1.600519", 1, 2, false);
    ASSERT_TRUE(mismatched);
    EXPECT_EQ(mismatched->requestedFrom, 19700);
}

TEST_F(StockDailyHistoryDiskCacheTest, ANonFiniteValueIsNotSavedAndKeepsTheOldFile)
{
    disk.save("1.600519", sample(), false);
    auto bad = sample();
    bad.leadingAnchorClose = std::numeric_limits<double>::infinity();
    bad.fetchedAt = 5;
    disk.save("1.600519", bad, false);
    EXPECT_EQ(disk.load("1.600519", 19700, 19730, false)->fetchedAt, sample().fetchedAt);
}

TEST_F(StockDailyHistoryDiskCacheTest, RangesAMovingWindowHasPassedAreRemoved)
{
    constexpr int kDays = 40;
    for (int day = 0; day < kDays; ++day) {
        auto r = sample();
        r.requestedFrom = 19000 + day;
        r.requestedTo = 19365 + day;
        disk.save("1.600519", r, false);
    }
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path() / "stock-daily" / "1.600519"))
        files += entry.path().filename().string().find("..") != std::string::npos ? 1 : 0;
    EXPECT_EQ(files, StockDailyHistoryDiskCache::MAX_RANGES_PER_SECURITY);
    EXPECT_TRUE(disk.load("1.600519", 19000 + kDays - 1, 19365 + kDays - 1, false));
    EXPECT_FALSE(disk.load("1.600519", 19000, 19365, false));
    // A broken list of ranges only stops the pruning of the ranges it lost.
    write("stock-daily/1.600519/ranges.json", "[[1,\"x\"],7,{}");
    disk.save("1.600519", sample(), false);
    EXPECT_TRUE(disk.load("1.600519", 19700, 19730, false));
}

} // namespace
} // namespace lkx::marketdata::repository::dailyhistory
