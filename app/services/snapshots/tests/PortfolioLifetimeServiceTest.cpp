#include "app/services/snapshots/PortfolioLifetimeService.h"

#include "app/models/StoredLedgerConversion.h"
#include "app/services/ledger/FundLedgerRules.h"
#include "app/services/snapshots/LifetimeRuntime.h"
#include "app/services/snapshots/tests/SnapshotTestSupport.h"
#include "app/services/stockledger/StockLedgerRuntime.h"
#include "marketdata/infrastructure/OperationCancelled.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace larkspur::services {
namespace {

using namespace testing;
using models::StoredLedgerConversion;
using Request = PortfolioLifetimeService::Request;

constexpr std::int64_t kBought = kMon;
constexpr std::int64_t kSold = kTue;
constexpr const char* kListed = "510300";
constexpr const char* kListedSecid = "1.510300";
constexpr const char* kOtc = "000001";
constexpr const char* kShares = "1.600000";

// The stock ledger as the lifetime service sees it. Listed funds are priced by secid; a stock
// holding's spread is computed by the real query over the cycles the test hands in, at unadjusted
// prices. Every price request is counted.
class CountingStockLedger final : public StockLedgerQueries {
  public:
    using PricedCycles = std::vector<
        std::pair<lkx::ledger::stock::StockPositionCycle, std::vector<lkx::ledger::stock::StockTransaction>>>;

    std::optional<StockSpreadQuery> realizedSpreadQuery(const std::string& stockId) const override
    {
        auto it = holdings.find(stockId);
        if (it == holdings.end())
            return std::nullopt;
        StockSpreadQuery query;
        query.normalizedSecid = kShares;
        query.fromEpochDay = kBought;
        query.toEpochDay = kSold;
        query.cycles = it->second;
        query.fetch = [this, stockId](const std::string&, std::int64_t, std::int64_t, std::stop_token) {
            stockPriceRequests.push_back(stockId);
            if (pricesFail)
                throw std::runtime_error("行情不可用");
            return domain::StockRangeFetchPayload{
                .normalizeExecutionPrice = [](std::int64_t, double p) { return std::optional(p); }};
        };
        return query;
    }

    std::optional<ExchangeFundQfqPayload> exchangeFundQfqPayload(const std::string& secid, std::int64_t from,
                                                                 std::int64_t to, std::stop_token) const override
    {
        exchangeRequests.push_back(secid + " " + std::to_string(from) + "-" + std::to_string(to));
        if (!listingsPriced)
            return std::nullopt;
        return ExchangeFundQfqPayload{.pricedDays = {kBought, kSold},
                                      .normalize = [](std::int64_t, double p) { return std::optional(p); }};
    }

    void forget()
    {
        stockPriceRequests.clear();
        exchangeRequests.clear();
    }

    // By lower-case holding id.
    std::map<std::string, PricedCycles> holdings;
    bool listingsPriced = true;
    bool pricesFail = false;
    mutable std::vector<std::string> stockPriceRequests;
    mutable std::vector<std::string> exchangeRequests;
};

models::FundPositionCycle fundCycleRow(std::int64_t n, std::int64_t walletN, std::string code,
                                       std::string venue = "EXCHANGE")
{
    return {.id = uuid(n),
            .walletId = uuid(walletN),
            .fundCode = std::move(code),
            .fundId = uuid(1000 + n),
            .openingTypeRaw = "EXISTING_HOLDING",
            .openingShares = 1000,
            .openingCostPrice = 1.0,
            .openingCostAmount = 1000,
            .openingDate = kBought - 30,
            .openedAt = atTen(kBought - 30),
            .historyCompletenessRaw = "COMPLETE",
            .pricingVenueRaw = std::move(venue)};
}

// A trade at the price the user entered, priced and confirmed on its day.
models::FundTransaction fundTrade(std::int64_t n, const models::FundPositionCycle& cycle, std::string type,
                                  std::int64_t day, double shares, double price)
{
    models::FundTransaction t{.id = uuid(n),
                              .operationId = uuid(100'000 + n),
                              .walletId = cycle.walletId,
                              .fundCode = cycle.fundCode,
                              .fundId = cycle.fundId,
                              .positionCycleId = cycle.id,
                              .typeRaw = type,
                              .orderDate = day,
                              .navDate = day,
                              .confirmationDate = day,
                              .confirmedNav = price,
                              .shares = shares,
                              .navSourceRaw = "USER_CONFIRMED",
                              .sharesSourceRaw = "USER_CONFIRMED",
                              .feeSourceRaw = "NONE",
                              .netProceedsSourceRaw = type == "SELL" ? "USER_CONFIRMED" : "NONE",
                              .createdAt = atTen(day) + n,
                              .updatedAt = atTen(day) + n};
    if (type == "SELL") {
        t.grossRedemptionAmount = shares * price;
        t.netProceeds = shares * price;
    } else {
        t.grossAmount = shares * price;
    }
    return t;
}

models::FundTransaction cashDividend(std::int64_t n, const models::FundPositionCycle& cycle, std::int64_t day,
                                     double amount)
{
    return {.id = uuid(n),
            .operationId = uuid(100'000 + n),
            .walletId = cycle.walletId,
            .fundCode = cycle.fundCode,
            .fundId = cycle.fundId,
            .positionCycleId = cycle.id,
            .typeRaw = "CASH_DIVIDEND",
            .navSourceRaw = "NONE",
            .sharesSourceRaw = "NONE",
            .feeSourceRaw = "NONE",
            .netProceedsSourceRaw = "NONE",
            .cashDividendAmount = amount,
            .exDividendDate = day,
            .createdAt = atTen(day) + n,
            .updatedAt = atTen(day) + n};
}

models::StockPositionCycleDO stockCycleRow(std::int64_t n, std::int64_t walletN, std::optional<std::int64_t> stockN,
                                           std::string secid = kShares)
{
    return {.id = uuid(n),
            .walletId = uuid(walletN),
            .secid = std::move(secid),
            .stockId = stockN ? std::optional(uuid(*stockN)) : std::nullopt,
            .openingTypeRaw = "NONE",
            .openedAt = atTen(kBought),
            .historyCompletenessRaw = "COMPLETE"};
}

models::StockTransactionDO stockTrade(std::int64_t n, const models::StockPositionCycleDO& cycle, std::string type,
                                      std::int64_t day, double quantity, double price)
{
    return {.id = uuid(n),
            .operationId = uuid(100'000 + n),
            .walletId = cycle.walletId,
            .secid = cycle.secid,
            .stockId = cycle.stockId,
            .positionCycleId = cycle.id,
            .typeRaw = std::move(type),
            .tradeDate = day,
            .eventSequence = 1,
            .quantity = quantity,
            .price = price,
            .priceBasisRaw = "RAW_EXECUTION",
            .createdAt = atTen(day) + n,
            .updatedAt = atTen(day) + n};
}

// A real store with accounts 1 and 2, a counting stock ledger, and the lifetime service of the
// runtime.
class LifetimeTest : public ::testing::Test {
  protected:
    LifetimeTest() : runtime([this](models::StoreContext&) { return stockLedger; })
    {
        reopen();
        for (int n : {1, 2})
            context->upsert(account(n));
        context->save();
    }

    void reopen()
    {
        service.reset();
        context.reset();
        context = std::make_unique<models::StoreContext>(dir.store());
    }

    template <class... Rows> void store(const Rows&... rows)
    {
        (context->upsert(rows), ...);
        context->save();
    }

    PortfolioLifetimeResult compute(Request request = {})
    {
        if (!service)
            service = runtime.lifetimeService(*context);
        return service->finish(service->prepare(request).run({}));
    }

    // Lets the stock ledger price the holding's stored cycles (or only some of them).
    void priceHolding(std::int64_t stockN, std::vector<std::int64_t> cycleNs)
    {
        auto& cycles = stockLedger->holdings[uuid(stockN)];
        cycles.clear();
        for (auto n : cycleNs) {
            const auto row = context->fetchOne<models::StockPositionCycleDO>({.where = "id = ?", .params = {uuid(n)}});
            std::vector<lkx::ledger::stock::StockTransaction> facts;
            for (const auto& f : context->fetch<models::StockTransactionDO>(
                     {.where = "positionCycleId = ?", .params = {uuid(n)}, .orderBy = "rowid"}))
                facts.push_back(StoredLedgerConversion::coreStockTransaction(f));
            cycles.emplace_back(StoredLedgerConversion::coreStockCycle(*row), std::move(facts));
        }
    }

    static const LifetimeDetail& line(const PortfolioLifetimeResult& result, const std::string& id)
    {
        for (const auto& d : result.details)
            if (d.id == id)
                return d;
        throw std::out_of_range("no line " + id);
    }

    // Account 1: a listed fund sold in part and paid a dividend, an over-the-counter fund sold in
    // part, and a stock bought and sold out.
    void storeMixedLedger()
    {
        const auto listed = fundCycleRow(10, 1, kListed);
        const auto otc = fundCycleRow(11, 1, kOtc, "OTC");
        auto stock = stockCycleRow(20, 1, 300);
        stock.closedAt = atTen(kSold);
        stock.closeReasonRaw = "CLEARED";
        store(listed, fundTrade(30, listed, "SELL", kSold, 500, 1.3), cashDividend(31, listed, kBought, 20), otc,
              fundTrade(32, otc, "SELL", kSold, 500, 1.2), stock, stockTrade(40, stock, "BUY", kBought, 100, 10),
              stockTrade(41, stock, "SELL", kSold, 100, 12));
        priceHolding(300, {20});
    }

    models::testing::TempDir dir;
    std::unique_ptr<models::StoreContext> context;
    std::shared_ptr<CountingStockLedger> stockLedger = std::make_shared<CountingStockLedger>();
    LifetimeRuntime runtime;
    std::shared_ptr<PortfolioLifetimeService> service;
};

TEST_F(LifetimeTest, AnEmptyScopeIsTheHoldingProfitAloneWithNothingInvested)
{
    for (std::int64_t unknownCosts : {0, 2}) {
        const auto result = compute({.walletId = uuid(1), .holdingProfit = 12.345, .unknownCostCount = unknownCosts});
        EXPECT_TRUE(result.details.empty());
        EXPECT_EQ(result.lifetimeProfit, 12.35);
        EXPECT_EQ(result.holdingProfit, 12.35);
        EXPECT_EQ(result.investedCost, 0.0);
        EXPECT_FALSE(result.lifetimeRate);
        EXPECT_EQ(result.complete, unknownCosts == 0);
        EXPECT_EQ(result.unprovableCount, unknownCosts);
    }
    EXPECT_TRUE(stockLedger->exchangeRequests.empty());
}

TEST_F(LifetimeTest, ListedFundOverTheCounterFundAndStockEachGiveTheirLineAndTheTotalsAddUp)
{
    storeMixedLedger();
    PortfolioLifetimeService::FundQuotes quotes;
    quotes[kOtc] = navQuote(kOtc, kSold, 1.5, 0.0);
    quotes[kOtc].name = "华夏成长";
    const auto result =
        compute({.walletId = uuid(1), .holdingProfit = 75, .holdingCost = 1500, .fundDatas = std::move(quotes)});

    ASSERT_EQ(result.details.size(), 3u);
    // Fund lines first, then the stock line.
    EXPECT_EQ(result.details[2].kind, "股票");
    const auto& listed = line(result, uuid(1) + "|" + kListed);
    EXPECT_EQ(listed.kind, "基金");
    EXPECT_EQ(listed.name, kListed);
    ASSERT_TRUE(listed.realized);
    EXPECT_NEAR(*listed.realized, 150, 1e-6);
    EXPECT_EQ(listed.dividend, 20);
    EXPECT_TRUE(listed.complete);
    EXPECT_FALSE(listed.reason);
    EXPECT_FALSE(listed.cleared);

    const auto& otc = line(result, uuid(1) + "|" + kOtc);
    EXPECT_EQ(otc.name, "华夏成长");
    ASSERT_TRUE(otc.realized);
    EXPECT_NEAR(*otc.realized, 100, 1e-6);
    EXPECT_TRUE(otc.complete);

    const auto& stock = line(result, FundLedgerRules::upperId(uuid(1)) + "|" + kShares);
    EXPECT_EQ(stock.name, kShares);
    EXPECT_EQ(stock.code, kShares);
    EXPECT_EQ(stock.realized, 200);
    EXPECT_EQ(stock.dividend, 0);
    EXPECT_TRUE(stock.complete);
    EXPECT_TRUE(stock.cleared);
    EXPECT_EQ(stock.clearedAt, atTen(kSold));

    EXPECT_EQ(result.realizedProfit, 450);
    EXPECT_EQ(result.cashDividend, 20);
    EXPECT_EQ(result.lifetimeProfit, 545);
    EXPECT_EQ(result.investedCost, 3000);
    ASSERT_TRUE(result.lifetimeRate);
    EXPECT_NEAR(*result.lifetimeRate, 545.0 / 3000 * 100, 1e-9);
    EXPECT_TRUE(result.complete);
    EXPECT_EQ(result.unprovableCount, 0);
    EXPECT_EQ(stockLedger->exchangeRequests, (std::vector<std::string>{"1.510300 20004-20004"}));
    EXPECT_EQ(stockLedger->stockPriceRequests, (std::vector<std::string>{uuid(300)}));
}

TEST_F(LifetimeTest, EachUnprovablePartMakesItsLineIncompleteWithItsReason)
{
    // Mixed venues in one fund group, a listed fund whose prices are missing, a listed fund with a
    // baseline of unknown cost, stock cycles without a holding, and a holding whose spreads lack
    // one of its cycles.
    const auto mixedExchange = fundCycleRow(10, 1, "159915");
    auto mixedOtc = fundCycleRow(11, 1, "159915", "OTC");
    mixedOtc.closedAt = atTen(kBought);
    auto unpriced = fundCycleRow(12, 1, kListed);
    auto unknownCost = fundCycleRow(13, 1, "510500");
    unknownCost.openingCostPrice.reset();
    unknownCost.openingCostAmount.reset();
    const auto orphan = stockCycleRow(20, 1, std::nullopt, "0.000001");
    const auto first = stockCycleRow(21, 1, 300);
    const auto second = stockCycleRow(22, 1, 300);
    store(mixedExchange, mixedOtc, fundTrade(30, mixedExchange, "SELL", kSold, 10, 1.0), unpriced,
          fundTrade(31, unpriced, "SELL", kSold, 10, 1.0), unknownCost,
          fundTrade(32, unknownCost, "SELL", kSold, 10, 1.0), orphan, stockTrade(40, orphan, "BUY", kBought, 100, 10),
          stockTrade(41, orphan, "SELL", kSold, 50, 12), first, stockTrade(42, first, "BUY", kBought, 100, 10),
          stockTrade(43, first, "SELL", kSold, 50, 12), second, stockTrade(44, second, "BUY", kSold, 10, 11));
    priceHolding(300, {21});
    stockLedger->listingsPriced = false;
    const auto result = compute({.walletId = uuid(1)});

    const std::string wallet = uuid(1);
    const std::string walletUpper = FundLedgerRules::upperId(wallet);
    const auto& mixed = line(result, wallet + "|159915");
    EXPECT_EQ(mixed.reason, "场内场外周期混合");
    EXPECT_FALSE(mixed.realized);
    EXPECT_FALSE(mixed.cleared);
    EXPECT_EQ(mixed.clearedAt, atTen(kBought));
    EXPECT_EQ(line(result, wallet + "|" + kListed).reason, "历史不完整或前复权行情不可用");
    EXPECT_EQ(line(result, wallet + "|510500").reason, "成本或活动净值不可证明");

    for (const auto& id : {walletUpper + "|0.000001", walletUpper + "|" + kShares}) {
        const auto& stock = line(result, id);
        EXPECT_FALSE(stock.realized) << id;
        EXPECT_FALSE(stock.complete) << id;
        EXPECT_EQ(stock.reason, "历史不完整或前复权行情不可用") << id;
    }
    // The holding's spreads were fetched; the group without a holding was never asked about.
    EXPECT_EQ(stockLedger->stockPriceRequests, (std::vector<std::string>{uuid(300)}));
    EXPECT_FALSE(result.complete);
    EXPECT_EQ(result.unprovableCount, 5);
    EXPECT_FALSE(result.investedCost);
    EXPECT_FALSE(result.lifetimeRate);
}

TEST_F(LifetimeTest, SoftDeletedRowsCountNowhere)
{
    const auto listed = fundCycleRow(10, 1, kListed);
    auto sale = fundTrade(30, listed, "SELL", kSold, 500, 1.3);
    sale.deletedAt = atTen(kSold) + 1;
    auto deletedCycle = fundCycleRow(11, 1, kOtc, "OTC");
    deletedCycle.deletedAt = 5;
    const auto stock = stockCycleRow(20, 1, 300);
    auto stockSale = stockTrade(41, stock, "SELL", kSold, 100, 12);
    stockSale.deletedAt = 5;
    // Cycles without a holding id that never sold have realised a known nothing as well.
    const auto orphan = stockCycleRow(21, 1, std::nullopt, "0.000001");
    store(listed, sale, deletedCycle, fundTrade(31, deletedCycle, "SELL", kSold, 10, 1.0), stock,
          stockTrade(40, stock, "BUY", kBought, 100, 10), stockSale, orphan,
          stockTrade(42, orphan, "BUY", kBought, 10, 5));

    const auto result = compute({.walletId = uuid(1)});
    ASSERT_EQ(result.details.size(), 3u);
    // With its only sale deleted, the listed fund has realised a known nothing, without prices.
    EXPECT_EQ(line(result, uuid(1) + "|" + kListed).realized, 0.0);
    EXPECT_EQ(result.details[1].realized, 0.0);
    EXPECT_EQ(result.details[2].realized, 0.0);
    EXPECT_TRUE(result.complete);
    EXPECT_EQ(result.investedCost, 2050);
    EXPECT_TRUE(stockLedger->exchangeRequests.empty());
    EXPECT_TRUE(stockLedger->stockPriceRequests.empty());
}

TEST_F(LifetimeTest, OneFundCodeInTwoAccountsGivesALinePerAccountAndAnAccountSeesOnlyItsOwn)
{
    const auto mine = fundCycleRow(10, 1, kListed);
    const auto theirs = fundCycleRow(11, 2, kListed);
    store(mine, cashDividend(30, mine, kBought, 5), theirs, cashDividend(31, theirs, kBought, 7));

    const auto all = compute();
    ASSERT_EQ(all.details.size(), 2u);
    EXPECT_EQ(line(all, uuid(1) + "|" + kListed).dividend, 5);
    EXPECT_EQ(line(all, uuid(2) + "|" + kListed).dividend, 7);
    EXPECT_EQ(all.cashDividend, 12);

    const auto one = compute({.walletId = FundLedgerRules::upperId(uuid(2))});
    ASSERT_EQ(one.details.size(), 1u);
    EXPECT_EQ(one.details[0].id, uuid(2) + "|" + kListed);
    EXPECT_EQ(one.cashDividend, 7);
}

TEST_F(LifetimeTest, FoundAnswersAreReusedUntilTheirRowsChangeAndAFreshServiceAsksAgain)
{
    storeMixedLedger();
    const auto second = fundCycleRow(12, 2, kListed);
    store(second, fundTrade(33, second, "SELL", kBought, 100, 1.1));
    const auto first = compute();
    EXPECT_EQ(stockLedger->exchangeRequests.size(), 2u);
    EXPECT_EQ(stockLedger->stockPriceRequests.size(), 1u);

    stockLedger->forget();
    EXPECT_EQ(compute(), first);
    EXPECT_TRUE(stockLedger->exchangeRequests.empty());
    EXPECT_TRUE(stockLedger->stockPriceRequests.empty());

    // Editing one transaction asks again for exactly its group.
    auto edited = fundTrade(33, second, "SELL", kBought, 100, 1.1);
    edited.memo = "改";
    edited.updatedAt += 1000;
    store(edited);
    compute();
    EXPECT_EQ(stockLedger->exchangeRequests, (std::vector<std::string>{"1.510300 20003-20003"}));
    EXPECT_TRUE(stockLedger->stockPriceRequests.empty());

    // So does an opening completed in place on one of its cycles, which keeps its revision.
    stockLedger->forget();
    auto completed = second;
    completed.openingCostPrice = 1.05;
    store(completed);
    compute();
    EXPECT_EQ(stockLedger->exchangeRequests, (std::vector<std::string>{"1.510300 20003-20003"}));

    // Nothing remembered survives the service.
    stockLedger->forget();
    service.reset();
    compute();
    EXPECT_EQ(stockLedger->exchangeRequests.size(), 2u);
    EXPECT_EQ(stockLedger->stockPriceRequests.size(), 1u);
}

TEST_F(LifetimeTest, MissingListedFundPricesAreAskedEveryTimeButAnAbsentStockSpreadWaitsForAChangeOfItsRows)
{
    storeMixedLedger();
    stockLedger->listingsPriced = false;
    stockLedger->pricesFail = true;
    for (int round = 0; round < 2; ++round) {
        const auto result = compute({.walletId = uuid(1)});
        EXPECT_FALSE(line(result, uuid(1) + "|" + kListed).realized);
        EXPECT_FALSE(result.details[2].realized);
    }
    EXPECT_EQ(stockLedger->exchangeRequests.size(), 2u);
    EXPECT_EQ(stockLedger->stockPriceRequests.size(), 1u);

    // A change of the holding's cycle asks again: its baseline is part of the spread.
    stockLedger->pricesFail = false;
    priceHolding(300, {20});
    auto cycle = *context->fetchOne<models::StockPositionCycleDO>({.where = "id = ?", .params = {uuid(20)}});
    cycle.historyCompletenessRaw = "PARTIAL";
    store(cycle);
    const auto stock = compute({.walletId = uuid(1)}).details[2];
    EXPECT_EQ(stock.realized, 200);
    EXPECT_FALSE(stock.complete); // its history is partial now
    EXPECT_EQ(stockLedger->stockPriceRequests.size(), 2u);

    // So does a fact change.
    auto sale = *context->fetchOne<models::StockTransactionDO>({.where = "id = ?", .params = {uuid(41)}});
    sale.updatedAt += 1;
    store(sale);
    compute({.walletId = uuid(1)});
    EXPECT_EQ(stockLedger->stockPriceRequests.size(), 3u);
}

TEST_F(LifetimeTest, ListingFallsBackToTheQuoteStoreAndAStoppedJobKeepsNothing)
{
    // A code that names no listing, priced on the exchange: the quote store's listing of its holding
    // decides, by the holding id.
    const auto cycle = fundCycleRow(10, 1, "000777");
    store(cycle, fundTrade(30, cycle, "SELL", kSold, 100, 1.2));
    Request request{.walletId = uuid(1)};
    EXPECT_FALSE(compute(request).details[0].realized);
    EXPECT_TRUE(stockLedger->exchangeRequests.empty());

    request.listedFundSecids[*cycle.fundId] = "0.159777";
    service = runtime.lifetimeService(*context);
    std::stop_source stop;
    stop.request_stop();
    const auto job = service->prepare(request);
    EXPECT_THROW(job.run(stop.get_token()), lkx::marketdata::infrastructure::OperationCancelled);

    const auto result = compute(request);
    ASSERT_TRUE(result.details[0].realized);
    EXPECT_NEAR(*result.details[0].realized, 20, 1e-6);
    EXPECT_EQ(stockLedger->exchangeRequests, (std::vector<std::string>{"0.159777 20004-20004"}));
}

TEST_F(LifetimeTest, StockInvestedCostCountsEveryCyclesPurchasesAndAFundWithoutQuoteIsNamedByItsCode)
{
    auto closed = stockCycleRow(20, 1, 300);
    closed.closedAt = atTen(kSold);
    const auto open = stockCycleRow(21, 1, 300);
    const auto otc = fundCycleRow(10, 1, kOtc, "OTC");
    store(closed, stockTrade(40, closed, "BUY", kBought, 100, 10), stockTrade(41, closed, "SELL", kSold, 100, 12), open,
          stockTrade(42, open, "BUY", kSold, 50, 11), otc);
    priceHolding(300, {20, 21});

    const auto result = compute({.walletId = uuid(1)});
    const auto& stock = result.details[1];
    EXPECT_EQ(stock.realized, 200);
    EXPECT_FALSE(stock.cleared);
    EXPECT_EQ(stock.clearedAt, atTen(kSold));
    const auto& fund = result.details[0];
    EXPECT_EQ(fund.name, kOtc);
    EXPECT_FALSE(fund.complete); // no NAV to value what is still held
    EXPECT_EQ(fund.reason, "成本或活动净值不可证明");
    // 1,000 + 550 for the stock and the fund's opening cost of 1,000.
    EXPECT_EQ(result.investedCost, 2550);
}

TEST_F(LifetimeTest, TheProcessRuntimeSharesOneServicePerContextAndKeepsItsStockLedgerAlive)
{
    auto lifetime = lifetimeService(*context);
    EXPECT_EQ(lifetimeService(*context), lifetime);

    // Nobody but the lifetime service holds the stock ledger service: it lives as long as that.
    const std::weak_ptr<StockLedgerService> stock = stockService(*context);
    EXPECT_FALSE(stock.expired());
    lifetime.reset();
    EXPECT_TRUE(stock.expired());

    auto fresh = lifetimeService(*context);
    EXPECT_NE(fresh, nullptr);
    models::StoreContext other(dir.store());
    EXPECT_NE(lifetimeService(other), fresh);
}

} // namespace
} // namespace larkspur::services
