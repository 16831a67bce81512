#include "core/performance/TrustedValuationCalculator.h"
#include "marketdata/bridge/TrustedValuationFromFacts.h"
#include "marketdata/valuation/tests/ValuationFacts.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace lkx::marketdata::bridge {
namespace {

using valuation::testing::beijingMillis;
using valuation::testing::kWednesday;
using valuation::testing::WeekdayCalendar;

const std::int64_t kNow = beijingMillis(kWednesday, 10, 30);

std::shared_ptr<const WeekdayCalendar> calendar()
{
    return std::make_shared<const WeekdayCalendar>();
}

TrustedValuationHoldingFactsPayload fund(const std::string& code)
{
    return {.holdingId = "h-" + code,
            .code = code,
            .name = "基金" + code,
            .kind = "FUND",
            .channel = "OTC",
            .units = 1000.0,
            .costPrice = 1.5};
}

TrustedValuationHoldingFactsPayload stock(const std::string& code, std::optional<std::string> secid)
{
    return {.holdingId = "h-" + code,
            .code = code,
            .name = "证券" + code,
            .kind = "STOCK",
            .channel = "EXCHANGE",
            .pricingSecid = std::move(secid),
            .units = 100.0,
            .costPrice = 3.0};
}

FundQuoteResultPayload quoteEntry(const std::string& code, std::optional<std::int64_t> navDay,
                                  std::string state = "FRESH")
{
    return {.code = code,
            .quote = FundQuotePayload{.code = code, .navEpochDay = navDay, .unitNAV = 1.8, .navChangeRate = 0.5},
            .state = std::move(state)};
}

// A scope with a fund confirmed yesterday (with an estimate reference), a fund confirmed today and
// a stock priced on the exchange.
TrustedValuationAssemblyPayload scope()
{
    TrustedValuationAssemblyPayload p;
    p.nowEpochMillis = kNow;
    p.holdings = {fund("000001"), fund("000011"), stock("600000", "1.600000")};
    p.fundBatch = {.generation = "gv-42",
                   .fetchedAtEpochMillis = 42,
                   .quotes = {quoteEntry("000001", kWednesday - 1), quoteEntry("000011", kWednesday)},
                   .references = {{.code = "000001",
                                   .basis = "EASTMONEY_STATIC_ESTIMATE",
                                   .referenceNAV = 1.81,
                                   .referenceChangeRate = 0.55,
                                   .dataEpochDay = kWednesday,
                                   .quoteTimeMillis = kNow - 60'000,
                                   .fetchState = "FRESH"}}};
    p.stockQuotes = {{.secid = "1.600000",
                      .latest = 10.2,
                      .previousClose = 10.0,
                      .changeRate = 2.0,
                      .quoteTimeMillis = kNow - 5'000}};
    p.cashAmount = 500.0;
    p.savingsAssets = 2'000.0;
    p.cumulativeProfit = 123.4;
    p.cumulativeProfitRate = 5.6;
    return p;
}

TEST(TrustedValuationFromFacts, PayloadRoadEqualsTheCoreRoadConverted)
{
    const auto cal = calendar();
    const auto payload = scope();
    const auto facts = toFactsInput(payload, cal);
    ASSERT_EQ(facts.holdings.size(), 3u);
    EXPECT_EQ(facts.holdings[2].channel, valuation::ValuationPricingChannel::EXCHANGE);
    EXPECT_EQ(facts.fundQuotes.at("000001").navDate, model::LocalDate::ofEpochDay(kWednesday - 1));
    EXPECT_EQ(facts.stockQuotes.at("1.600000").quoteTime, model::Instant::ofEpochMilli(kNow - 5'000));
    EXPECT_EQ(facts.references.at("000001").basis, performance::ReferenceBasis::EASTMONEY_STATIC_ESTIMATE);

    const auto core = calculateTrustedValuationFromFacts(facts);
    const auto flat = calculateTrustedValuationFromFactsPayload(payload, cal);
    EXPECT_EQ(flat.generation, "gv-42");
    EXPECT_EQ(flat.fetchedAtEpochMillis, 42);
    EXPECT_EQ(flat.valuation, toPayload(core.result));
    EXPECT_EQ(flat.recentCombinedProfit, core.recent.combinedProfit);
    EXPECT_EQ(flat.recentDataEpochDay, core.recent.dataEpochDay);
    EXPECT_EQ(flat.recentDisplayParts, core.recentDisplayParts);
    EXPECT_EQ(flat.recentBaseAmount, core.recentBaseAmount);
    EXPECT_EQ(flat.recentReturnRate, core.recentReturnRate);
    ASSERT_EQ(flat.recentGroups.size(), core.recent.groups.size());
    for (std::size_t i = 0; i < flat.recentGroups.size(); ++i) {
        EXPECT_EQ(flat.recentGroups[i].dataEpochDay, core.recent.groups[i].dataEpochDay);
        EXPECT_EQ(flat.recentGroups[i].count, core.recent.groups[i].count);
    }
    EXPECT_EQ(flat.valuation.totalHoldingCount, 3);
    EXPECT_EQ(flat.valuation.cumulativeProfit, 123.4);
    EXPECT_EQ(flat.valuation.savingsAssets, 2'000.0);
}

TEST(TrustedValuationFromFacts, QuoteEntriesAreKeyedByCodeAndLaterEntriesRefineEarlierOnes)
{
    auto payload = scope();
    auto unnamed = quoteEntry("000021", kWednesday);
    unnamed.code = "";
    auto laterWithoutQuote = quoteEntry("000001", std::nullopt, "STALE_CACHE");
    laterWithoutQuote.quote.reset();
    payload.fundBatch.quotes.push_back(unnamed);
    payload.fundBatch.quotes.push_back(laterWithoutQuote);

    const auto facts = toFactsInput(payload, calendar());
    EXPECT_EQ(facts.fundQuotes.at("000021").code, "000021");
    EXPECT_EQ(facts.fundFetchStates.at("000021"), model::FundQuoteFetchState::FRESH);
    // The second entry of 000001 replaces its state but keeps the first entry's quote.
    EXPECT_EQ(facts.fundFetchStates.at("000001"), model::FundQuoteFetchState::STALE_CACHE);
    EXPECT_EQ(facts.fundQuotes.at("000001").navDate, model::LocalDate::ofEpochDay(kWednesday - 1));

    // An entry keyed by its quote keeps the quote's own code.
    auto blankKey = quoteEntry("000031", kWednesday);
    blankKey.code = "  ";
    payload.fundBatch.quotes = {blankKey};
    EXPECT_EQ(toFactsInput(payload, calendar()).fundQuotes.at("000031").code, "000031");
}

TEST(TrustedValuationFromFacts, EmptyScopeEchoesTheBatch)
{
    TrustedValuationAssemblyPayload payload;
    payload.nowEpochMillis = kNow;
    payload.fundBatch.generation = "gv-7";
    payload.fundBatch.fetchedAtEpochMillis = 7;
    const auto flat = calculateTrustedValuationFromFactsPayload(payload, calendar());
    EXPECT_EQ(flat.generation, "gv-7");
    EXPECT_EQ(flat.fetchedAtEpochMillis, 7);
    EXPECT_EQ(flat.valuation.state, "EMPTY");
}

TEST(TrustedValuationFromFacts, FailuresNameTheFirstBadFact)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::function<void(TrustedValuationAssemblyPayload&)> spoil;
        const char* message;
    } cases[] = {
        {"entry without any code",
         [](auto& p) {
             auto e = quoteEntry("x", kWednesday);
             e.code = " ";
             e.quote.reset();
             p.fundBatch.quotes.push_back(e);
         },
         "FundValuationBatch quote entry is missing code"},
        {"state in lower case", [](auto& p) { p.fundBatch.quotes[0].state = "fresh"; },
         "Unknown TrustedValuation fundQuoteFetchState code: fresh"},
        {"estimate source", [](auto& p) { p.fundBatch.quotes[1].quote->estimateSource = "holdings"; },
         "Unknown TrustedValuation estimateSource code: holdings"},
        {"basis and state both wrong",
         [](auto& p) {
             p.fundBatch.references[0].basis = "ETF";
             p.fundBatch.references[0].fetchState = "NEW";
         },
         "Unknown TrustedValuation referenceBasis code: ETF"},
        {"reference state", [](auto& p) { p.fundBatch.references[0].fetchState = "Fresh"; },
         "Unknown TrustedValuation fetchState code: Fresh"},
        {"kind in lower case", [](auto& p) { p.holdings[0].kind = "fund"; },
         "Unknown TrustedValuation holdingKind code: fund"},
        {"channel padded", [](auto& p) { p.holdings[1].channel = " OTC"; },
         "Unknown TrustedValuation pricingChannel code:  OTC"},
        {"quote checked before holdings",
         [](auto& p) {
             p.holdings[0].kind = "fund";
             p.fundBatch.quotes[0].state = "?";
         },
         "Unknown TrustedValuation fundQuoteFetchState code: ?"},
        {"units not a number", [nan](auto& p) { p.holdings[1].units = nan; },
         "估值输入含非有限金额：units holding=h-000011"},
        {"infinite cost", [inf](auto& p) { p.holdings[0].costPrice = -inf; },
         "估值输入含非有限金额：costPrice holding=h-000001"},
        {"cash not a number", [nan](auto& p) { p.cashAmount = nan; }, "估值输入含非有限金额：cashAmount"},
        {"profit infinite", [inf](auto& p) { p.cumulativeProfit = inf; }, "估值输入含非有限金额：cumulativeProfit"},
        {"exchange holding without secid", [](auto& p) { p.holdings[2].pricingSecid = " "; },
         "EXCHANGE holding requires pricingSecid: holding=h-600000 code=600000"},
    };
    for (const auto& c : cases) {
        auto payload = scope();
        c.spoil(payload);
        try {
            calculateTrustedValuationFromFactsPayload(payload, calendar());
            ADD_FAILURE() << c.name << ": no failure";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.name;
        }
    }
}

TrustedValuationHoldingInputPayload resolvedHolding()
{
    return {.holdingId = "h1",
            .code = "000001",
            .name = "基金",
            .holdingKind = "FUND",
            .units = 1000.0,
            .costAmount = 1500.0,
            .currentAmount = 1800.0,
            .todayBaseAmount = 1790.0,
            .todayProfit = 10.0,
            .changeRate = 0.56,
            .performanceSource = "CONFIRMED_NAV",
            .dataEpochDay = kWednesday,
            .priceState = "CLOSED",
            .fetchState = "FRESH",
            .latestProfit = 10.0,
            .latestChangeRate = 0.56,
            .latestEpochDay = kWednesday};
}

TEST(TrustedValuationFromPayload, ResolvedHoldingsGoStraightToTheCalculator)
{
    TrustedValuationPortfolioInputPayload payload{.todayEpochDay = kWednesday,
                                                  .holdings = {resolvedHolding()},
                                                  .cashAmount = 100.0,
                                                  .cumulativeProfit = std::nullopt,
                                                  .cumulativeProfitRate = 1.0,
                                                  .savingsAssets = 0.0};
    const auto input = toPortfolioInput(payload);
    ASSERT_EQ(input.holdings.size(), 1u);
    EXPECT_EQ(input.holdings[0].performanceSource, performance::DailyPerformanceSource::CONFIRMED_NAV);
    EXPECT_FALSE(input.holdings[0].referenceBasis);
    EXPECT_FALSE(input.holdings[0].expectedDataEpochDay);
    EXPECT_EQ(input.holdings[0].priceState, performance::ValuationPriceState::CLOSED);

    const auto flat = calculateTrustedValuationFromPayload(payload);
    EXPECT_EQ(flat, toPayload(performance::TrustedValuationCalculator::shared().calculate(input)));
    EXPECT_EQ(flat.investmentAssets, 1900.0);
    EXPECT_FALSE(flat.cumulativeProfit);
    EXPECT_EQ(flat.valuationDateEpochDays.size(), flat.valuationDateCounts.size());

    struct Case {
        std::function<void(TrustedValuationHoldingInputPayload&)> spoil;
        const char* message;
    } cases[] = {
        {[](auto& h) { h.holdingKind = "Fund"; }, "Unknown TrustedValuation holdingKind code: Fund"},
        {[](auto& h) { h.performanceSource = "NAV"; }, "Unknown TrustedValuation performanceSource code: NAV"},
        {[](auto& h) { h.referenceBasis = "INDEX"; }, "Unknown TrustedValuation referenceBasis code: INDEX"},
        {[](auto& h) { h.priceState = "OPEN"; }, "Unknown TrustedValuation priceState code: OPEN"},
        {[](auto& h) { h.fetchState = ""; }, "Unknown TrustedValuation fetchState code: "},
    };
    for (const auto& c : cases) {
        auto spoiled = payload;
        c.spoil(spoiled.holdings[0]);
        try {
            calculateTrustedValuationFromPayload(spoiled);
            ADD_FAILURE() << c.message << ": no failure";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    payload.savingsAssets = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW(calculateTrustedValuationFromPayload(payload), std::invalid_argument);
}

TEST(TrustedValuationPayloads, ResultConversionSplitsDateGroupsAndKeepsRows)
{
    performance::TrustedValuationRow row{.holdingId = "h1", .code = "000001", .amount = 10.0};
    performance::TrustedValuationResult result;
    result.state = performance::TrustedValuationState::PARTIAL;
    result.contributionMode = performance::TrustedValuationContributionMode::TODAY;
    result.valuationDateGroups = {{.dataEpochDay = 5, .count = 2}, {.dataEpochDay = 4, .count = 1}};
    result.referenceRows = {row, row};
    result.intradayAvailableCount = 3;
    const auto flat = toPayload(result);
    EXPECT_EQ(flat.valuationDateEpochDays, (std::vector<std::int64_t>{5, 4}));
    EXPECT_EQ(flat.valuationDateCounts, (std::vector<std::int32_t>{2, 1}));
    EXPECT_EQ(flat.state, "PARTIAL");
    EXPECT_EQ(flat.contributionMode, "TODAY");
    EXPECT_EQ(flat.intradayAvailableCount, 3);
    EXPECT_TRUE(flat.contributionRows.empty());
    ASSERT_EQ(flat.referenceRows.size(), 2u);
    EXPECT_FALSE(flat.referenceRows[0].referenceBasis);
    EXPECT_EQ(flat.referenceRows[0].source, "PENDING");

    EXPECT_TRUE(toPayload(performance::TrustedValuationResult{}).valuationDateEpochDays.empty());

    auto negative = result;
    negative.totalAssets = -0.0;
    EXPECT_NE(toPayload(negative), flat);
    EXPECT_EQ(std::hash<TrustedValuationResultPayload>{}(toPayload(result)),
              std::hash<TrustedValuationResultPayload>{}(flat));
}

} // namespace
} // namespace lkx::marketdata::bridge
