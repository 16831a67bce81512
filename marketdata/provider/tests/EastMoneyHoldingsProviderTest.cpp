#include "marketdata/provider/EastMoneyHoldingsProvider.h"

#include "marketdata/error/MarketDataError.h"
#include "marketdata/provider/tests/FundSourceLoopback.h"

#include <gtest/gtest.h>

#include <iconv.h>

namespace lkx::marketdata::provider {
namespace {

using error::MarketDataError;
using model::FundHolding;
using model::FundHoldings;
using sourcetest::fixture;

FundHoldings parseFixture(const std::string& name)
{
    return EastMoneyHoldingsProvider::parseHoldings("110011", fixture("holdings/" + name));
}

FundHolding holding(std::string market, std::string code, std::string name, double weight)
{
    return FundHolding{std::move(code), std::move(market), std::move(name), weight};
}

std::string toGb18030(const std::string& utf8)
{
    iconv_t cd = iconv_open("GB18030", "UTF-8");
    std::string in = utf8;
    std::string out(in.size() * 4, '\0');
    char* src = in.data();
    char* dst = out.data();
    std::size_t srcLeft = in.size();
    std::size_t dstLeft = out.size();
    iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    out.resize(out.size() - dstLeft);
    return out;
}

TEST(HoldingsSource, PairsIdsNamesAndWeightsByPosition)
{
    const FundHoldings holdings = parseFixture("two-stocks.txt");
    EXPECT_EQ(holdings.fundCode, "110011");
    EXPECT_EQ(holdings.reportQuarter, "2024Q3");
    EXPECT_FALSE(holdings.stockPosition);
    // The empty piece after the trailing comma of the id list is dropped.
    EXPECT_EQ(holdings.stocks, (std::vector<FundHolding>{holding("1", "600519", "贵州茅台", 9.87),
                                                         holding("0", "000858", "五粮液", 8.91)}));
}

TEST(HoldingsSource, ReadsHongKongStocksInStyledCells)
{
    const FundHoldings holdings = parseFixture("hk-stock.txt");
    EXPECT_EQ(holdings.stocks, (std::vector<FundHolding>{holding("116", "00700", "腾讯控股", 7.05),
                                                         holding("1", "600519", "贵州茅台", 6.5)}));
}

TEST(HoldingsSource, AFragmentWithoutQuarterOrContentIsNoFailure)
{
    const FundHoldings unnamed = parseFixture("no-quarter.txt");
    EXPECT_EQ(unnamed.reportQuarter, "");
    EXPECT_EQ(unnamed.stocks.size(), 2u);

    const FundHoldings empty = parseFixture("empty-content.txt");
    EXPECT_EQ(empty, (FundHoldings{"110011", "", std::nullopt, {}}));
}

TEST(HoldingsSource, UnreadableAnswersFailWithTheirTexts)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"id-without-point.txt", "jjcc 权重解析失败"},
        {"weight-unreadable.txt", "jjcc 权重解析失败"},
        {"ids-without-rows.txt", "jjcc 字段数量不匹配: secids=10 names=0 weights=0"},
        {"error-page.html", "jjcc content 提取失败"},
        {"truncated.txt", "jjcc content 提取失败"},
        {"empty.txt", "jjcc content 提取失败"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        try {
            parseFixture(name);
            ADD_FAILURE() << "no failure";
        } catch (const MarketDataError::ParseFailed& e) {
            EXPECT_EQ(e.context(), text);
        }
    }
}

TEST(HoldingsSource, MatchesAnswersFirstGroupsInOrder)
{
    EXPECT_EQ(EastMoneyHoldingsProvider::matches("a1 b22 c333", "[a-z](\\d+)"),
              (std::vector<std::string>{"1", "22", "333"}));
    EXPECT_TRUE(EastMoneyHoldingsProvider::matches("none", "(\\d)").empty());
}

TEST(HoldingsSource, FetchesWithTheArchiveRefererAndReadsGb18030Answers)
{
    sourcetest::LoopbackSource server;
    server.serve("/FundArchivesDatas.aspx", toGb18030(fixture("holdings/two-stocks.txt")),
                 "application/javascript; charset=gbk");
    const EastMoneyHoldingsProvider provider(server.transport(), server.config());

    const FundHoldings holdings = provider.fetchHoldings("110011");
    EXPECT_EQ(holdings, parseFixture("two-stocks.txt"));
    const auto seen = server.seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].param("type"), "jjcc");
    EXPECT_EQ(seen[0].param("code"), "110011");
    EXPECT_EQ(seen[0].header("Referer"), server.config().holdingsReferer("110011"));
    EXPECT_FALSE(seen[0].hasHeader("User-Agent"));
}

TEST(HoldingsSource, ErrorPagesAndTransportFailuresFail)
{
    sourcetest::LoopbackSource server;
    const EastMoneyHoldingsProvider provider(server.transport(), server.config());
    EXPECT_THROW(provider.fetchHoldings("110011"), MarketDataError::ParseFailed); // 404 page

    const EastMoneyHoldingsProvider unreachable(server.transport(), sourcetest::LoopbackSource::unreachableConfig());
    EXPECT_THROW(unreachable.fetchHoldings("110011"), infrastructure::TransportError);
}

} // namespace
} // namespace lkx::marketdata::provider
