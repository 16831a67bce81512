#include "core/ledger/stock/StockFactValidator.h"

#include "core/ledger/testsupport/StockBuilders.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace lkx::ledger;
using namespace lkx::ledger::stock;
using namespace lkx::ledger::stock::fixtures;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string messageOf(const std::optional<LedgerError>& e)
{
    return e ? e->message() : std::string("valid");
}

// Weekdays as trading days; epoch day 0 was a Thursday.
class WeekdayCalendar : public TradingCalendar {
  public:
    bool isTradingDay(std::int64_t epochDay) const override
    {
        ++asked;
        const auto weekday = ((epochDay % 7) + 7 + 3) % 7; // 0 = Monday
        return weekday < 5;
    }
    mutable int asked = 0;
};

// 20000 is a Friday.
constexpr std::int64_t kFriday = 20000;
constexpr std::int64_t kSaturday = 20001;

} // namespace

TEST(StockFactValidator, OpeningCostAmount)
{
    EXPECT_EQ(StockFactValidator::openingCostAmount(100, std::nullopt), std::nullopt);
    EXPECT_EQ(StockFactValidator::openingCostAmount(100, 12.345), 1234.5);
    EXPECT_EQ(StockFactValidator::openingCostAmount(3, 1.005), 3.02);
    EXPECT_EQ(StockFactValidator::openingCostAmount(0, 0.0), 0.0);
}

TEST(StockFactValidator, CycleBaseline)
{
    using T = LedgerOpeningType;
    struct Case {
        const char* name;
        std::function<void(StockPositionCycle&)> edit;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"empty NONE cycle", [](auto&) {}, "valid"},
        {"blank id", [](auto& c) { c.id = " \t"; }, "cycle id/walletId/secid must not be blank"},
        {"ideographic-space secid", [](auto& c) { c.secid = "\u3000"; }, "cycle id/walletId/secid must not be blank"},
        {"NONE with shares", [](auto& c) { c.openingShares = 1; }, "NONE openingShares must be 0"},
        {"NONE with NaN shares", [](auto& c) { c.openingShares = kNaN; }, "NONE openingShares must be 0"},
        {"NONE with -0.0 shares", [](auto& c) { c.openingShares = -0.0; }, "valid"},
        {"NONE with cost price", [](auto& c) { c.openingCostPrice = 1.0; },
         "NONE cycle must not carry openingCostPrice"},
        {"NONE with cost amount only", [](auto& c) { c.openingCostAmount = 5.0; },
         "openingCostAmount requires openingCostPrice"},
        {"holding with 0 shares", [](auto& c) { c.openingType = T::EXISTING_HOLDING; },
         "EXISTING_HOLDING openingShares must be > 0"},
        {"migrated with infinite shares",
         [](auto& c) {
             c.openingType = T::MIGRATED;
             c.openingShares = std::numeric_limits<double>::infinity();
         },
         "MIGRATED openingShares must be > 0"},
        {"shares with 5 decimals",
         [](auto& c) {
             c.openingType = T::EXISTING_HOLDING;
             c.openingShares = 100.00005;
         },
         "openingShares exceeds 4 decimals"},
        {"shares within the decimal tolerance",
         [](auto& c) {
             c.openingType = T::EXISTING_HOLDING;
             c.openingShares = 100.1234000001;
         },
         "valid"},
        {"holding without cost", [](auto& c) { c = baselineCycle("c1", T::CALIBRATED, 100, std::nullopt, 1); },
         "valid"},
        {"cost 12.345 amount 1234.5", [](auto& c) { c = baselineCycle("c1", T::EXISTING_HOLDING, 100, 12.345, 1); },
         "valid"},
        {"amount off by 0.006",
         [](auto& c) {
             c = baselineCycle("c1", T::EXISTING_HOLDING, 100, 12.345, 1);
             c.openingCostAmount = 1234.506;
         },
         "openingCostAmount(1234.506) must equal money(shares x costPrice)=1234.5 once at creation"},
        {"amount off by 0.004",
         [](auto& c) {
             c = baselineCycle("c1", T::EXISTING_HOLDING, 100, 12.345, 1);
             c.openingCostAmount = 1234.504;
         },
         "valid"},
        {"amount missing",
         [](auto& c) {
             c = baselineCycle("c1", T::EXISTING_HOLDING, 100, 12.345, 1);
             c.openingCostAmount.reset();
         },
         "openingCostAmount(null) must equal money(shares x costPrice)=1234.5 once at creation"},
        {"zero cost", [](auto& c) { c = baselineCycle("c1", T::EXISTING_HOLDING, 100, 0.0, 1); }, "valid"},
        {"negative cost", [](auto& c) { c = baselineCycle("c1", T::EXISTING_HOLDING, 100, -0.01, 1); },
         "openingCostPrice must be >= 0"},
        {"NaN cost",
         [](auto& c) {
             c = baselineCycle("c1", T::EXISTING_HOLDING, 100, 1.0, 1);
             c.openingCostPrice = kNaN;
         },
         "openingCostPrice must be >= 0"},
        {"cost with 5 decimals", [](auto& c) { c = baselineCycle("c1", T::EXISTING_HOLDING, 100, 1.00001, 1); },
         "openingCostPrice exceeds 4 decimals"},
        // Figures no real account reaches, which would overflow the cycle's sums.
        {"shares beyond any account",
         [](auto& c) {
             c.openingType = T::EXISTING_HOLDING;
             c.openingShares = 1e306;
         },
         "openingShares is out of range"},
        {"cost beyond any price", [](auto& c) { c = baselineCycle("c1", T::EXISTING_HOLDING, 100, 1e14, 1); },
         "openingCostPrice is out of range"},
    };
    for (const auto& c : cases) {
        StockPositionCycle cycle = noneCycle();
        c.edit(cycle);
        const auto error = StockFactValidator::validateCycleBaseline(cycle);
        EXPECT_EQ(messageOf(error), c.expected) << c.name;
        if (error) {
            EXPECT_EQ(error->code(), LedgerError::kInvalidInput);
        }
    }
}

TEST(StockFactValidator, Structure)
{
    struct Case {
        const char* name;
        StockTransaction fact;
        std::string expected;
    };
    auto with = [](StockTransaction f, const std::function<void(StockTransaction&)>& edit) {
        edit(f);
        return f;
    };
    const auto b = buy("t1", kFriday, 1, 100, 10.5);
    const auto s = sell("t2", kFriday, 1, 100, 10.5);
    const auto d = dividend("t3", kFriday, 1, 10.0);
    const std::vector<Case> cases = {
        {"buy", b, "valid"},
        {"blank operation", with(b, [](auto& f) { f.operationId = ""; }), "fact id/operationId must not be blank"},
        {"blank cycle", with(b, [](auto& f) { f.positionCycleId = "  "; }),
         "fact walletId/secid/positionCycleId must not be blank"},
        {"sequence 0", with(b, [](auto& f) { f.eventSequence = 0; }), "eventSequence must be >= 1"},
        {"buy without price", with(b, [](auto& f) { f.price.reset(); }), "price is required"},
        {"buy of 0", with(b, [](auto& f) { f.quantity = 0.0; }), "quantity must be > 0"},
        {"buy of NaN", with(b, [](auto& f) { f.quantity = kNaN; }), "quantity must be > 0"},
        {"price with 5 decimals", with(b, [](auto& f) { f.price = 10.12345; }), "price exceeds 4 decimals"},
        {"buy with cash", with(b, [](auto& f) { f.cashAmount = 1.0; }), "cashAmount must be empty for BUY"},
        {"sell with per-share", with(s, [](auto& f) { f.perShare = 1.0; }), "perShare must be empty for SELL"},
        {"sell with record day", with(s, [](auto& f) { f.recordDate = 1; }), "recordDate must be empty for SELL"},
        {"sell with payment day", with(s, [](auto& f) { f.paymentDate = 1; }), "paymentDate must be empty for SELL"},
        {"dividend", d, "valid"},
        {"dividend without cash", with(d, [](auto& f) { f.cashAmount.reset(); }), "cashAmount is required"},
        {"dividend of 10.005", with(d, [](auto& f) { f.cashAmount = 10.005; }), "cashAmount exceeds 2 decimals"},
        {"negative per-share", with(d, [](auto& f) { f.perShare = -0.1; }), "perShare must be > 0"},
        {"per-share with 5 decimals", with(d, [](auto& f) { f.perShare = 0.12345; }), "perShare exceeds 4 decimals"},
        {"buy of 1e306 shares", with(b, [](auto& f) { f.quantity = 1e306; }), "quantity is out of range"},
        {"price beyond any stock", with(s, [](auto& f) { f.price = 2e13; }), "price is out of range"},
        {"dividend beyond any account", with(d, [](auto& f) { f.cashAmount = 1e20; }), "cashAmount is out of range"},
        {"per-share beyond any stock", with(d, [](auto& f) { f.perShare = 1e14; }), "perShare is out of range"},
        {"dividend with quantity", with(d, [](auto& f) { f.quantity = 1.0; }),
         "quantity must be empty for CASH_DIVIDEND"},
        {"dividend with price", with(d, [](auto& f) { f.price = 1.0; }), "price must be empty for CASH_DIVIDEND"},
        {"record day after ex day", with(d, [](auto& f) { f.recordDate = kFriday + 1; }),
         "recordDate(20001) > tradeDate(20000)"},
        {"payment day before ex day", with(d, [](auto& f) { f.paymentDate = kFriday - 1; }),
         "paymentDate(19999) < tradeDate(20000)"},
        {"payment on the ex day", with(d, [](auto& f) { f.paymentDate = kFriday; }), "valid"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(messageOf(StockFactValidator::validateStructure(c.fact)), c.expected) << c.name;
}

TEST(StockFactValidator, Range)
{
    using R = StockFactOutOfRangeReason;
    struct Case {
        const char* name;
        StockTransaction fact;
        std::int64_t cycleStart;
        std::int64_t today;
        std::optional<double> sellable;
        std::optional<std::int64_t> closeDay;
        std::set<std::int64_t> taken;
        std::optional<R> reason;
        std::string message;
    };
    const auto d = dividend("t3", kFriday, 2, 10.0);
    const std::vector<Case> cases = {
        {"trade on today", buy("t", kFriday, 1, 1, 1), kFriday, kFriday, {}, {}, {}, {}, ""},
        {"future Saturday",
         buy("t", kSaturday, 1, 1, 1),
         0,
         kFriday,
         {},
         {},
         {},
         R::FUTURE_DATE,
         "tradeDate(20001) > today(20000)"},
        {"weekend before the start",
         buy("t", kSaturday, 1, 1, 1),
         kSaturday + 10,
         kSaturday + 20,
         {},
         {},
         {},
         R::NOT_TRADING_DAY,
         "tradeDate(20001) is not an A-share trading day"},
        {"dividend on a weekend",
         dividend("t", kSaturday, 1, 1.0),
         0,
         kSaturday,
         {},
         {},
         {},
         R::NOT_TRADING_DAY,
         "tradeDate(20001) is not an A-share trading day"},
        {"before the start",
         buy("t", kFriday, 1, 1, 1),
         kFriday + 1,
         kFriday + 5,
         {},
         {},
         {},
         R::BEFORE_CYCLE_START,
         "tradeDate(20000) < cycleStart(20001)"},
        {"sell of all", sell("t", kFriday, 1, 100, 1), 0, kFriday, 100.0, {}, {}, {}, ""},
        {"sell over by 5e-10", sell("t", kFriday, 1, 100.0000000005, 1), 0, kFriday, 100.0, {}, {}, {}, ""},
        {"sell over by 1e-6",
         sell("t", kFriday, 1, 100.000001, 1),
         0,
         kFriday,
         100.0,
         {},
         {},
         R::OVERSELL,
         "quantity(100.000001) > sellable(100.0)"},
        {"dividend on the close day", d, 0, kFriday, {}, kFriday, {}, {}, ""},
        {"dividend after the close",
         d,
         0,
         kFriday,
         {},
         kFriday - 1,
         {},
         R::DIVIDEND_AFTER_CLOSE,
         "dividend tradeDate(20000) > cycle closeDate(19999)"},
        {"dividend of an active cycle", d, 0, kFriday, {}, {}, {}, {}, ""},
        {"taken sequence",
         d,
         0,
         kFriday,
         {},
         {},
         {1, 2},
         R::DUPLICATE_SEQUENCE,
         "eventSequence(2) already taken on tradeDate(20000)"},
        {"future fact with a taken sequence",
         buy("t", kFriday + 1, 1, 1, 1),
         0,
         kFriday,
         {},
         {},
         {1},
         R::FUTURE_DATE,
         "tradeDate(20001) > today(20000)"},
    };
    for (const auto& c : cases) {
        WeekdayCalendar calendar;
        const auto error =
            StockFactValidator::validateRange(c.fact, c.cycleStart, c.today, calendar, c.sellable, c.closeDay, c.taken);
        ASSERT_EQ(error.has_value(), c.reason.has_value()) << c.name;
        EXPECT_LE(calendar.asked, 1) << c.name;
        if (!error)
            continue;
        EXPECT_EQ(error->reason(), *c.reason) << c.name;
        EXPECT_EQ(error->message(), c.message) << c.name;
        EXPECT_EQ(error->code(), "STOCK_FACT_OUT_OF_RANGE");
    }
}

TEST(StockFactValidator, RangeChecksTheCalendarOnlyForDaysNotInTheFuture)
{
    WeekdayCalendar calendar;
    (void)StockFactValidator::validateRange(buy("t", kSaturday, 1, 1, 1), 0, kFriday, calendar, {}, {}, {});
    EXPECT_EQ(calendar.asked, 0);
    (void)StockFactValidator::validateRange(buy("t", kFriday, 1, 1, 1), 0, kFriday, calendar, {}, {}, {});
    EXPECT_EQ(calendar.asked, 1);
}

TEST(StockFactValidator, SellWithoutSellableSharesIsACallerBug)
{
    WeekdayCalendar calendar;
    try {
        (void)StockFactValidator::validateRange(sell("t", kFriday, 1, 1, 1), 0, kFriday, calendar, std::nullopt, {},
                                                {});
        FAIL() << "expected std::invalid_argument";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "SELL requires sellableShares from fact chain");
    }
}

TEST(StockFactError, TextForm)
{
    const StockFactError e(StockFactOutOfRangeReason::OVERSELL, "quantity(2.0) > sellable(1.0)");
    EXPECT_EQ(e.toString(), "StockFactError(STOCK_FACT_OUT_OF_RANGE/OVERSELL): quantity(2.0) > sellable(1.0)");
    EXPECT_STREQ(e.what(), "quantity(2.0) > sellable(1.0)");
    EXPECT_EQ(StockFactErrorCodes::STOCK_FACT_OUT_OF_RANGE, "STOCK_FACT_OUT_OF_RANGE");
}
