// Each holding kind and state, field by field, as the assembler hands it to the calculator.
#include "ValuationFacts.h"
#include "marketdata/valuation/TrustedValuationAssembler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>

using namespace lkx::marketdata::valuation;
using namespace lkx::marketdata::valuation::testing;
using lkx::marketdata::model::FundQuoteFetchState;
using lkx::performance::DailyPerformanceSource;
using lkx::performance::ReferenceBasis;
using lkx::performance::TrustedValuationHoldingInput;
using lkx::performance::TrustedValuationHoldingKind;
using lkx::performance::ValuationFetchState;
using lkx::performance::ValuationPriceState;

namespace {

using H = TrustedValuationHoldingInput;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const std::int64_t W = kWednesday;
const auto& assembler = TrustedValuationAssembler::shared();

H only(const TrustedValuationFactsInput& in)
{
    const auto inputs = assembler.holdingInputs(in);
    EXPECT_EQ(inputs.size(), 1u);
    return inputs.at(0);
}

struct Case {
    std::string name;
    std::function<void(TrustedValuationFactsInput&)> arrange;
    std::function<void(H&)> expect;

    friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

// ---- over-the-counter funds: 1,000 units of "000001" at a cost of 1.5, valued on a Wednesday at 10:00

H fundBase()
{
    return {.holdingId = "h-000001",
            .code = "000001",
            .name = "基金000001",
            .holdingKind = TrustedValuationHoldingKind::FUND,
            .units = 1000.0,
            .costAmount = 1500.0};
}

void setQuote(TrustedValuationFactsInput& in, std::optional<double> nav, std::optional<std::int64_t> day,
              std::optional<double> rate)
{
    in.fundQuotes["000001"] = fundQuote("000001", nav, day, rate);
}

// Valued at NAV 2.0 of yesterday, which moved by `rate`.
void valuedYesterday(H& h, double rate)
{
    h.currentAmount = 2000.0;
    h.dataEpochDay = W - 1;
    h.priceState = ValuationPriceState::PREVIOUS_CLOSE;
    h.fetchState = ValuationFetchState::FRESH;
    h.latestProfit = 1000.0 * (2.0 - 2.0 / (1.0 + rate / 100.0));
    h.latestChangeRate = rate;
    h.latestEpochDay = W - 1;
}

void usedReference(H& h, ValuationFetchState state)
{
    h.performanceSource = DailyPerformanceSource::ESTIMATE;
    h.referenceBasis = ReferenceBasis::LINKED_ETF;
    h.referenceNAV = 2.02;
    h.referenceProfit = (2.02 - 2.0) * 1000.0;
    h.referenceBaseAmount = 2000.0;
    h.referenceChangeRate = 1.0;
    h.referenceCode = "1.510300";
    h.referenceName = "示例ETF";
    h.fetchState = state;
}

const std::vector<Case>& fundCases()
{
    static const std::vector<Case> cases = {
        {"NoQuote", [](auto&) {}, [](H&) {}},
        {"ZeroNavIsUnpricedEvenWhenFresh",
         [](auto& in) {
             setQuote(in, 0.0, W - 1, 1.0);
             in.fundFetchStates["000001"] = FundQuoteFetchState::FRESH;
         },
         [](H& h) { h.dataEpochDay = W - 1; }},
        {"NegativeNavIsUnpricedEvenWhenStale",
         [](auto& in) {
             setQuote(in, -1.0, W - 1, 1.0);
             in.fundFetchStates["000001"] = FundQuoteFetchState::STALE_CACHE;
         },
         [](H& h) { h.dataEpochDay = W - 1; }},
        {"NaNNavIsUnpriced", [](auto& in) { setQuote(in, kNaN, W - 1, 1.0); }, [](H& h) { h.dataEpochDay = W - 1; }},
        {"NavWithoutDateIsUnpriced", [](auto& in) { setQuote(in, 2.0, std::nullopt, 1.0); }, [](H&) {}},
        {"ConfirmedToday", [](auto& in) { setQuote(in, 2.0, W, 2.5); },
         [](H& h) {
             h.currentAmount = 2000.0;
             h.todayBaseAmount = 2000.0 / 1.025;
             h.todayProfit = 2000.0 - 2000.0 / 1.025;
             h.changeRate = 2.5;
             h.performanceSource = DailyPerformanceSource::CONFIRMED_NAV;
             h.dataEpochDay = W;
             h.priceState = ValuationPriceState::CLOSED;
             h.fetchState = ValuationFetchState::FRESH;
             h.latestProfit = 1000.0 * (2.0 - 2.0 / 1.025);
             h.latestChangeRate = 2.5;
             h.latestEpochDay = W;
         }},
        {"ConfirmedTodayIgnoresReference",
         [](auto& in) {
             setQuote(in, 2.0, W, 2.5);
             in.references["000001"] = observation("000001", 2.02, 1.0, W);
         },
         [](H& h) {
             h.currentAmount = 2000.0;
             h.todayBaseAmount = 2000.0 / 1.025;
             h.todayProfit = 2000.0 - 2000.0 / 1.025;
             h.changeRate = 2.5;
             h.performanceSource = DailyPerformanceSource::CONFIRMED_NAV;
             h.dataEpochDay = W;
             h.priceState = ValuationPriceState::CLOSED;
             h.fetchState = ValuationFetchState::FRESH;
             h.latestProfit = 1000.0 * (2.0 - 2.0 / 1.025);
             h.latestChangeRate = 2.5;
             h.latestEpochDay = W;
         }},
        {"YesterdaysNav", [](auto& in) { setQuote(in, 2.0, W - 1, 1.0); }, [](H& h) { valuedYesterday(h, 1.0); }},
        {"YesterdaysNavWithTodaysReference",
         [](auto& in) {
             setQuote(in, 2.0, W - 1, 1.0);
             in.references["000001"] = observation("000001", 2.02, 1.0, W, ReferenceBasis::LINKED_ETF, "1.510300",
                                                   ValuationFetchState::STALE_CACHE);
         },
         [](H& h) {
             valuedYesterday(h, 1.0);
             usedReference(h, ValuationFetchState::STALE_CACHE);
         }},
        {"TodaysNavWithoutRateTakesTodaysReference",
         [](auto& in) {
             setQuote(in, 2.0, W, std::nullopt);
             in.references["000001"] = observation("000001", 2.02, 1.0, W);
         },
         [](H& h) {
             h.currentAmount = 2000.0;
             h.dataEpochDay = W;
             h.priceState = ValuationPriceState::CLOSED;
             usedReference(h, ValuationFetchState::FRESH);
             h.latestEpochDay = W;
         }},
        {"ReferenceOfYesterdayIsIgnored",
         [](auto& in) {
             setQuote(in, 2.0, W - 1, 1.0);
             in.references["000001"] = observation("000001", 2.02, 1.0, W - 1);
         },
         [](H& h) { valuedYesterday(h, 1.0); }},
        {"StaticEstimateWithoutCodeIsUsed",
         [](auto& in) {
             setQuote(in, 2.0, W - 1, 1.0);
             in.references["000001"] =
                 observation("000001", 2.02, 1.0, W, ReferenceBasis::EASTMONEY_STATIC_ESTIMATE, std::nullopt);
         },
         [](H& h) {
             valuedYesterday(h, 1.0);
             usedReference(h, ValuationFetchState::FRESH);
             h.referenceBasis = ReferenceBasis::EASTMONEY_STATIC_ESTIMATE;
             h.referenceCode.reset();
         }},
        {"StaleFetchState",
         [](auto& in) {
             setQuote(in, 2.0, W - 1, 1.0);
             in.fundFetchStates["000001"] = FundQuoteFetchState::STALE_CACHE;
         },
         [](H& h) {
             valuedYesterday(h, 1.0);
             h.fetchState = ValuationFetchState::STALE_CACHE;
         }},
        // The last fetch failed, so the quote in hand is an older copy, never a fresh one.
        {"FailedFetchWithQuoteIsStale",
         [](auto& in) {
             setQuote(in, 2.0, W - 1, 1.0);
             in.fundFetchStates["000001"] = FundQuoteFetchState::FAILED_NO_CACHE;
         },
         [](H& h) {
             valuedYesterday(h, 1.0);
             h.fetchState = ValuationFetchState::STALE_CACHE;
         }},
        {"FailedFetchWithoutQuoteIsFailed",
         [](auto& in) { in.fundFetchStates["000001"] = FundQuoteFetchState::FAILED_NO_CACHE; }, [](H&) {}},
        // At -100 % the previous NAV would be zero: no base, no today figures, no latest rate.
        {"MinusHundredPercentGivesNoTodayFigures", [](auto& in) { setQuote(in, 2.0, W, -100.0); },
         [](H& h) {
             h.currentAmount = 2000.0;
             h.dataEpochDay = W;
             h.priceState = ValuationPriceState::CLOSED;
             h.fetchState = ValuationFetchState::FRESH;
             h.latestEpochDay = W;
         }},
        {"BelowMinusHundredPercentGivesNoTodayFigures", [](auto& in) { setQuote(in, 2.0, W, -150.0); },
         [](H& h) {
             h.currentAmount = 2000.0;
             h.dataEpochDay = W;
             h.priceState = ValuationPriceState::CLOSED;
             h.fetchState = ValuationFetchState::FRESH;
             h.latestEpochDay = W;
         }},
        {"MinusHundredPercentStillTakesTodaysReference",
         [](auto& in) {
             setQuote(in, 2.0, W, -100.0);
             in.references["000001"] = observation("000001", 2.02, 1.0, W);
         },
         [](H& h) {
             h.currentAmount = 2000.0;
             h.dataEpochDay = W;
             h.priceState = ValuationPriceState::CLOSED;
             usedReference(h, ValuationFetchState::FRESH);
             h.latestEpochDay = W;
         }},
        {"ReferenceWithNaNNavIsIgnored",
         [](auto& in) {
             setQuote(in, 2.0, W - 1, 1.0);
             in.references["000001"] = observation("000001", kNaN, 1.0, W);
         },
         [](H& h) { valuedYesterday(h, 1.0); }},
        {"ReferenceWithZeroNavIsIgnored",
         [](auto& in) {
             setQuote(in, 2.0, W - 1, 1.0);
             in.references["000001"] = observation("000001", 0.0, 1.0, W);
         },
         [](H& h) { valuedYesterday(h, 1.0); }},
        {"LinkedReferenceWithoutCodeIsIgnored",
         [](auto& in) {
             setQuote(in, 2.0, W - 1, 1.0);
             in.references["000001"] = observation("000001", 2.02, 1.0, W, ReferenceBasis::LINKED_INDEX, "  ");
         },
         [](H& h) { valuedYesterday(h, 1.0); }},
        {"ReferenceWithNaNRateKeepsItsNav",
         [](auto& in) {
             setQuote(in, 2.0, W - 1, 1.0);
             in.references["000001"] = observation("000001", 2.02, kNaN, W);
         },
         [](H& h) {
             valuedYesterday(h, 1.0);
             usedReference(h, ValuationFetchState::FRESH);
             h.referenceChangeRate.reset();
         }},
        // An estimate is no latest figure.
        {"TodaysEstimateLeavesLatestFiguresOut",
         [](auto& in) {
             auto q = fundQuote("000001", 2.0, W - 1, 1.0);
             q.isEstimated = true;
             q.estimateNAV = 2.04;
             q.estimateChangeRate = 2.0;
             q.estimateTime = beijingInstant(W, 9, 55);
             in.fundQuotes["000001"] = q;
         },
         [](H& h) {
             h.currentAmount = 2000.0;
             h.dataEpochDay = W - 1;
             h.priceState = ValuationPriceState::PREVIOUS_CLOSE;
             h.fetchState = ValuationFetchState::FRESH;
         }},
        {"LagOfOneExpectsYesterday",
         [](auto& in) {
             setQuote(in, 2.0, W - 1, 1.0);
             in.holdings[0].navLagTradingDays = 1;
         },
         [](H& h) {
             valuedYesterday(h, 1.0);
             h.navLagTradingDays = 1;
             h.expectedDataEpochDay = W - 1;
         }},
        {"LagOfZeroExpectsNothing",
         [](auto& in) {
             setQuote(in, 2.0, W - 1, 1.0);
             in.holdings[0].navLagTradingDays = 0;
         },
         [](H& h) {
             valuedYesterday(h, 1.0);
             h.navLagTradingDays = 0;
         }},
        {"NegativeLagExpectsNothing",
         [](auto& in) {
             setQuote(in, 2.0, W - 1, 1.0);
             in.holdings[0].navLagTradingDays = -2;
         },
         [](H& h) {
             valuedYesterday(h, 1.0);
             h.navLagTradingDays = -2;
         }},
        {"WithoutCostPriceNoCostAmount", [](auto& in) { in.holdings[0].costPrice.reset(); },
         [](H& h) { h.costAmount.reset(); }},
        // The channel decides, not the app's classification.
        {"KindIsNotConsulted", [](auto& in) { in.holdings[0].kind = TrustedValuationHoldingKind::STOCK; }, [](H&) {}},
    };
    return cases;
}

class FundHolding : public ::testing::TestWithParam<Case> {};

TEST_P(FundHolding, AssemblesItsInput)
{
    auto in = scopeAt(beijingMillis(W, 10, 0));
    in.holdings = {fundHolding("000001")};
    GetParam().arrange(in);
    H expected = fundBase();
    GetParam().expect(expected);
    EXPECT_EQ(only(in), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, FundHolding, ::testing::ValuesIn(fundCases()),
                         [](const auto& info) { return info.param.name; });

// ---- exchange holdings: 100 units of 510300 priced by "1.510300" at a cost of 3.0, valued on a
// Wednesday at 10:00

H exchangeBase()
{
    return {.holdingId = "h-510300",
            .code = "1.510300",
            .name = "证券510300",
            .holdingKind = TrustedValuationHoldingKind::STOCK,
            .units = 100.0,
            .costAmount = 300.0};
}

void setStock(TrustedValuationFactsInput& in, std::optional<double> latest, std::optional<double> previousClose,
              std::optional<double> rate, std::optional<Instant> time)
{
    in.stockQuotes["1.510300"] = stockQuote("1.510300", latest, previousClose, rate, time);
}

const std::int64_t kQuoteMillis = beijingMillis(W, 9, 59);

void pricedToday(H& h, double amount)
{
    h.currentAmount = amount;
    h.dataEpochDay = W;
    h.quoteTimeMillis = kQuoteMillis;
    h.priceState = ValuationPriceState::LIVE;
    h.fetchState = ValuationFetchState::FRESH;
    h.latestEpochDay = W;
}

const std::vector<Case>& exchangeCases()
{
    static const auto today = beijingInstant(W, 9, 59);
    static const std::vector<Case> cases = {
        {"NoQuote", [](auto&) {}, [](H&) {}},
        {"LiveQuoteOfToday", [](auto& in) { setStock(in, 4.2, 4.0, 5.0, today); },
         [](H& h) {
             pricedToday(h, 4.2 * 100.0);
             h.todayBaseAmount = 400.0;
             h.todayProfit = (4.2 - 4.0) * 100.0;
             h.changeRate = 5.0;
             h.performanceSource = DailyPerformanceSource::MARKET_QUOTE;
             h.latestProfit = (4.2 - 4.0) * 100.0;
             h.latestChangeRate = 5.0;
         }},
        {"QuoteOfYesterdayIsStale", [](auto& in) { setStock(in, 4.2, 4.0, 5.0, beijingInstant(W - 1, 15, 0)); },
         [](H& h) {
             h.currentAmount = 4.2 * 100.0;
             h.dataEpochDay = W - 1;
             h.quoteTimeMillis = beijingMillis(W - 1, 15, 0);
             h.priceState = ValuationPriceState::PREVIOUS_CLOSE;
             h.fetchState = ValuationFetchState::STALE_CACHE;
             h.latestProfit = (4.2 - 4.0) * 100.0;
             h.latestChangeRate = 5.0;
             h.latestEpochDay = W - 1;
         }},
        {"NoLatestIsValuedAtPreviousCloseWithoutMarketFigures",
         [](auto& in) { setStock(in, std::nullopt, 4.0, std::nullopt, today); }, [](H& h) { pricedToday(h, 400.0); }},
        // A zero or NaN latest price is no day's move: the holding keeps its previous close.
        {"ZeroLatestGivesNoMarketFigures", [](auto& in) { setStock(in, 0.0, 4.0, -100.0, today); },
         [](H& h) { pricedToday(h, 400.0); }},
        {"NaNLatestGivesNoMarketFigures", [](auto& in) { setStock(in, kNaN, 4.0, kNaN, today); },
         [](H& h) { pricedToday(h, 400.0); }},
        {"NaNPreviousCloseGivesNoMarketFigures", [](auto& in) { setStock(in, 4.2, kNaN, 5.0, today); },
         [](H& h) {
             pricedToday(h, 4.2 * 100.0);
             h.latestChangeRate = 5.0;
         }},
        {"NaNChangeRateIsLeftOut", [](auto& in) { setStock(in, 4.2, 4.0, kNaN, today); },
         [](H& h) {
             pricedToday(h, 4.2 * 100.0);
             h.todayBaseAmount = 400.0;
             h.todayProfit = (4.2 - 4.0) * 100.0;
             h.performanceSource = DailyPerformanceSource::MARKET_QUOTE;
             h.latestProfit = (4.2 - 4.0) * 100.0;
         }},
        {"NoPriceAtAllIsUnpriced", [](auto& in) { setStock(in, 0.0, kNaN, 1.0, today); },
         [](H& h) {
             h.dataEpochDay = W;
             h.quoteTimeMillis = kQuoteMillis;
         }},
        {"NoQuoteTimeIsUnpriced", [](auto& in) { setStock(in, 4.2, 4.0, 5.0, std::nullopt); }, [](H&) {}},
        {"KindIsNotConsulted", [](auto& in) { in.holdings[0].kind = TrustedValuationHoldingKind::FUND; }, [](H&) {}},
    };
    return cases;
}

class ExchangeHolding : public ::testing::TestWithParam<Case> {};

TEST_P(ExchangeHolding, AssemblesItsInput)
{
    auto in = scopeAt(beijingMillis(W, 10, 0));
    in.holdings = {exchangeHolding("510300", "1.510300")};
    GetParam().arrange(in);
    H expected = exchangeBase();
    GetParam().expect(expected);
    EXPECT_EQ(only(in), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExchangeHolding, ::testing::ValuesIn(exchangeCases()),
                         [](const auto& info) { return info.param.name; });

// ---- time of day, calendar days and trading days

struct PhaseCase {
    int hour;
    int minute;
    ValuationPriceState expected;
};

TEST(ExchangeHoldingPhase, TodaysQuoteIsLiveOnlyFromOpenToClose)
{
    for (const auto& c : {PhaseCase{9, 29, ValuationPriceState::CLOSED}, PhaseCase{9, 30, ValuationPriceState::LIVE},
                          PhaseCase{11, 45, ValuationPriceState::LIVE}, PhaseCase{15, 0, ValuationPriceState::LIVE},
                          PhaseCase{15, 10, ValuationPriceState::CLOSED}}) {
        auto in = scopeAt(beijingMillis(W, c.hour, c.minute));
        in.holdings = {exchangeHolding("600000", "1.600000")};
        in.stockQuotes["1.600000"] = stockQuote("1.600000", 10.5, 10.0, 5.0, beijingInstant(W, 9, 0));
        const H h = only(in);
        EXPECT_EQ(h.priceState, c.expected) << c.hour << ":" << c.minute;
        EXPECT_EQ(h.fetchState, ValuationFetchState::FRESH);
    }
}

TEST(ExchangeHoldingPhase, YesterdaysQuoteIsPreviousCloseAtAnyTime)
{
    for (const int hour : {0, 10, 12, 14, 23}) {
        auto in = scopeAt(beijingMillis(W, hour, 0));
        in.holdings = {exchangeHolding("600000", "1.600000")};
        in.stockQuotes["1.600000"] = stockQuote("1.600000", 10.5, 10.0, 5.0, beijingInstant(W - 1, 15, 0));
        const H h = only(in);
        EXPECT_EQ(h.priceState, ValuationPriceState::PREVIOUS_CLOSE) << hour;
        EXPECT_EQ(h.fetchState, ValuationFetchState::STALE_CACHE);
    }
}

TEST(ExchangeHoldingPhase, TodaysQuoteOnASaturdayIsClosed)
{
    auto in = scopeAt(beijingMillis(kSaturday, 10, 0));
    in.holdings = {exchangeHolding("00700", "116.00700")};
    in.stockQuotes["116.00700"] = stockQuote("116.00700", 300.0, 290.0, 3.4, beijingInstant(kSaturday, 9, 0));
    EXPECT_EQ(only(in).priceState, ValuationPriceState::CLOSED);
}

// 16:30 UTC is 00:30 of the next day in Beijing.
TEST(ValuationDay, IsTheBeijingDayOfTheInstant)
{
    auto in = scopeAt((W - 1) * 86'400'000 + (16 * 60 + 30) * 60'000);
    in.holdings = {fundHolding("000001")};
    in.fundQuotes["000001"] = fundQuote("000001", 2.0, W - 1, 1.0);
    const H h = only(in);
    EXPECT_EQ(h.priceState, ValuationPriceState::PREVIOUS_CLOSE);
    EXPECT_FALSE(h.performanceSource.has_value());
}

TEST(ValuationDay, NoReferenceIsUsedOnADayWithoutTrading)
{
    auto in = scopeAt(beijingMillis(kSaturday, 10, 0));
    in.holdings = {fundHolding("000001")};
    in.fundQuotes["000001"] = fundQuote("000001", 2.0, kSaturday - 1, 1.0);
    in.references["000001"] = observation("000001", 2.02, 1.0, kSaturday);
    const H h = only(in);
    EXPECT_FALSE(h.performanceSource.has_value());
    EXPECT_FALSE(h.referenceNAV.has_value());
    EXPECT_EQ(h.priceState, ValuationPriceState::PREVIOUS_CLOSE);
}

TEST(ValuationDay, HolidayInTheCalendarStopsReferences)
{
    auto in = scopeAt(beijingMillis(W, 10, 0), std::make_shared<const WeekdayCalendar>(std::set{W}));
    in.holdings = {fundHolding("000001")};
    in.fundQuotes["000001"] = fundQuote("000001", 2.0, W - 1, 1.0);
    in.references["000001"] = observation("000001", 2.02, 1.0, W);
    EXPECT_FALSE(only(in).performanceSource.has_value());
}

TEST(ExpectedDataDay, StepsBackOverWeekendsAndTheCalendarsHolidays)
{
    struct LagCase {
        std::int32_t lag;
        std::set<std::int64_t> holidays;
        std::int64_t expected;
    };
    // The Monday's previous Friday is kMonday - 3.
    for (const auto& c : {LagCase{1, {}, kMonday - 3}, LagCase{1, {kMonday - 3}, kMonday - 4},
                          LagCase{2, {}, kMonday - 4}, LagCase{3, {kMonday - 4}, kMonday - 6}}) {
        auto in = scopeAt(beijingMillis(kMonday, 10, 0), std::make_shared<const WeekdayCalendar>(c.holidays));
        in.holdings = {fundHolding("000001")};
        in.holdings[0].navLagTradingDays = c.lag;
        EXPECT_EQ(only(in).expectedDataEpochDay, c.expected) << c.lag;
    }
}

TEST(TradingCalendarUse, AskedOnceForTodayWithoutLags)
{
    const auto calendar = std::make_shared<const WeekdayCalendar>();
    auto in = scopeAt(beijingMillis(W, 10, 0), calendar);
    in.holdings = {fundHolding("000001"), fundHolding("000002"), exchangeHolding("600000", "1.600000")};
    assembler.assemble(in);
    EXPECT_EQ(calendar->calls.load(), 1);
}

// ---- failures

TEST(ExchangeHoldingFailure, WithoutPricingSecidTheWholeCallFails)
{
    for (const std::optional<std::string>& secid :
         {std::optional<std::string>{}, std::optional<std::string>{""}, std::optional<std::string>{"   "}}) {
        auto in = scopeAt(beijingMillis(W, 10, 0));
        auto listed = exchangeHolding("510300", "1.510300");
        listed.pricingSecid = secid;
        in.holdings = {fundHolding("000001"), listed};
        try {
            assembler.assemble(in);
            ADD_FAILURE() << "no failure";
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "EXCHANGE holding requires pricingSecid: holding=h-510300 code=510300");
        }
        EXPECT_THROW(assembler.holdingInputs(in), std::invalid_argument);
    }
}

TEST(ScopeFailure, MissingCalendarIsRefused)
{
    TrustedValuationFactsInput in;
    in.nowEpochMillis = beijingMillis(W, 10, 0);
    EXPECT_THROW(assembler.assemble(in), std::invalid_argument);
}

TEST(ScopeFailure, NonFiniteScopeAmountsAreRefused)
{
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::function<void(TrustedValuationFactsInput&)>> spoilers = {
        [](auto& in) { in.cashAmount = kNaN; }, [&](auto& in) { in.savingsAssets = inf; },
        [](auto& in) { in.cumulativeProfit = kNaN; }, [&](auto& in) { in.cumulativeProfitRate = -inf; }};
    for (std::size_t i = 0; i < spoilers.size(); ++i) {
        auto in = scopeAt(beijingMillis(W, 10, 0));
        spoilers[i](in);
        EXPECT_THROW(assembler.assemble(in), std::invalid_argument) << i;
    }
}

// The valuation calculator's own rejection passes through unchanged.
TEST(ScopeFailure, NonFiniteUnitsFailInTheCalculator)
{
    auto in = scopeAt(beijingMillis(W, 10, 0));
    in.holdings = {fundHolding("000001", kNaN)};
    in.fundQuotes["000001"] = fundQuote("000001", 2.0, W - 1, 1.0);
    EXPECT_THROW(assembler.assemble(in), std::logic_error);
}

TEST(ScopeFailure, AmountsBeyondTheRangeOfADoubleAreRefused)
{
    auto in = scopeAt(beijingMillis(W, 10, 0));
    in.holdings = {fundHolding("000001", 1e8, std::nullopt), fundHolding("000002", 1e8, std::nullopt)};
    in.fundQuotes["000001"] = fundQuote("000001", 1e300, W - 1, 1.0);
    in.fundQuotes["000002"] = fundQuote("000002", 1e300, W - 1, 1.0);
    EXPECT_THROW(assembler.assemble(in), std::overflow_error);
}

} // namespace
