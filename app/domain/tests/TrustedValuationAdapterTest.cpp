#include "app/domain/TrustedValuationAdapter.h"

#include "DomainTestSupport.h"
#include "marketdata/facade/tests/FacadeBench.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace larkspur::domain;
using larkspur::models::Fund;
using larkspur::models::Stock;
using larkspur::models::Wallet;
using lkx::marketdata::bridge::FundValuationBatchPayload;
using lkx::marketdata::bridge::StockQuotePayload;
using lkx::marketdata::facade::testing::FacadeBench;
using lkx::marketdata::facade::testing::kStartMillis;

constexpr const char* kWalletA = "A1B2C3D4-0000-4000-8000-00000000000A";
constexpr const char* kWalletB = "A1B2C3D4-0000-4000-8000-00000000000B";

Wallet wallet(const char* id, double cash)
{
    Wallet w;
    w.id = id;
    w.name = "账户";
    w.availableBalance = cash;
    return w;
}

Fund fund(std::string id, std::string code, std::optional<std::string> walletId, double shares = 1000)
{
    Fund f;
    f.id = std::move(id);
    f.code = std::move(code);
    f.name = "基金" + f.code;
    f.shares = shares;
    f.costPrice = 1.0;
    f.walletId = std::move(walletId);
    return f;
}

Stock stock(std::string id, std::string secid, std::optional<std::string> walletId)
{
    Stock s;
    s.id = std::move(id);
    s.secid = std::move(secid);
    s.name = "股票";
    s.shares = 100;
    s.walletId = std::move(walletId);
    return s;
}

// The real facade, its outside services played on loopback.
struct AdapterBench {
    FacadeBench bench;
    std::vector<std::string> logLines;
    std::vector<std::optional<std::string>> scopesAsked;
    TrustedValuationAdapter adapter{
        std::shared_ptr<const lkx::marketdata::facade::MarketDataFacade>(std::shared_ptr<void>{}, bench.facade.get()),
        std::make_shared<larkspur::domain::testing::FixedCalendar>(true),
        [this](const std::string& line) { logLines.push_back(line); }};

    MacTrustedValuationSnapshot snapshot(const std::vector<Wallet>& wallets, const std::vector<Fund>& funds,
                                         const std::vector<Stock>& stocks = {},
                                         const std::map<std::string, std::string>& listed = {},
                                         const std::map<std::string, std::int64_t>& lags = {},
                                         const FundValuationBatchPayload& batch = {"gv-7", 7000, {}, {}})
    {
        return adapter.snapshot(wallets, funds, stocks, listed, batch, {}, lags, kStartMillis, 42,
                                MacTrustedValuationRefreshState::partialFailure,
                                [this](const std::optional<std::string>& id) {
                                    scopesAsked.push_back(id);
                                    return MacTrustedValuationScopeFacts{id ? 10.0 : 30.0, std::nullopt, std::nullopt};
                                });
    }
};

void expectError(const std::function<void()>& call, std::string_view code, const std::string& message)
{
    try {
        call();
        ADD_FAILURE() << "expected " << code;
    } catch (const TrustedValuationAdapterError& e) {
        EXPECT_EQ(e.code(), code);
        EXPECT_EQ(e.message(), message);
    }
}

TEST(TrustedValuationAdapter, FundPricedFromABatchFetchedOverLoopback)
{
    AdapterBench b;
    b.bench.playFund("000001", "2024-05-20", "1.2345");
    const auto batch = b.bench.facade->fetchFundValuationBatchPayload({"000001"}, false);
    ASSERT_EQ(batch.quotes.size(), 1u);
    const auto s = b.snapshot({wallet(kWalletA, 100.0)},
                              {fund("F00D0000-0000-4000-8000-000000000001", "000001", kWalletA)}, {}, {}, {}, batch);
    EXPECT_EQ(s.generation, batch.generation);
    EXPECT_EQ(s.fetchedAt, batch.fetchedAtEpochMillis);
    EXPECT_EQ(s.lastSuccessfulRefreshAt, 42);
    EXPECT_EQ(s.refreshState, MacTrustedValuationRefreshState::partialFailure);
    // Cash is part of the investment assets.
    EXPECT_DOUBLE_EQ(s.allAccounts.investmentAssets, 1234.5 + 100.0);
    EXPECT_EQ(s.allAccounts.totalHoldingCount, 1);
    const auto account = s.valuation(kWalletA);
    ASSERT_TRUE(account);
    EXPECT_DOUBLE_EQ(account->investmentAssets, 1234.5 + 100.0);
    // Today's NAV is published: a confirmed figure that contributes.
    EXPECT_EQ(account->state, MacTrustedValuationState::complete);
    ASSERT_EQ(account->contributionRows.size(), 1u);
    const auto& row = account->contributionRows[0];
    EXPECT_EQ(row.source, MacTrustedValuationSource::confirmed);
    EXPECT_EQ(row.holdingId, "f00d0000-0000-4000-8000-000000000001");
    EXPECT_EQ(row.holdingKind, MacTrustedValuationHoldingKind::fund);
    EXPECT_EQ(s.allocation.state, MacAssetAllocationState::unavailable);
    EXPECT_EQ(s.allocation.unavailableReason, "资产配置尚未计算");
}

TEST(TrustedValuationAdapter, ScopesAreAllAccountsThenEachWallet)
{
    AdapterBench b;
    const auto none = b.snapshot({}, {});
    EXPECT_TRUE(none.byWalletId.empty());
    EXPECT_EQ(none.allAccounts.totalHoldingCount, 0);
    EXPECT_EQ(b.scopesAsked, (std::vector<std::optional<std::string>>{std::nullopt}));

    b.scopesAsked.clear();
    // A holding of an account not among the wallets counts for all accounts only.
    const auto s = b.snapshot({wallet(kWalletA, 100.0), wallet(kWalletB, 50.0)}, {fund("f1", "000001", "elsewhere")});
    EXPECT_EQ(b.scopesAsked, (std::vector<std::optional<std::string>>{
                                 std::nullopt, std::string("a1b2c3d4-0000-4000-8000-00000000000a"),
                                 std::string("a1b2c3d4-0000-4000-8000-00000000000b")}));
    EXPECT_EQ(s.byWalletId.size(), 2u);
    EXPECT_EQ(s.allAccounts.totalHoldingCount, 1);
    EXPECT_EQ(s.valuation(kWalletA)->totalHoldingCount, 0);
    EXPECT_EQ(s.allAccounts.savingsAssets, 30.0);
    EXPECT_EQ(s.valuation(kWalletB)->savingsAssets, 10.0);
    // Cash of every wallet counts for all accounts, each wallet's for itself; the unpriced fund adds nothing.
    EXPECT_DOUBLE_EQ(s.allAccounts.investmentAssets, 150.0);
    EXPECT_DOUBLE_EQ(s.valuation(kWalletA)->investmentAssets, 100.0);
    EXPECT_DOUBLE_EQ(s.valuation(kWalletB)->investmentAssets, 50.0);
}

TEST(TrustedValuationAdapter, HoldingsWithoutAccountAreSkippedWithOneLogLine)
{
    AdapterBench b;
    const auto s = b.snapshot(
        {wallet(kWalletA, 0.0)},
        {fund("f1", "000001", std::nullopt), fund("f2", "000002", std::nullopt), fund("f3", "000003", kWalletA)},
        {stock("s1", "1.600000", std::nullopt)});
    ASSERT_EQ(b.logLines.size(), 1u);
    EXPECT_EQ(
        b.logLines[0],
        "⚠️ 可信估值：跳过 3 条无归属钱包的孤儿持仓（不计入全账户/逐账户口径）");
    EXPECT_EQ(s.allAccounts.totalHoldingCount, 1);
}

TEST(TrustedValuationAdapter, HoldingFacts)
{
    const auto f1 = fund("F1", "000001", kWalletA);
    const auto f2 = fund("f2", "510300", kWalletA);
    const auto s1 = stock("s1", " 1.600000\n", kWalletA);
    const std::map<std::string, std::string> listed{{"f2", "1.510300"}};
    const std::map<std::string, std::int64_t> lags{{"000001", 2}, {"510300", 1}};
    const auto facts = TrustedValuationAdapter::holdingFacts({&f1, &f2}, {&s1}, listed, lags);
    ASSERT_EQ(facts.size(), 3u);
    using Fact = MacTrustedValuationHoldingFact;
    EXPECT_EQ(facts[0],
              (Fact{"f1", "000001", "基金000001", Fact::Kind::fund, Fact::Channel::otc, std::nullopt, 1000, 1.0, 2}));
    EXPECT_EQ(facts[1].channel, Fact::Channel::exchange);
    EXPECT_EQ(facts[1].pricingSecid, "1.510300");
    EXPECT_EQ(facts[1].navLagTradingDays, std::nullopt);
    EXPECT_EQ(facts[2].code, " 1.600000\n");
    EXPECT_EQ(facts[2].pricingSecid, "1.600000");
    EXPECT_EQ(facts[2].kind, Fact::Kind::stock);

    const auto payload = facts[0].payload();
    EXPECT_EQ(payload.kind, "FUND");
    EXPECT_EQ(payload.channel, "OTC");
    EXPECT_EQ(payload.navLagTradingDays, 2);
    EXPECT_EQ(facts[2].payload().channel, "EXCHANGE");

    const auto f3 = fund("f3", "000003", kWalletA);
    expectError(
        [&] {
            TrustedValuationAdapter::holdingFacts({&f3}, {}, {{"f3", " \u3000"}}, {});
        },
        "TRUSTED_VALUATION_MISSING_PRICING_SECID",
        "EXCHANGE 渠道缺少 pricingSecid（基金000003 / 000003），无法定位行情");
    const auto blank = stock("s2", "  ", kWalletA);
    expectError([&] { TrustedValuationAdapter::holdingFacts({}, {&blank}, {}, {}); },
                "TRUSTED_VALUATION_MISSING_PRICING_SECID", "EXCHANGE 渠道缺少 pricingSecid（股票 /   ），无法定位行情");
}

TEST(TrustedValuationAdapter, NavLagOutsideInt32FailsTheSnapshot)
{
    const struct {
        std::int64_t lag;
        const char* text;
    } cases[] = {{2147483648LL, "2147483648"}, {-2147483649LL, "-2147483649"}};
    for (const auto& c : cases) {
        AdapterBench b;
        expectError(
            [&] {
                b.snapshot({}, {fund("f1", "000001", kWalletA)}, {}, {}, {{"000001", c.lag}});
            },
            "TRUSTED_VALUATION_INVALID_NAV_LAG", std::string("navLagTradingDays 超出 Int32 范围：") + c.text);
    }
    MacTrustedValuationHoldingFact edge;
    edge.navLagTradingDays = 2147483647;
    EXPECT_EQ(edge.payload().navLagTradingDays, 2147483647);
}

TEST(TrustedValuationAdapter, CoreRefusalCarriesTheCoresMessage)
{
    AdapterBench b;
    try {
        b.snapshot({wallet(kWalletA, 0.0)}, {fund("f1", "000001", kWalletA, std::numeric_limits<double>::quiet_NaN())});
        ADD_FAILURE() << "a NaN share count must be refused";
    } catch (const TrustedValuationAdapterError& e) {
        EXPECT_EQ(e.code(), "TRUSTED_VALUATION_CORE_REJECTED");
        EXPECT_NE(e.message().find("估值输入含非有限金额"), std::string::npos) << e.message();
    }
}

} // namespace
