#include "core/ledger/FundDividendEntryPolicy.h"
#include "core/ledger/FundPricingVenueEvidence.h"
#include "core/ledger/testsupport/LedgerBuilders.h"

#include <gtest/gtest.h>

using namespace lkx::ledger;
using namespace lkx::ledger::fixtures;

TEST(FundDividendEntryPolicy, WindowIsTwoYearsBackInclusiveAndOpenEnded)
{
    const std::int64_t today = 20000;
    EXPECT_EQ(FundDividendEntryPolicy::windowStart(today), 19270);
    EXPECT_FALSE(FundDividendEntryPolicy::check(today, today - 730).has_value());
    EXPECT_FALSE(FundDividendEntryPolicy::check(today, today).has_value());
    EXPECT_FALSE(FundDividendEntryPolicy::check(today, today + 5).has_value());

    const auto error = FundDividendEntryPolicy::check(today, today - 731);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code(), "LEDGER_INVALID_INPUT");
    EXPECT_EQ(error->message(), "仅支持录入最近 2 年内的分红（按除息日）");
}

TEST(FundPricingVenueEvidence, OfficialNavTradesAndReinvestmentsForceOtc)
{
    auto officialBuy = buy("b1", "c1", 100, 10);
    officialBuy.navSource = NavSource::OFFICIAL_NAV;
    auto deletedOfficialBuy = officialBuy;
    deletedOfficialBuy.deletedAt = 5;
    auto userBuy = buy("b2", "c1", 100, 10);
    userBuy.navSource = NavSource::USER_CONFIRMED;
    auto officialSell = sell("s1", "c1", 101, 5);
    officialSell.navSource = NavSource::OFFICIAL_NAV;
    auto overrideSell = officialSell;
    overrideSell.navSource = NavSource::USER_OVERRIDE;
    auto cash = cashDividend("d1", "c1", 100, 3.0);
    cash.navSource = NavSource::OFFICIAL_NAV;
    auto reinvestNone = reinvest("r1", "c1", 102, 101, 1.0);
    reinvestNone.navSource = NavSource::NONE;

    struct Case {
        std::vector<FundTransaction> txs;
        std::optional<HoldingPricingVenue> venue;
    } cases[] = {
        {{}, std::nullopt},
        {{deletedOfficialBuy}, std::nullopt},
        {{officialBuy}, HoldingPricingVenue::OTC},
        {{officialSell}, HoldingPricingVenue::OTC},
        {{userBuy, overrideSell, cash}, std::nullopt},
        {{userBuy, cash, reinvestNone}, HoldingPricingVenue::OTC},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(FundPricingVenueEvidence::forcedVenue(cases[i].txs), cases[i].venue) << "case " << i;
}
