#include "core/ledger/LedgerSystemEstimator.h"

#include "core/ledger/LedgerError.h"
#include "core/ledger/testsupport/LedgerBuilders.h"

#include <gtest/gtest.h>

using namespace lkx::ledger;

namespace {

const std::vector<RedemptionFeeRule> kBands{{.minHoldingDays = 0, .maxHoldingDays = 7, .percent = 1.5},
                                            {.minHoldingDays = 7, .maxHoldingDays = 365, .percent = 0.5},
                                            {.minHoldingDays = 365, .percent = 0.0}};

FundPositionCycle cycle()
{
    return fixtures::openingCycle(100.0, 100.0, 19000);
}

std::vector<FundTransaction> history()
{
    FundTransaction b = fixtures::confirmedTx("b1", LedgerTransactionType::BUY, 19010);
    b.shares = 50.0;
    b.grossAmount = 60.0;
    return {b};
}

LedgerSystemEstimate purchase(std::optional<double> shares, double fee, std::optional<double> feeRate)
{
    return {shares, fee, feeRate, std::nullopt, std::nullopt, true};
}

} // namespace

TEST(LedgerSystemEstimator, PurchaseEstimates)
{
    const FeeSchedule discounted{
        .fundCode = "000001", .purchaseRules = {{.minAmount = 0.0, .sourcePercent = 1.5, .discountedPercent = 0.15}}};
    const FeeSchedule fixedBand{.fundCode = "000001", .purchaseRules = {{.minAmount = 0.0, .fixedFee = 1000.0}}};
    const FeeSchedule zeroRate{.fundCode = "000001",
                               .purchaseFeeRate = 0.0,
                               .purchaseRules = {{.minAmount = 1'000'000.0, .sourcePercent = 1.0}}};
    const FeeSchedule rateOnly{.fundCode = "000001", .purchaseFeeRate = 0.15, .purchaseSourceFeeRate = 1.5};
    const FeeSchedule nothing{.fundCode = "000001", .purchaseSourceFeeRate = 1.5};
    struct Case {
        const char* name;
        double gross;
        double nav;
        const FeeSchedule& schedule;
        std::optional<LedgerSystemEstimate> estimate;
    } cases[] = {
        {"discounted band", 10'000.0, 1.2345, discounted, purchase(8088.3131, 14.98, 0.15)},
        {"fixed-fee band", 10'000.0, 1.0, fixedBand, purchase(9000.0, 1000.0, std::nullopt)},
        {"no band, rate 0", 10'000.0, 1.2345, zeroRate, purchase(8100.4455, 0.0, 0.0)},
        {"no band, fund rate", 10'000.0, 1.2345, rateOnly, purchase(8088.3131, 14.98, 0.15)},
        {"no band, no rate", 10'000.0, 1.2345, nothing, std::nullopt},
        {"zero gross", 0.0, 1.2345, discounted, std::nullopt},
        {"zero NAV", 10'000.0, 0.0, discounted, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LedgerSystemEstimator::purchaseEstimate(c.gross, c.nav, c.schedule), c.estimate) << c.name;
    EXPECT_EQ(purchase(1.0, 2.0, 3.0).toString(),
              "LedgerSystemEstimate(shares=1.0, fee=2.0, feeRate=3.0, grossRedemptionAmount=null, netProceeds=null, "
              "canReliablyEstimateFee=true)");
}

TEST(LedgerSystemEstimator, SellEstimates)
{
    const FeeSchedule schedule{.fundCode = "000001", .redemptionRules = kBands};
    const auto reliable = LedgerSystemEstimator::sellEstimate(cycle(), history(), 120.0, 1.2, 19020, schedule);
    EXPECT_EQ(reliable, (LedgerSystemEstimate{std::nullopt, 0.72, std::nullopt, 144.0, 143.28, true}));

    struct Case {
        const char* name;
        std::optional<std::int64_t> sellDay;
        std::optional<FeeSchedule> schedule;
    } unreliable[] = {
        {"no schedule", 19020, std::nullopt},
        {"no bands", 19020, FeeSchedule{.fundCode = "000001"}},
        {"undated sale", std::nullopt, schedule},
    };
    for (const auto& c : unreliable)
        EXPECT_EQ(LedgerSystemEstimator::sellEstimate(cycle(), history(), 120.0, 1.2, c.sellDay, c.schedule),
                  (LedgerSystemEstimate{std::nullopt, std::nullopt, std::nullopt, 144.0, std::nullopt, false}))
            << c.name;

    EXPECT_FALSE(LedgerSystemEstimator::sellEstimate(cycle(), history(), 0.0, 1.2, 19020, schedule));
    EXPECT_FALSE(LedgerSystemEstimator::sellEstimate(cycle(), history(), 10.0, 0.0, 19020, schedule));
    EXPECT_THROW(LedgerSystemEstimator::sellEstimate(cycle(), history(), 150.1, 1.2, 19020, schedule), LedgerError);
}

TEST(LedgerSystemEstimator, EstimateForDraft)
{
    const FeeSchedule schedule{.fundCode = "000001",
                               .purchaseRules = {{.minAmount = 0.0, .discountedPercent = 0.15}},
                               .redemptionRules = kBands};
    using T = LedgerTransactionType;
    const auto c = std::optional<FundPositionCycle>(cycle());
    EXPECT_EQ(LedgerSystemEstimator::estimateForDraft(T::BUY, 1.2345, 10'000.0, std::nullopt, std::nullopt,
                                                      std::nullopt, {}, schedule),
              purchase(8088.3131, 14.98, 0.15));
    // A sale without a schedule is still estimated, with no bands.
    EXPECT_EQ(
        LedgerSystemEstimator::estimateForDraft(T::SELL, 1.2, std::nullopt, 120.0, 19020, c, history(), std::nullopt),
        (LedgerSystemEstimate{std::nullopt, std::nullopt, std::nullopt, 144.0, std::nullopt, false}));

    struct Case {
        const char* name;
        T type;
        std::optional<double> nav;
        std::optional<double> gross;
        std::optional<double> shares;
        std::optional<FundPositionCycle> cycle;
        std::optional<FeeSchedule> schedule;
    } none[] = {
        {"no reference NAV", T::BUY, std::nullopt, 100.0, std::nullopt, std::nullopt, schedule},
        {"zero reference NAV", T::SELL, 0.0, std::nullopt, 10.0, c, schedule},
        {"buy without gross", T::BUY, 1.0, std::nullopt, std::nullopt, std::nullopt, schedule},
        {"buy without schedule", T::BUY, 1.0, 100.0, std::nullopt, std::nullopt, std::nullopt},
        {"sell without shares", T::SELL, 1.0, std::nullopt, std::nullopt, c, schedule},
        {"sell without cycle", T::SELL, 1.0, std::nullopt, 10.0, std::nullopt, schedule},
        {"reinvestment", T::DIVIDEND_REINVEST, 1.0, 100.0, 10.0, c, schedule},
        {"cash dividend", T::CASH_DIVIDEND, 1.0, 100.0, 10.0, c, schedule},
    };
    for (const auto& n : none)
        EXPECT_FALSE(LedgerSystemEstimator::estimateForDraft(n.type, n.nav, n.gross, n.shares, 19020, n.cycle,
                                                             history(), n.schedule))
            << n.name;
}
