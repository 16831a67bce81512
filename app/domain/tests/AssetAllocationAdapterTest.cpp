#include "app/domain/AssetAllocationAdapter.h"

#include "DomainTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace larkspur::domain;
using namespace larkspur::domain::testing;
namespace zvd = larkspur::domain::ZuzuroVaroDar;
using larkspur::models::Fund;
using larkspur::models::Stock;
using larkspur::models::Wallet;
using lkx::marketdata::bridge::FundAssetProfilePayload;
using lkx::marketdata::model::FundTypeReference;

const MarketClock sunday = fixedClock(beijing(kSunday, 10), false);

Fund fund(std::string id, std::string code, std::optional<std::string> wallet, double shares = 1000)
{
    Fund f;
    f.id = std::move(id);
    f.code = std::move(code);
    f.name = "基金" + f.code;
    f.shares = shares;
    f.costPrice = 1.0;
    f.walletId = std::move(wallet);
    return f;
}

Wallet wallet(std::string id, double cash)
{
    Wallet w;
    w.id = std::move(id);
    w.availableBalance = cash;
    return w;
}

zvd::FundQuote quote(std::string code, double nav, std::optional<std::string> indexCode = {})
{
    zvd::FundQuote q;
    q.code = std::move(code);
    q.unitNAV = nav;
    q.navChangeRate = 0.0;
    q.indexCode = std::move(indexCode);
    return q;
}

FundAssetProfilePayload profile(std::string code, std::optional<double> stock, std::optional<double> bond,
                                std::optional<double> cash)
{
    FundAssetProfilePayload p;
    p.code = std::move(code);
    p.typeLabel = "混合型";
    p.typeCode = "002";
    p.indexCode = "000300";
    p.stockPercent = stock;
    p.bondPercent = bond;
    p.cashPercent = cash;
    p.allocationQuarter = "2024Q3";
    return p;
}

struct Inputs {
    std::vector<Wallet> wallets;
    std::vector<Fund> funds;
    std::vector<Stock> stocks;
    std::map<std::string, zvd::FundQuote> fundQuotes;
    std::map<std::string, zvd::StockQuote> stockQuotes;
    std::map<std::string, std::string> listed;
    std::map<std::string, FundAssetProfilePayload> profiles;
    std::map<std::string, std::string> statuses;
    std::map<std::string, FundTypeReference> listedTypes;

    MacAssetAllocationFacts facts() const
    {
        return AssetAllocationAdapter(sunday).facts(wallets, funds, stocks, fundQuotes, stockQuotes, listed, profiles,
                                                    statuses, listedTypes, {});
    }
};

TEST(AssetAllocationFacts, ProfileStatusDefaultsToMissingAndMustBeKnown)
{
    Inputs in;
    in.funds = {fund("f1", "000001", "w1")};
    const auto facts = in.facts();
    ASSERT_EQ(facts.funds.size(), 1u);
    EXPECT_EQ(facts.funds[0].profileStatus, MacAssetProfileStatus::missing);
    EXPECT_FALSE(facts.funds[0].isProfileStale);

    in.statuses = {{"000001", "stale"}};
    EXPECT_TRUE(in.facts().funds[0].isProfileStale);

    in.statuses = {{"000001", "Stale"}};
    try {
        in.facts();
        FAIL() << "an unknown status must be refused";
    } catch (const AssetAllocationAdapterError& e) {
        EXPECT_EQ(e.code(), "ASSET_ALLOCATION_UNKNOWN_PROFILE_STATUS");
        EXPECT_EQ(e.message(), "未知 profile 状态 code：Stale（000001）");
    }
}

TEST(AssetAllocationFacts, IndexCodeAndSplitComeFromQuoteAndProfile)
{
    const struct {
        std::optional<std::string> quoteIndex;
        bool withProfile;
        std::optional<std::string> expected;
    } cases[] = {
        {std::string("399006"), true, std::string("399006")},  {std::string(""), true, std::string("000300")},
        {std::nullopt, true, std::string("000300")},           {std::string(""), false, std::nullopt},
        {std::string("399006"), false, std::string("399006")},
    };
    for (const auto& c : cases) {
        Inputs in;
        in.funds = {fund("f1", "000001", "w1")};
        in.fundQuotes = {{"000001", quote("000001", 1.0, c.quoteIndex)}};
        if (c.withProfile)
            in.profiles = {{"000001", profile("000001", std::nullopt, std::nullopt, 20.0)}};
        const auto fact = in.facts().funds.at(0);
        EXPECT_EQ(fact.indexCode, c.expected) << c.quoteIndex.value_or("<none>") << c.withProfile;
        EXPECT_EQ(fact.typeLabel.has_value(), c.withProfile);
        if (c.withProfile) {
            EXPECT_EQ(fact.allocation, (MacFundAssetAllocationPercent{std::nullopt, std::nullopt, 20.0}));
        }
    }

    Inputs none;
    none.funds = {fund("f1", "000001", "w1")};
    none.profiles = {{"000001", profile("000001", std::nullopt, std::nullopt, std::nullopt)}};
    EXPECT_EQ(none.facts().funds[0].allocation, std::nullopt);
    EXPECT_EQ(none.facts().funds[0].allocationQuarter, "2024Q3");
}

TEST(AssetAllocationFacts, HoldingsWithoutAccountAreLeftOutButAllCashCounts)
{
    Inputs in;
    in.wallets = {wallet("w1", 100.0), wallet("w2", 50.0)};
    in.funds = {fund("f1", "000001", "w1"), fund("f2", "000002", std::nullopt)};
    Stock orphan;
    orphan.id = "s1";
    orphan.secid = "1.600000";
    in.stocks = {orphan};
    in.fundQuotes = {{"000001", quote("000001", 1.5)}, {"000002", quote("000002", 2.0)}};
    const auto facts = in.facts();
    ASSERT_EQ(facts.funds.size(), 1u);
    EXPECT_EQ(facts.funds[0].code, "000001");
    EXPECT_EQ(facts.funds[0].amount, 1500.0);
    EXPECT_TRUE(facts.funds[0].hasValuation);
    EXPECT_TRUE(facts.listed.empty());
    EXPECT_EQ(facts.cashAmount, 150.0);
}

TEST(AssetAllocationFacts, UnpricedHoldingsHaveNoValuationAndNoAmount)
{
    Inputs in;
    in.funds = {fund("f1", "510300", "w1")};
    in.listed = {{"f1", "1.510300"}};
    Stock stock;
    stock.id = "s1";
    stock.secid = "1.510500";
    stock.name = "中证500ETF";
    stock.shares = 100;
    stock.walletId = "w1";
    in.stocks = {stock};
    FundTypeReference ref;
    ref.typeLabel = "指数型-股票";
    ref.indexCode = "000905";
    ref.indexName = "中证500";
    in.listedTypes = {{"1.510500", ref}};
    const auto facts = in.facts();
    EXPECT_FALSE(facts.funds.at(0).hasValuation);
    EXPECT_EQ(facts.funds.at(0).amount, 0.0);
    EXPECT_FALSE(facts.listed.at(0).hasValuation);
    EXPECT_EQ(facts.listed.at(0).fundTypeLabel, "指数型-股票");
    EXPECT_EQ(facts.listed.at(0).fundIndexName, "中证500");
}

TEST(AssetAllocation, FundStatusesGroupByCodeInFirstAppearanceOrder)
{
    const std::vector<MacAssetAllocationFundFact> facts{
        {"000002", "乙", 10.0, true, {}, {}, {}, {}, std::string("2024Q2"), false, MacAssetProfileStatus::error},
        {"000001", "甲", 5.0, true, {}, {}, {}, {}, std::nullopt, true, MacAssetProfileStatus::stale},
        {"000002", "乙二", 7.0, true, {}, {}, {}, {}, std::string("2024Q3"), false, MacAssetProfileStatus::fresh},
    };
    const auto statuses = AssetAllocationAdapter::fundStatuses(facts);
    ASSERT_EQ(statuses.size(), 2u);
    EXPECT_EQ(statuses[0], (MacAssetAllocationFundStatus{"000002", std::string("乙"), 17.0,
                                                         MacAssetProfileStatus::error, std::string("2024Q2")}));
    EXPECT_EQ(statuses[1].code, "000001");

    MacAssetAllocationFacts all;
    all.funds = facts;
    const auto unavailable = AssetAllocationAdapter(sunday).allocation(all, std::string());
    EXPECT_EQ(unavailable.state, MacAssetAllocationState::unavailable);
    EXPECT_EQ(unavailable.unavailableReason, "");
    EXPECT_EQ(unavailable.totalAmount, 0.0);
    EXPECT_TRUE(unavailable.buckets.empty());
    EXPECT_EQ(unavailable.fundStatuses, statuses);
    EXPECT_EQ(unavailable.profileErrorCodes(), std::vector<std::string>{"000002"});
    EXPECT_EQ(unavailable.staleProfileCodes(), std::vector<std::string>{"000001"});
    EXPECT_EQ(unavailable.bucket(MacAssetClass::gold), std::nullopt);
    EXPECT_TRUE(MacAssetAllocation::unavailable("x", {}).profileErrorCodes().empty());
}

TEST(AssetAllocation, CoreResultIsDecoded)
{
    Inputs in;
    in.wallets = {wallet("w1", 500.0)};
    in.funds = {fund("f1", "000001", "w1")};
    in.fundQuotes = {{"000001", quote("000001", 2.0)}};
    in.profiles = {{"000001", profile("000001", 60.0, 40.0, 0.0)}};
    in.statuses = {{"000001", "fresh"}};
    const auto allocation = AssetAllocationAdapter(sunday).allocation(in.facts(), std::nullopt);
    EXPECT_EQ(allocation.state, MacAssetAllocationState::available);
    EXPECT_EQ(allocation.unavailableReason, std::nullopt);
    EXPECT_DOUBLE_EQ(allocation.totalAmount, 2500.0);
    ASSERT_TRUE(allocation.bucket(MacAssetClass::stock));
    EXPECT_DOUBLE_EQ(allocation.bucket(MacAssetClass::stock)->amount, 1200.0);
    EXPECT_DOUBLE_EQ(allocation.bucket(MacAssetClass::bond)->amount, 800.0);
    EXPECT_DOUBLE_EQ(allocation.bucket(MacAssetClass::cash)->amount, 500.0);
    EXPECT_EQ(allocation.buckets.size(), 6u);
    EXPECT_FALSE(allocation.contributions.empty());
    EXPECT_EQ(allocation.fundStatuses.size(), 1u);
}

} // namespace
