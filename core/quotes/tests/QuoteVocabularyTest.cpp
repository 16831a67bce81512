#include "core/quotes/MarketQuote.h"
#include "core/quotes/QuoteContracts.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <unordered_set>

using namespace lkx::quotes;

namespace {

FundQuoteSnapshot fundSnapshot(std::string code)
{
    return {std::move(code), "华夏成长", 1.234, 0.5, 19783, std::nullopt, std::nullopt, std::nullopt, false};
}

} // namespace

TEST(MarketQuote, KeyFollowsTheSnapshotAndItsCopies)
{
    const MarketQuote::Fund fund(fundSnapshot("000001"));
    EXPECT_EQ(fund.key(), (QuoteKey{QuoteKind::FUND, "000001"}));
    EXPECT_EQ(fund.copy(fundSnapshot("110011")).key(), (QuoteKey{QuoteKind::FUND, "110011"}));

    const MarketQuote::Stock stock(StockQuoteSnapshot{"1.600519", "贵州茅台", 1500.0, 1490.0, 0.67, 1709271000000});
    EXPECT_EQ(stock.key(), (QuoteKey{QuoteKind::STOCK, "1.600519"}));
    EXPECT_EQ(MarketQuote(stock).key().kind, QuoteKind::STOCK);
    EXPECT_EQ(fund.toString().rfind("Fund(value=FundQuoteSnapshot(code=000001, name=华夏成长", 0), 0u);
}

TEST(MarketQuote, EqualityFollowsSnapshotsAndNeverMixesKinds)
{
    const MarketQuote a = MarketQuote::Fund(fundSnapshot("000001"));
    const MarketQuote b = MarketQuote::Fund(fundSnapshot("000001"));
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<MarketQuote>{}(a), std::hash<MarketQuote>{}(b));

    const MarketQuote stock = MarketQuote::Stock(StockQuoteSnapshot{"000001", "", {}, {}, {}, {}});
    EXPECT_NE(a, stock);

    auto estimated = fundSnapshot("000001");
    estimated.isEstimated = true;
    EXPECT_NE(estimated, fundSnapshot("000001"));
}

TEST(QuoteKey, KeepsTextExactlyButTheHostBuilderTrims)
{
    EXPECT_NE((QuoteKey{QuoteKind::FUND, "000001"}), (QuoteKey{QuoteKind::FUND, " 000001"}));
    EXPECT_EQ((QuoteKey{QuoteKind::FUND, ""}).providerKey, "");
    EXPECT_EQ((QuoteKey{QuoteKind::STOCK, "1.600000"}).toString(), "QuoteKey(kind=STOCK, providerKey=1.600000)");

    EXPECT_EQ(buildQuoteKey(QuoteKind::FUND, " 000001\u3000"), (QuoteKey{QuoteKind::FUND, "000001"}));
    try {
        buildQuoteKey(QuoteKind::FUND, "  \t ");
        FAIL() << "a blank key was accepted";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "providerKey must not be blank");
    }
}

// A host can implement the contracts; the core asks nothing more of them.
class MemoryQuoteCache : public QuoteCache {
  public:
    std::optional<MarketQuote> read(const QuoteKey& key, std::stop_token) override
    {
        auto it = quotes_.find(key);
        return it == quotes_.end() ? std::nullopt : std::optional<MarketQuote>(it->second);
    }
    std::unordered_map<QuoteKey, MarketQuote> readAll(const std::unordered_set<QuoteKey>& keys,
                                                      std::stop_token stop) override
    {
        std::unordered_map<QuoteKey, MarketQuote> out;
        for (const auto& k : keys)
            if (auto q = read(k, stop))
                out.emplace(k, *q);
        return out;
    }
    void write(const std::vector<MarketQuote>& quotes, std::stop_token) override
    {
        for (const auto& q : quotes)
            quotes_.insert_or_assign(q.key(), q);
    }
    void remove(const QuoteKey& key, std::stop_token) override { quotes_.erase(key); }
    void clear(std::stop_token) override { quotes_.clear(); }

  private:
    std::unordered_map<QuoteKey, MarketQuote> quotes_;
};

TEST(QuoteCache, CanBeImplementedByAHost)
{
    MemoryQuoteCache cache;
    std::stop_source stop;
    cache.write({MarketQuote::Fund(fundSnapshot("000001"))}, stop.get_token());
    EXPECT_TRUE(cache.read(QuoteKey{QuoteKind::FUND, "000001"}, stop.get_token()));
    EXPECT_EQ(
        cache.readAll({QuoteKey{QuoteKind::FUND, "000001"}, QuoteKey{QuoteKind::STOCK, "000001"}}, stop.get_token())
            .size(),
        1u);
}
