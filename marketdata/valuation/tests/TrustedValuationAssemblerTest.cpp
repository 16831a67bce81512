// Whole scopes: the valuation, the recent-profit summary with its base and rate, the exported
// operation, and a sweep of unusable numbers that must never come out of the assembler.
#include "marketdata/valuation/TrustedValuationAssembler.h"

#include "ValuationFacts.h"
#include "core/common/Json.h"
#include "core/ledger/LedgerRounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace lkx::marketdata::valuation;
using namespace lkx::marketdata::valuation::testing;
using lkx::marketdata::model::FundQuoteFetchState;
using lkx::performance::ReferenceBasis;
using lkx::performance::TrustedValuationState;
using lkx::performance::ValuationFetchState;
using lkx::performance::ValuationPriceState;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
const std::int64_t W = kWednesday;
const auto& assembler = TrustedValuationAssembler::shared();

double money(double v)
{
    return lkx::ledger::LedgerRounding::money(v);
}

std::int64_t cents(double v)
{
    return std::llround(v * 100.0);
}

TEST(EmptyScope, ValuesCashAndSavingsOnly)
{
    auto in = scopeAt(beijingMillis(W, 10, 0));
    in.cashAmount = 100.0;
    in.savingsAssets = 50.0;
    const auto out = assembler.assemble(in);
    EXPECT_EQ(out.result.state, TrustedValuationState::EMPTY);
    EXPECT_EQ(out.result.totalAssets, 150.0);
    EXPECT_TRUE(out.recent.groups.empty());
    EXPECT_FALSE(out.recent.combinedProfit.has_value());
    EXPECT_TRUE(out.recentDisplayParts.empty());
    EXPECT_FALSE(out.recentBaseAmount.has_value());
    EXPECT_FALSE(out.recentReturnRate.has_value());
}

// A stock of yesterday earned 20 on 420; a fund confirmed today earned 2000 - 2000/1.025.
TEST(RecentProfit, BaseIsTotalAssetsLessTheProfit)
{
    auto in = scopeAt(beijingMillis(W, 20, 0));
    in.holdings = {fundHolding("000001"), exchangeHolding("600000", "1.600000")};
    in.fundQuotes["000001"] = fundQuote("000001", 2.0, W, 2.5);
    in.stockQuotes["1.600000"] = stockQuote("1.600000", 4.2, 4.0, 5.0, beijingInstant(W - 1, 15, 0));
    in.cashAmount = 80.0;
    in.savingsAssets = 500.0;
    in.cumulativeProfit = 123.0;
    in.cumulativeProfitRate = 4.5;

    const auto out = assembler.assemble(in);
    const double fundProfit = 1000.0 * (2.0 - 2.0 / 1.025);
    ASSERT_EQ(out.recent.groups.size(), 2u);
    EXPECT_EQ(out.recent.groups[0].dataEpochDay, W);
    EXPECT_EQ(out.recent.groups[0].profit, fundProfit);
    EXPECT_EQ(out.recent.groups[1].dataEpochDay, W - 1);
    EXPECT_EQ(out.recent.groups[1].profit, (4.2 - 4.0) * 100.0);
    ASSERT_TRUE(out.recent.combinedProfit.has_value());
    EXPECT_EQ(out.result.totalAssets, money(money(2000.0 + 420.0 + 80.0) + 500.0));
    EXPECT_EQ(out.result.cumulativeProfit, 123.0);
    EXPECT_EQ(out.result.cumulativeProfitRate, 4.5);
    EXPECT_EQ(out.recentBaseAmount, out.result.totalAssets - *out.recent.combinedProfit);
    EXPECT_EQ(out.recentReturnRate, *out.recent.combinedProfit / *out.recentBaseAmount * 100.0);
    ASSERT_EQ(out.recentDisplayParts.size(), 2u);
    EXPECT_EQ(cents(*out.recentDisplayParts[0]) + cents(*out.recentDisplayParts[1]),
              cents(money(*out.recent.combinedProfit)));
}

TEST(RecentProfit, BaseIsRaisedToZeroAndThenHasNoRate)
{
    auto in = scopeAt(beijingMillis(W, 20, 0));
    in.holdings = {exchangeHolding("600000", "1.600000")};
    in.stockQuotes["1.600000"] = stockQuote("1.600000", 4.2, 2.0, 110.0, beijingInstant(W - 1, 15, 0));
    in.cashAmount = -300.0; // total 120, profit 220
    const auto out = assembler.assemble(in);
    EXPECT_EQ(out.recent.combinedProfit, (4.2 - 2.0) * 100.0);
    EXPECT_EQ(out.recentBaseAmount, 0.0);
    EXPECT_FALSE(out.recentReturnRate.has_value());
}

// Funds and exchange holdings of every state, two hundred in all.
TrustedValuationFactsInput mixedScope(int count)
{
    auto in = scopeAt(beijingMillis(W, 14, 0));
    in.cashAmount = 1234.56;
    in.savingsAssets = 10'000.0;
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(100'000 + i);
        const double units = 100.0 + i;
        if (i % 2 == 0) {
            auto h = fundHolding(n, units);
            h.navLagTradingDays = i % 3;
            in.holdings.push_back(h);
            const double nav = 1.0 + i / 1000.0;
            switch (i % 10) {
            case 0: // confirmed today
                in.fundQuotes[n] = fundQuote(n, nav, W, 0.8);
                break;
            case 2: // yesterday, with a reference of today
                in.fundQuotes[n] = fundQuote(n, nav, W - 1, -0.3);
                in.references[n] = observation(n, nav * 1.01, 1.0, W);
                break;
            case 4: // yesterday, last fetch failed
                in.fundQuotes[n] = fundQuote(n, nav, W - 2, 0.1);
                in.fundFetchStates[n] = FundQuoteFetchState::FAILED_NO_CACHE;
                break;
            case 6: // unusable NAV
                in.fundQuotes[n] = fundQuote(n, 0.0, W - 1, 0.1);
                break;
            default: // no quote
                break;
            }
        } else {
            const std::string secid = (i % 4 == 1 ? "1." : "0.") + n;
            in.holdings.push_back(exchangeHolding(n, secid, units));
            const double price = 10.0 + i / 100.0;
            switch (i % 10) {
            case 1:
            case 5:
                in.stockQuotes[secid] = stockQuote(secid, price, price - 0.1, 1.0, beijingInstant(W, 13, 59));
                break;
            case 3:
                in.stockQuotes[secid] = stockQuote(secid, price, price + 0.2, -2.0, beijingInstant(W - 1, 15, 0));
                break;
            case 7:
                in.stockQuotes[secid] = stockQuote(secid, 0.0, price, kNaN, beijingInstant(W, 13, 59));
                break;
            default:
                break;
            }
        }
    }
    return in;
}

TEST(MixedScope, TotalsAddUp)
{
    const auto in = mixedScope(200);
    const auto out = assembler.assemble(in);
    const auto inputs = assembler.holdingInputs(in);
    ASSERT_EQ(inputs.size(), 200u);

    double investment = 0.0;
    int missing = 0;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        EXPECT_EQ(inputs[i].holdingId, in.holdings[i].holdingId);
        if (inputs[i].currentAmount)
            investment += money(*inputs[i].currentAmount);
        else
            ++missing;
        if (in.fundFetchStates.contains(in.holdings[i].code)) {
            EXPECT_NE(inputs[i].fetchState, ValuationFetchState::FRESH) << inputs[i].holdingId;
        }
    }
    const auto& r = out.result;
    EXPECT_EQ(r.totalHoldingCount, 200);
    EXPECT_EQ(r.missingValuationCount, missing);
    EXPECT_EQ(r.trustedCount + r.referenceCount + r.pendingCount + r.tonightUpdateFundCount + r.inFlightFundCount +
                  r.missingValuationCount,
              200);
    EXPECT_EQ(r.investmentAssets, money(investment + in.cashAmount));
    EXPECT_EQ(r.totalAssets, money(r.investmentAssets + in.savingsAssets));

    int grouped = 0;
    double groupSum = 0.0;
    std::int64_t partCents = 0;
    for (std::size_t g = 0; g < out.recent.groups.size(); ++g) {
        grouped += out.recent.groups[g].count;
        groupSum += out.recent.groups[g].profit.value_or(0.0);
        partCents += cents(*out.recentDisplayParts.at(g));
        if (g > 0) {
            EXPECT_LT(out.recent.groups[g].dataEpochDay, out.recent.groups[g - 1].dataEpochDay);
        }
    }
    ASSERT_TRUE(out.recent.combinedProfit.has_value());
    EXPECT_NEAR(*out.recent.combinedProfit, groupSum, 1e-9);
    EXPECT_GT(grouped, 0);
    EXPECT_EQ(partCents, cents(money(*out.recent.combinedProfit)));
    EXPECT_EQ(out.recentBaseAmount, std::max(r.totalAssets - *out.recent.combinedProfit, 0.0));
    EXPECT_GT(r.trustedCount, 0);
    EXPECT_GT(r.referenceCount, 0);
    EXPECT_TRUE(r.hasStaleData);
}

TEST(ExportedOperation, AnswersWhatTheAssemblerAnswers)
{
    const auto in = mixedScope(40);
    EXPECT_EQ(assembleTrustedValuation(in), assembler.assemble(in));

    auto bad = in;
    bad.holdings.push_back(exchangeHolding("510300", "1.510300"));
    bad.holdings.back().pricingSecid.reset();
    EXPECT_THROW(assembleTrustedValuation(bad), std::invalid_argument);
}

// Every combination of unusable numbers in a quote or an observation values the scope without a
// failure, and nothing in the answer is NaN or infinite (writing it as JSON would refuse that).
TEST(UnusableNumbers, NeverFailTheScopeNorComeOut)
{
    const std::vector<std::optional<double>> prices = {std::nullopt, 0.0, -1.0, kNaN, kInf, 2.0};
    const std::vector<std::optional<double>> rates = {std::nullopt, -100.0, -150.0, kNaN, -kInf, 2.5};
    int scopes = 0;
    auto check = [&](const TrustedValuationFactsInput& in, const std::string& label) {
        ++scopes;
        try {
            const auto out = assembler.assemble(in);
            EXPECT_NO_THROW(lkx::common::toJsonText(out)) << label;
        } catch (const std::exception& e) {
            ADD_FAILURE() << label << ": " << e.what();
        }
    };
    for (const auto day : {W, W - 1}) {
        for (const auto& nav : prices) {
            for (const auto& rate : rates) {
                for (const auto& estimate : prices) {
                    auto in = scopeAt(beijingMillis(W, 10, 0));
                    in.holdings = {fundHolding("000001")};
                    auto q = fundQuote("000001", nav, day, rate);
                    q.isEstimated = estimate.has_value();
                    q.estimateNAV = estimate;
                    q.estimateChangeRate = rate;
                    q.estimateTime = beijingInstant(W, 9, 45);
                    in.fundQuotes["000001"] = q;
                    check(in, "fund " + std::to_string(day - W));
                }
                for (const auto& latest : prices) {
                    auto in = scopeAt(beijingMillis(W, 10, 0));
                    in.holdings = {exchangeHolding("510300", "1.510300")};
                    in.stockQuotes["1.510300"] = stockQuote("1.510300", latest, nav, rate, beijingInstant(day, 9, 45));
                    check(in, "stock " + std::to_string(day - W));
                }
            }
        }
    }
    for (const double refNav : {kNaN, 0.0, -1.0, kInf, 2.02}) {
        for (const double refRate : {kNaN, kInf, -100.0, 1.0}) {
            for (const auto basis : {ReferenceBasis::EASTMONEY_STATIC_ESTIMATE, ReferenceBasis::LINKED_COMMODITY}) {
                auto in = scopeAt(beijingMillis(W, 10, 0));
                in.holdings = {fundHolding("000001")};
                in.fundQuotes["000001"] = fundQuote("000001", 2.0, W - 1, 1.0);
                in.references["000001"] = observation("000001", refNav, refRate, W, basis, std::nullopt);
                check(in, "reference");
            }
        }
    }
    EXPECT_GT(scopes, 900);
}

} // namespace
