#include "core/performance/TrustedValuationValidator.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <stdexcept>

using namespace lkx::performance;

namespace {

using Error = TrustedValuationValidator::InputError;
constexpr std::int64_t kToday = 20'000;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

TrustedValuationHoldingInput liveStock()
{
    return {.holdingId = "A1",
            .code = "1.600000",
            .name = "示例股份",
            .holdingKind = TrustedValuationHoldingKind::STOCK,
            .units = 100.0,
            .currentAmount = 1000.0,
            .dataEpochDay = kToday,
            .priceState = ValuationPriceState::LIVE,
            .fetchState = ValuationFetchState::FRESH};
}

TrustedValuationHoldingInput confirmedFund()
{
    return {.holdingId = "F1",
            .code = "000001",
            .holdingKind = TrustedValuationHoldingKind::FUND,
            .units = 1000.0,
            .currentAmount = 1012.345,
            .todayBaseAmount = 1000.0,
            .todayProfit = 12.345,
            .changeRate = 1.2345,
            .performanceSource = DailyPerformanceSource::CONFIRMED_NAV,
            .dataEpochDay = kToday - 1,
            .priceState = ValuationPriceState::PREVIOUS_CLOSE,
            .fetchState = ValuationFetchState::FRESH};
}

TrustedValuationHoldingInput estimatedFund()
{
    return {.holdingId = "E1",
            .code = "000002",
            .holdingKind = TrustedValuationHoldingKind::FUND,
            .units = 500.0,
            .currentAmount = 500.0,
            .performanceSource = DailyPerformanceSource::ESTIMATE,
            .referenceBasis = ReferenceBasis::LINKED_INDEX,
            .referenceNAV = 1.01,
            .referenceProfit = 5.0,
            .referenceBaseAmount = 500.0,
            .referenceChangeRate = 1.0,
            .referenceCode = "1.000300",
            .dataEpochDay = kToday - 1,
            .priceState = ValuationPriceState::PREVIOUS_CLOSE,
            .fetchState = ValuationFetchState::FRESH};
}

struct Case {
    const char* what;
    std::function<TrustedValuationHoldingInput()> holding;
    std::optional<Error> expected;
};

template <class Base, class Change> std::function<TrustedValuationHoldingInput()> with(Base base, Change change)
{
    return [=] {
        auto h = base();
        change(h);
        return h;
    };
}

using H = TrustedValuationHoldingInput;

} // namespace

TEST(TrustedValuationValidator, FirstBrokenRuleIsReported)
{
    const Case cases[] = {
        {"live stock of today", liveStock, std::nullopt},
        {"negative units", with(liveStock, [](H& h) { h.units = -5.0; }), std::nullopt},
        {"blank code", with(liveStock, [](H& h) { h.code = " \u3000"; }), Error::NON_FINITE_NUMBER},
        {"empty holding id", with(liveStock, [](H& h) { h.holdingId = ""; }), Error::NON_FINITE_NUMBER},
        {"NaN units", with(liveStock, [](H& h) { h.units = kNaN; }), Error::NON_FINITE_NUMBER},
        {"infinite cost", with(liveStock, [](H& h) { h.costAmount = kInf; }), Error::NON_FINITE_NUMBER},
        {"negative cost", with(liveStock, [](H& h) { h.costAmount = -1.0; }), Error::NEGATIVE_AMOUNT},
        {"live without amount", with(liveStock, [](H& h) { h.currentAmount.reset(); }),
         Error::CURRENT_AMOUNT_PRICE_STATE_MISMATCH},
        {"missing with amount",
         with(liveStock,
              [](H& h) {
                  h.priceState = ValuationPriceState::MISSING;
                  h.fetchState = ValuationFetchState::FAILED_NO_CACHE;
              }),
         Error::CURRENT_AMOUNT_PRICE_STATE_MISMATCH},
        {"missing fetched fresh",
         with(liveStock,
              [](H& h) {
                  h.priceState = ValuationPriceState::MISSING;
                  h.currentAmount.reset();
              }),
         Error::MISSING_WITH_STALE_CACHE},
        {"missing from a stale cache",
         with(liveStock,
              [](H& h) {
                  h.priceState = ValuationPriceState::MISSING;
                  h.fetchState = ValuationFetchState::STALE_CACHE;
                  h.currentAmount.reset();
              }),
         Error::MISSING_WITH_STALE_CACHE},
        {"missing, failed, no day",
         with(liveStock,
              [](H& h) {
                  h.priceState = ValuationPriceState::MISSING;
                  h.fetchState = ValuationFetchState::FAILED_NO_CACHE;
                  h.currentAmount.reset();
                  h.dataEpochDay.reset();
              }),
         std::nullopt},
        {"NaN current amount", with(liveStock, [](H& h) { h.currentAmount = kNaN; }), Error::NON_FINITE_NUMBER},
        {"negative current amount", with(liveStock, [](H& h) { h.currentAmount = -0.01; }), Error::NEGATIVE_AMOUNT},
        {"previous close dated tomorrow",
         with(liveStock,
              [](H& h) {
                  h.priceState = ValuationPriceState::PREVIOUS_CLOSE;
                  h.dataEpochDay = kToday + 1;
              }),
         Error::FUTURE_DATA_DATE},
        {"previous close dated today",
         with(liveStock, [](H& h) { h.priceState = ValuationPriceState::PREVIOUS_CLOSE; }),
         Error::PREVIOUS_CLOSE_NOT_HISTORICAL},
        {"previous close without day",
         with(liveStock,
              [](H& h) {
                  h.priceState = ValuationPriceState::PREVIOUS_CLOSE;
                  h.dataEpochDay.reset();
              }),
         Error::PREVIOUS_CLOSE_NOT_HISTORICAL},
        {"closed dated yesterday",
         with(liveStock,
              [](H& h) {
                  h.priceState = ValuationPriceState::CLOSED;
                  h.dataEpochDay = kToday - 1;
              }),
         Error::LIVE_OR_CLOSED_NOT_TODAY},
        {"live without day", with(liveStock, [](H& h) { h.dataEpochDay.reset(); }), Error::LIVE_OR_CLOSED_NOT_TODAY},
        {"confirmed NAV with all four facts, previous close", confirmedFund, std::nullopt},
        {"confirmed NAV without base", with(confirmedFund, [](H& h) { h.todayBaseAmount.reset(); }),
         Error::FORMAL_SOURCE_MISSING_TODAY_FACTS},
        {"market quote without profit",
         with(liveStock, [](H& h) { h.performanceSource = DailyPerformanceSource::MARKET_QUOTE; }),
         Error::FORMAL_SOURCE_MISSING_TODAY_FACTS},
        {"confirmed NAV with infinite profit", with(confirmedFund, [](H& h) { h.todayProfit = -kInf; }),
         Error::NON_FINITE_NUMBER},
        {"confirmed NAV with negative base", with(confirmedFund, [](H& h) { h.todayBaseAmount = -1.0; }),
         Error::NEGATIVE_AMOUNT},
        {"confirmed NAV with NaN rate", with(confirmedFund, [](H& h) { h.changeRate = kNaN; }),
         Error::NON_FINITE_NUMBER},
        {"estimate without basis",
         with(liveStock, [](H& h) { h.performanceSource = DailyPerformanceSource::ESTIMATE; }),
         Error::ESTIMATE_WITHOUT_BASIS},
        {"complete estimate", estimatedFund, std::nullopt},
        {"reference fields under a confirmed NAV",
         with(estimatedFund,
              [](H& h) {
                  h.performanceSource = DailyPerformanceSource::CONFIRMED_NAV;
                  h.todayProfit = 1.0;
                  h.todayBaseAmount = 499.0;
              }),
         Error::ESTIMATE_WITHOUT_BASIS},
        {"reference fields without a source", with(estimatedFund, [](H& h) { h.performanceSource.reset(); }),
         Error::ESTIMATE_WITHOUT_BASIS},
        {"estimate NAV of 0", with(estimatedFund, [](H& h) { h.referenceNAV = 0.0; }), Error::NEGATIVE_AMOUNT},
        {"estimate NAV NaN", with(estimatedFund, [](H& h) { h.referenceNAV = kNaN; }), Error::NON_FINITE_NUMBER},
        {"infinite reference profit", with(estimatedFund, [](H& h) { h.referenceProfit = kInf; }),
         Error::NON_FINITE_NUMBER},
        {"negative reference base", with(estimatedFund, [](H& h) { h.referenceBaseAmount = -1.0; }),
         Error::NEGATIVE_AMOUNT},
        {"linked index with blank code", with(estimatedFund, [](H& h) { h.referenceCode = " "; }),
         Error::REFERENCE_FIELDS_INCOMPLETE},
        {"static estimate without code",
         with(estimatedFund,
              [](H& h) {
                  h.referenceBasis = ReferenceBasis::EASTMONEY_STATIC_ESTIMATE;
                  h.referenceCode.reset();
              }),
         std::nullopt},
        {"estimate NAV without profit", with(estimatedFund, [](H& h) { h.referenceProfit.reset(); }),
         Error::REFERENCE_FIELDS_INCOMPLETE},
        {"estimate NAV without basis", with(estimatedFund, [](H& h) { h.referenceBasis.reset(); }),
         Error::ESTIMATE_WITHOUT_BASIS},
        {"basis without estimate NAV", with(estimatedFund, [](H& h) { h.referenceNAV.reset(); }),
         Error::REFERENCE_FIELDS_INCOMPLETE},
        {"reference profit alone", with(liveStock, [](H& h) { h.referenceProfit = 3.0; }),
         Error::ORPHAN_REFERENCE_FIELDS},
        {"estimate NAV and profit, no basis, no source",
         with(liveStock,
              [](H& h) {
                  h.referenceNAV = 1.0;
                  h.referenceProfit = 1.0;
              }),
         Error::ORPHAN_REFERENCE_FIELDS},
        {"infinite latest change rate", with(liveStock, [](H& h) { h.latestChangeRate = kInf; }),
         Error::NON_FINITE_NUMBER},
        {"NaN latest profit", with(liveStock, [](H& h) { h.latestProfit = kNaN; }), Error::NON_FINITE_NUMBER},
        {"NaN reference change rate is not checked", with(estimatedFund, [](H& h) { h.referenceChangeRate = kNaN; }),
         std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TrustedValuationValidator::shared().validate(c.holding(), kToday), c.expected) << c.what;
}

TEST(TrustedValuationValidator, ValidateOrThrowNamesCodeAndHolding)
{
    const auto& validator = TrustedValuationValidator::shared();
    EXPECT_NO_THROW(validator.validateOrThrow(liveStock(), kToday));
    auto h = liveStock();
    h.priceState = ValuationPriceState::MISSING;
    h.currentAmount.reset();
    try {
        validator.validateOrThrow(h, kToday);
        FAIL() << "expected a rejection";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "TrustedValuation input rejected [MISSING_WITH_STALE_CACHE] holding=A1");
    }
    EXPECT_EQ(TrustedValuationValidator::code(Error::FUTURE_DATA_DATE), "FUTURE_DATA_DATE");
}
