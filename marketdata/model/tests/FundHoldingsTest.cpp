#include "marketdata/model/FundHoldings.h"

#include "marketdata/model/MarketDataJson.h"

#include <gtest/gtest.h>

using namespace lkx::marketdata::model;

TEST(FundHoldings, SerialFormLeavesDefaultsOut)
{
    EXPECT_EQ(readJsonText<FundHoldings>("{}"), FundHoldings{});
    EXPECT_EQ(writeJsonText(FundHoldings{}), "{}");
    EXPECT_EQ(writeJsonText(FundHoldings{.fundCode = "110011"}), R"({"fundCode":"110011"})");
    EXPECT_EQ(writeJsonText(FundHolding{"600519", "1", "贵州茅台", 0.0}),
              R"({"code":"600519","market":"1","name":"贵州茅台"})");
    EXPECT_EQ(readJsonText<FundHolding>(R"({"code":"600519"})").weight, 0.0);

    const HoldingQuote noQuote{"贵州茅台", "600519", "1", 9.5, std::nullopt};
    EXPECT_EQ(writeJsonText(noQuote), R"({"name":"贵州茅台","code":"600519","market":"1","weight":9.5})");
    EXPECT_EQ(readJsonText<HoldingQuote>(R"({"changeRate":null})").changeRate, std::nullopt);
    HoldingQuote flat = noQuote;
    flat.changeRate = 0.0;
    EXPECT_EQ(writeJsonText(flat), R"({"name":"贵州茅台","code":"600519","market":"1","weight":9.5,"changeRate":0.0})");

    for (const char* bad : {R"({"stocks":null})", R"({"stocks":[{"weight":null}]})", R"({"stocks":[{"code":null}]})",
                            R"({"stocks":[null]})"})
        EXPECT_THROW(readJsonText<FundHoldings>(bad), JsonDecodeError) << bad;
}

TEST(FundHoldings, JoinKeepsEveryHoldingInOrder)
{
    const FundHoldings holdings{
        "110011", "2025Q2", std::nullopt, {{"00700", "116", "腾讯控股", 8.1}, {"600519", "1", "贵州茅台", 9.5}}};
    EXPECT_EQ(holdings.stocks[0].secid(), "116.00700");
    const std::unordered_map<std::string, StockQuote> quotes{
        {"1.600519", StockQuote{.secid = "1.600519", .changeRate = -1.25}},
        {"116.700", StockQuote{.secid = "116.700", .changeRate = 3.0}},
    };
    const auto rows = joinHoldingQuotes(holdings, quotes);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (HoldingQuote{"腾讯控股", "00700", "116", 8.1, std::nullopt}));
    EXPECT_EQ(rows[1], (HoldingQuote{"贵州茅台", "600519", "1", 9.5, -1.25}));
}
