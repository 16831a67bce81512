#include "app/services/stockledger/StockLedgerRuntime.h"
#include "app/services/stockledger/tests/StockLedgerTestSupport.h"
#include "core/ledger/LedgerError.h"
#include "core/ledger/stock/StockFactError.h"

#include <stdexcept>

namespace larkspur::services {
namespace {

using namespace stocktesting;
using lkx::ledger::LedgerCloseReason;

class StockLedgerQueries : public StockLedgerFixture {
  protected:
    // Holding 7 of account 1 for kSecid.
    models::Stock holdingRow()
    {
        auto s = stock(7, 1);
        s.secid = kSecid;
        store(s);
        return s;
    }
    static models::StockPositionCycleDO closedCycle(std::int64_t n, std::string openingType, std::int64_t closedDay,
                                                    std::optional<std::string> reason = "CLEARED")
    {
        auto c = cycleRow(n, 7, std::move(openingType));
        c.closedAt = closedDay * kDayMs + 5;
        c.closeReasonRaw = std::move(reason);
        return c;
    }
};

TEST_F(StockLedgerQueries, TheActiveHoldingPeriodDependsOnHowTheCycleOpened)
{
    holdingRow();
    auto svc = service();
    EXPECT_FALSE(svc.activeHoldingPeriod(uuid(7)));
    EXPECT_FALSE(svc.activeHoldingPeriod(uuid(99)));

    // Opened by its first buy: the opening date is that buy's day, and it cannot be edited.
    store(cycleRow(3, 7, "NONE"), factRow(20, 3, "CASH_DIVIDEND", kMonday - 3), factRow(21, 3, "BUY", kMonday),
          factRow(22, 3, "SELL", kMonday + 1, 1, 40.5));
    auto period = svc.activeHoldingPeriod(uuid(7));
    ASSERT_TRUE(period);
    EXPECT_EQ(*period, (StockActiveHoldingPeriod{.cycleId = uuid(3),
                                                 .openingDate = kMonday,
                                                 .canEditOpeningDate = false,
                                                 .canCompleteOpeningDate = false,
                                                 .openingDateUpperBound = kMonday - 3,
                                                 .openingCostPrice = std::nullopt,
                                                 .availableShares = 59.5,
                                                 .isNoneOpening = true}));

    // A holding entered without its date: the date can be completed; no fact bounds it but today.
    auto undated = cycleRow(3, 7, "EXISTING_HOLDING", 100, std::nullopt);
    store(undated);
    for (const auto& f : facts()) {
        auto deleted = f;
        deleted.deletedAt = 1;
        context().upsert(deleted);
    }
    context().save();
    period = svc.activeHoldingPeriod(uuid(7));
    ASSERT_TRUE(period);
    EXPECT_EQ(period->openingDate, std::nullopt);
    EXPECT_TRUE(period->canEditOpeningDate);
    EXPECT_TRUE(period->canCompleteOpeningDate);
    EXPECT_FALSE(period->isNoneOpening);
    EXPECT_EQ(period->openingDateUpperBound, kToday);
    EXPECT_EQ(period->openingCostPrice, 10.0);
    EXPECT_EQ(period->availableShares, 100);
}

TEST_F(StockLedgerQueries, TheHistoryListsLiveFactsNewestFirstWithFullExitsAndClosedCycles)
{
    holdingRow();
    auto calibrated = closedCycle(4, "EXISTING_HOLDING", kMonday - 20, "CALIBRATED");
    calibrated.openingCostPrice.reset();
    calibrated.openingCostAmount.reset();
    calibrated.openingDate = kMonday - 30;
    auto unnamed = closedCycle(6, "NONE", kMonday - 15, std::nullopt);
    auto deletedFact = factRow(39, 3, "CASH_DIVIDEND", kMonday);
    deletedFact.deletedAt = 1;
    // Cycle 3: a first-buy cycle cleared by two sells on kMonday - 5; cycle 5 is open.
    store(closedCycle(3, "NONE", kMonday - 4), calibrated, cycleRow(5, 7, "EXISTING_HOLDING", 10, kMonday - 2), unnamed,
          factRow(30, 3, "BUY", kMonday - 8, 1, 100), factRow(31, 3, "SELL", kMonday - 7, 1, 40),
          factRow(32, 3, "CASH_DIVIDEND", kMonday - 6), factRow(33, 3, "SELL", kMonday - 5, 1, 30),
          factRow(34, 3, "SELL", kMonday - 5, 2, 30), factRow(35, 4, "SELL", kMonday - 30, 1, 50),
          factRow(36, 5, "BUY", kMonday, 2, 5), factRow(37, 5, "CASH_DIVIDEND", kMonday, 2),
          factRow(38, 5, "BUY", kMonday, 1, 5), deletedFact, factRow(40, 6, "BUY", kMonday - 16, 1, 1));

    const auto history = service().transactionHistory(uuid(7));
    EXPECT_EQ(history.activeCycleId, uuid(5));
    EXPECT_EQ(history.activeOpeningDate, kMonday - 2);
    std::vector<std::string> order;
    std::vector<std::string> fullExits;
    for (const auto& e : history.entries) {
        order.push_back(e.id().substr(34));
        if (e.isFullExit)
            fullExits.push_back(e.id().substr(34));
    }
    // Same day and sequence: the higher id first.
    EXPECT_EQ(order, (std::vector<std::string>{"37", "36", "38", "34", "33", "32", "31", "30", "40", "35"}));
    EXPECT_EQ(fullExits, (std::vector<std::string>{"34", "33"}));
    const auto& calibratedSell = history.entries.back();
    EXPECT_TRUE(calibratedSell.isClosedCycle);
    EXPECT_EQ(calibratedSell.closeReason, LedgerCloseReason::CALIBRATED);
    const auto& unnamedBuy = history.entries[8];
    EXPECT_TRUE(unnamedBuy.isClosedCycle);
    EXPECT_EQ(unnamedBuy.closeReason, std::nullopt);
    EXPECT_FALSE(history.entries[0].isClosedCycle);

    // The cleared cycle first, the calibrated one (never emptied: sorted as day 0) after it; the
    // cycle without a close reason has no summary.
    ASSERT_EQ(history.closedCycles.size(), 2U);
    const auto& cleared = history.closedCycles[0];
    EXPECT_EQ(cleared.cycleId, uuid(3));
    EXPECT_EQ(cleared.closeReason, LedgerCloseReason::CLEARED);
    EXPECT_EQ(cleared.clearingDate, kMonday - 5);
    EXPECT_EQ(cleared.transactionCount, 5);
    EXPECT_EQ(cleared.holdingDays, std::nullopt);
    EXPECT_FALSE(cleared.costUnknown);
    const auto& rebased = history.closedCycles[1];
    EXPECT_EQ(rebased.clearingDate, std::nullopt);
    EXPECT_EQ(rebased.transactionIds, std::vector<std::string>{uuid(35)});
    // From its opening date to the day of its close instant, both counted.
    EXPECT_EQ(rebased.holdingDays, 11);
    EXPECT_TRUE(rebased.costUnknown);

    EXPECT_EQ(history.cumulativeDividend, 10.0);
    EXPECT_EQ(history.dividendCount, 2);
    EXPECT_EQ(service().transactionHistory(uuid(99)), StockTransactionHistory{});
}

TEST_F(StockLedgerQueries, ClosedHoldingsAreThoseWhoseLiveCyclesAreAllClosed)
{
    auto deletedOpen = cycleRow(4, 8);
    deletedOpen.deletedAt = 1;
    auto deletedClosed = closedCycle(6, "NONE", kMonday);
    deletedClosed.stockId = uuid(9);
    deletedClosed.deletedAt = 1;
    auto mixed = cycleRow(7, 10);
    auto mixedClosed = closedCycle(8, "NONE", kMonday);
    mixedClosed.stockId = uuid(10);
    auto closedOf8 = closedCycle(3, "NONE", kMonday);
    closedOf8.stockId = uuid(8);
    store(closedOf8, deletedOpen, deletedClosed, mixed, mixedClosed, closedCycle(5, "NONE", kMonday));
    // 7: one closed cycle; 8: closed, and its open one deleted; 9: every cycle deleted; 10: one open.
    EXPECT_EQ(service().closedHoldingStockIds(), (std::set<std::string>{uuid(7), uuid(8)}));
}

TEST_F(StockLedgerQueries, TheRealisedSpreadIsPricedOnTheAdjustedBasis)
{
    holdingRow();
    auto first = closedCycle(3, "NONE", kMonday - 5);
    auto deleted = factRow(33, 4, "SELL", kMonday, 2, 50);
    deleted.deletedAt = 1;
    store(first, cycleRow(4, 7, "EXISTING_HOLDING", 100, kMonday - 10), factRow(30, 3, "BUY", kMonday - 8, 1, 100),
          factRow(31, 3, "SELL", kMonday - 5, 1, 100), factRow(32, 4, "SELL", kMonday + 1, 1, 50), deleted);
    auto svc = service();
    EXPECT_FALSE(svc.realizedSpreadQuery(uuid(7))) << "no range fetcher";

    std::vector<std::tuple<std::string, std::int64_t, std::int64_t>> asked;
    StockLedgerService::stockRangeFetcher = [&](const std::string& secid, std::int64_t from, std::int64_t to,
                                                std::stop_token) {
        asked.emplace_back(secid, from, to);
        domain::StockRangeFetchPayload payload;
        // The adjusted basis moves twice: a tenth lower before kMonday - 6, a tenth higher from kMonday.
        payload.normalizeExecutionPrice = [](std::int64_t day, double raw) -> std::optional<double> {
            if (day < kMonday - 6)
                return raw * 0.9;
            return day >= kMonday ? raw * 1.1 : raw;
        };
        return payload;
    };
    const auto query = svc.realizedSpreadQuery(uuid(7));
    ASSERT_TRUE(query);
    const auto spreads = query->run({});
    EXPECT_EQ(asked,
              (std::vector<std::tuple<std::string, std::int64_t, std::int64_t>>{{kSecid, kMonday - 8, kMonday + 1}}));
    ASSERT_TRUE(spreads);
    // Cycle 3 bought 100 at an adjusted 9 and sold them at 10; cycle 4 sold 50 of its baseline
    // (cost 10) at an adjusted 11. The deleted sell counts nothing.
    ASSERT_EQ(spreads->size(), 2U);
    EXPECT_NEAR(spreads->at(uuid(3)), 100.0, 1e-9);
    EXPECT_NEAR(spreads->at(uuid(4)), 50.0, 1e-9);
    EXPECT_EQ(totalSpread(spreads), 150.0);

    // The sell of cycle 4 moves to a day the series does not know: the holding has no spread.
    StockLedgerService::stockRangeFetcher = [](const std::string&, std::int64_t, std::int64_t, std::stop_token) {
        domain::StockRangeFetchPayload payload;
        payload.normalizeExecutionPrice = [](std::int64_t day, double raw) -> std::optional<double> {
            if (day > kMonday)
                return std::nullopt;
            return raw;
        };
        return payload;
    };
    EXPECT_FALSE(svc.realizedSpreadQuery(uuid(7))->run({}));

    StockLedgerService::stockRangeFetcher = [](const std::string&, std::int64_t, std::int64_t,
                                               std::stop_token) -> domain::StockRangeFetchPayload {
        throw std::runtime_error("网络不可用");
    };
    const auto failing = svc.realizedSpreadQuery(uuid(7));
    ASSERT_TRUE(failing);
    EXPECT_FALSE(failing->run({}));
    EXPECT_FALSE(totalSpread(failing->run({})));

    // No replayable secid, no figure.
    auto hk = stock(8, 1);
    hk.secid = "116.00700";
    auto hkCycle = cycleRow(5, 8);
    hkCycle.secid = "116.00700";
    store(hk, hkCycle, factRow(40, 5, "BUY", kMonday));
    EXPECT_FALSE(svc.realizedSpreadQuery(uuid(8)));
}

TEST_F(StockLedgerQueries, TheListedFundSeriesComesWithItsNormaliser)
{
    const auto svc = service();
    EXPECT_FALSE(svc.exchangeFundQfqPayload("510300", kMonday, kToday, {}));
    StockLedgerService::stockRangeFetcher = [](const std::string& secid, std::int64_t from, std::int64_t,
                                               std::stop_token) {
        domain::StockRangeFetchPayload payload;
        if (secid == "1.510300") {
            payload.range.points = {{.epochDay = from, .close = 4.1}, {.epochDay = from + 1, .close = 4.2}};
            payload.normalizeExecutionPrice = [](std::int64_t, double raw) -> std::optional<double> { return raw / 2; };
        }
        return payload;
    };
    const auto payload = svc.exchangeFundQfqPayload(" 1.510300", kMonday, kToday, {});
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->pricedDays, (std::vector<std::int64_t>{kMonday, kMonday + 1}));
    EXPECT_EQ(payload->normalize(kMonday, 4.0), 2.0);
    // A payload without a normaliser, and secids the replay does not take, give nothing.
    EXPECT_FALSE(svc.exchangeFundQfqPayload("0.159915", kMonday, kToday, {}));
    EXPECT_FALSE(svc.exchangeFundQfqPayload("116.00700", kMonday, kToday, {}));
    EXPECT_FALSE(svc.exchangeFundQfqPayload("510300", kMonday, kToday, {}));
    StockLedgerService::stockRangeFetcher = [](const std::string&, std::int64_t, std::int64_t,
                                               std::stop_token) -> domain::StockRangeFetchPayload {
        throw std::runtime_error("超时");
    };
    EXPECT_FALSE(svc.exchangeFundQfqPayload("1.510300", kMonday, kToday, {}));
}

TEST_F(StockLedgerQueries, TodayIsTheUtcDaySoEarlyShanghaiMorningsStillCountAsYesterday)
{
    // 02:00 in Shanghai on Monday kToday is 18:00 UTC on Sunday.
    nowMs = kToday * kDayMs - 6 * 3'600'000;
    StockLedgerService svc(context(), calendar, [this] { return nowMs; });
    EXPECT_EQ(failure([&] { svc.createHolding(uuid(1), kSecid, "浦发", 1, 1, kToday, std::nullopt); }),
              Failure("LEDGER_INVALID_INPUT", "持有起始日不能晚于今天"));
    const auto created = svc.createHolding(uuid(1), kSecid, "浦发", 1, 1, kToday - 1, std::nullopt);
    EXPECT_EQ(created.approximationStartEpochDay, kToday - 1 - 365);
    EXPECT_EQ(rebuilds.back().through, kToday - 1);
}

TEST_F(StockLedgerQueries, OneServiceIsSharedPerContextWhileItIsHeld)
{
    auto first = stockService(context());
    EXPECT_EQ(stockService(context()), first);
    first.reset();
    auto second = stockService(context());
    ASSERT_TRUE(second);
    EXPECT_EQ(stockService(context()), second);
    models::StoreContext other(context().file());
    EXPECT_NE(stockService(other), second);
}

TEST(StockLedgerError, CoreFailuresBecomeStockLedgerErrorsAndOthersPassUnchanged)
{
    using lkx::ledger::stock::StockFactError;
    using Reason = lkx::ledger::stock::StockFactOutOfRangeReason;
    const auto mapped = [](std::exception_ptr error) -> std::optional<StockLedgerError> {
        try {
            std::rethrow_exception(StockLedgerError::from(error));
        } catch (const StockLedgerError& e) {
            return e;
        } catch (...) {
            return std::nullopt;
        }
    };
    const StockFactError outOfRange(Reason::OVERSELL, "quantity(2.0) > sellable(1.0)");
    EXPECT_EQ(mapped(std::make_exception_ptr(outOfRange)),
              StockLedgerError("STOCK_FACT_OUT_OF_RANGE", "quantity(2.0) > sellable(1.0)", Reason::OVERSELL));
    EXPECT_EQ(mapped(std::make_exception_ptr(lkx::ledger::LedgerError::cycleClosed("closed"))),
              StockLedgerError("LEDGER_CYCLE_CLOSED", "closed"));
    // Carried inside another failure.
    std::exception_ptr nested;
    try {
        try {
            throw outOfRange;
        } catch (...) {
            std::throw_with_nested(std::runtime_error("wrapper"));
        }
    } catch (...) {
        nested = std::current_exception();
    }
    EXPECT_EQ(mapped(nested)->reason(), Reason::OVERSELL);
    const auto plain = std::make_exception_ptr(std::runtime_error("其他"));
    EXPECT_EQ(StockLedgerError::from(plain), plain);
}

} // namespace
} // namespace larkspur::services
