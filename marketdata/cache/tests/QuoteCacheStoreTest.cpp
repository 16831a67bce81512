#include "marketdata/cache/QuoteCacheStore.h"

#include "marketdata/cache/tests/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <sstream>

namespace lkx::marketdata::cache {
namespace {

class QuoteCacheStoreTest : public ::testing::Test {
  protected:
    std::string fileText() const
    {
        std::ifstream in(folder_.path() / "quotes.json");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void writeFile(const std::string& text)
    {
        std::ofstream out(folder_.path() / "quotes.json");
        out << text;
    }

    testing::TempFolder folder_;
    infrastructure::DiskFileStore disk_{folder_.path()};
    QuoteCacheStore store_{disk_, "quotes.json"};
};

TEST_F(QuoteCacheStoreTest, LoadsEmptyBeforeAnySave)
{
    EXPECT_EQ(store_.load(), QuotesCache{});
}

TEST_F(QuoteCacheStoreTest, SavedSnapshotLoadsBackEqualAfterReopen)
{
    QuotesCache cache;
    model::FundQuote fund;
    fund.code = "000001";
    fund.name = "华夏成长";
    fund.unitNAV = 1.2345;
    fund.navDate = model::LocalDate::parse("2024-03-01");
    cache.fundQuotes["000001"] = fund;
    model::StockQuote stock;
    stock.secid = "1.600000";
    stock.latest = 10.5;
    cache.stockQuotes["1.600000"] = stock;
    cache.savedAtEpochMs = 1'709'280'000'000;
    ASSERT_TRUE(store_.save(cache));

    infrastructure::DiskFileStore reopened(folder_.path());
    EXPECT_EQ(QuoteCacheStore(reopened, "quotes.json").load(), cache);
    // Every member is written, absent values included.
    EXPECT_NE(fileText().find("\"indexCode\":null"), std::string::npos);
}

// One fund quote with a NaN estimate once made the save throw and lost the whole snapshot.
TEST_F(QuoteCacheStoreTest, FiguresWithoutAJsonFormAreLeftOutOfTheSavedQuote)
{
    QuotesCache cache;
    model::FundQuote fund;
    fund.code = "000001";
    fund.unitNAV = 1.2345;
    fund.estimateNAV = std::numeric_limits<double>::quiet_NaN();
    fund.estimateChangeRate = std::numeric_limits<double>::infinity();
    fund.indexChangeRate = -std::numeric_limits<double>::infinity();
    cache.fundQuotes["000001"] = fund;
    model::FundQuote other;
    other.code = "000002";
    other.unitNAV = 2.0;
    cache.fundQuotes["000002"] = other;
    model::StockQuote stock;
    stock.secid = "1.600000";
    stock.latest = 10.5;
    stock.volume = std::numeric_limits<double>::quiet_NaN();
    cache.stockQuotes["1.600000"] = stock;
    ASSERT_TRUE(store_.save(cache));

    QuotesCache expected = cache;
    expected.fundQuotes["000001"].estimateNAV.reset();
    expected.fundQuotes["000001"].estimateChangeRate.reset();
    expected.fundQuotes["000001"].indexChangeRate.reset();
    expected.stockQuotes["1.600000"].volume.reset();
    EXPECT_EQ(store_.load(), expected);

    // Text that cannot be written fails the save, which keeps the old snapshot.
    cache.fundQuotes["000002"].name = std::string("\xff");
    EXPECT_FALSE(store_.save(cache));
    EXPECT_EQ(store_.load(), expected);
}

TEST_F(QuoteCacheStoreTest, EmptySnapshotStillWritesEveryMember)
{
    ASSERT_TRUE(store_.save(QuotesCache{}));
    EXPECT_EQ(fileText(), R"({"fundQuotes":{},"stockQuotes":{},"savedAtEpochMs":0})");
}

TEST_F(QuoteCacheStoreTest, UnusableFilesLoadAsEmptyAndStay)
{
    struct Case {
        const char* what;
        std::string text;
        QuotesCache expected;
    };
    QuotesCache timed;
    timed.savedAtEpochMs = 5;
    const Case cases[] = {
        {"empty object", "{}", {}},
        {"unknown member", R"({"savedAtEpochMs":5,"extra":[1]})", timed},
        {"not JSON", "not json", {}},
        {"fundQuotes not an object", R"({"fundQuotes":[],"savedAtEpochMs":5})", {}},
        {"truncated", R"({"fundQuotes":{"0":{"code":"0")", {}},
    };
    for (const auto& c : cases) {
        writeFile(c.text);
        EXPECT_EQ(store_.load(), c.expected) << c.what;
        EXPECT_EQ(fileText(), c.text) << "the file is left untouched: " << c.what;
    }
}

} // namespace
} // namespace lkx::marketdata::cache
