#include "app/services/ledger/FundLedgerRules.h"

#include "app/services/ledger/FundLedgerError.h"
#include "app/services/ledger/tests/LedgerTestSupport.h"
#include "core/ledger/LedgerMessages.h"

#include <gtest/gtest.h>

#include <limits>

namespace larkspur::services {
namespace {

using testing::uuid;

models::FundTransaction fact(std::string id, std::optional<std::int64_t> confirmation, std::int64_t createdAt)
{
    return {.id = std::move(id),
            .positionCycleId = uuid(1),
            .typeRaw = "SELL",
            .confirmationDate = confirmation,
            .createdAt = createdAt};
}

TEST(FundLedgerRules, FactsAreOrderedByConfirmationDayThenCreationThenLowerCaseId)
{
    struct Case {
        models::FundTransaction a, b;
        bool aFirst, bFirst;
    };
    const Case cases[] = {
        {fact(uuid(2), std::nullopt, 9), fact(uuid(1), 19000, 1), true, false},
        {fact(uuid(2), 19000, 5), fact(uuid(1), 19001, 1), true, false},
        {fact(uuid(2), 19000, 1), fact(uuid(1), 19000, 2), true, false},
        {fact("00000000-0000-4000-8000-00000000000A", 19000, 1), fact(uuid(2), 19000, 1), false, true},
        {fact(uuid(3), 19000, 1), fact(uuid(3), 19000, 1), false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FundLedgerRules::transactionPrecedes(c.a, c.b), c.aFirst) << c.a.id;
        EXPECT_EQ(FundLedgerRules::transactionPrecedes(c.b, c.a), c.bFirst) << c.a.id;
    }
}

TEST(FundLedgerRules, EarliestDayAndClearingDay)
{
    models::FundTransaction dividend{.exDividendDate = 19010};
    EXPECT_EQ(FundLedgerRules::transactionEarliestDay(dividend), 19010);
    dividend.recordDate = 19008;
    dividend.navDate = 19011;
    EXPECT_EQ(FundLedgerRules::transactionEarliestDay(dividend), 19008);
    EXPECT_EQ(FundLedgerRules::transactionEarliestDay({}), std::numeric_limits<std::int64_t>::min());

    models::FundPositionCycle cycle{.id = uuid(1)};
    auto sell = fact(uuid(5), 19020, 1);
    auto deletedLater = fact(uuid(6), 19030, 1);
    deletedLater.deletedAt = 1;
    auto otherCycle = fact(uuid(7), 19040, 1);
    otherCycle.positionCycleId = uuid(2);
    auto undatedSell = fact(uuid(8), std::nullopt, 1);
    const std::vector<models::FundTransaction> facts{sell, deletedLater, otherCycle, undatedSell};
    EXPECT_EQ(FundLedgerRules::clearingEpochDay(cycle, facts), 19020);
    EXPECT_EQ(FundLedgerRules::clearingEpochDay(cycle, std::vector{undatedSell}),
              std::numeric_limits<std::int64_t>::max());
    cycle.closedAt = 19025 * 86'400'000LL + 3'600'000; // 01:00 UTC, 09:00 in Beijing
    EXPECT_EQ(FundLedgerRules::clearingEpochDay(cycle, std::vector{undatedSell}), 19025);
}

TEST(FundLedgerRules, OpeningDayFallsBackToTheFirstBuyOnlyForFirstBuyCycles)
{
    models::FundTransaction buy{.typeRaw = "BUY", .orderDate = 19005, .navDate = 19006};
    models::FundTransaction orderOnly{.typeRaw = "BUY", .orderDate = 19003};
    models::FundTransaction sell{.typeRaw = "SELL", .navDate = 19001};
    const std::vector buys{buy, orderOnly, sell};
    struct Case {
        models::FundPositionCycle cycle;
        std::vector<models::FundTransaction> facts;
        std::optional<std::int64_t> opening, previous;
    };
    const Case cases[] = {
        {{.openingTypeRaw = "NONE", .openingDate = 19000, .approximationStartEpochDay = 18000}, buys, 19000, 19000},
        {{.openingTypeRaw = "EXISTING_HOLDING", .approximationStartEpochDay = 18000}, buys, 18000, 18000},
        {{.openingTypeRaw = "NONE", .approximationStartEpochDay = 0}, buys, 19003, 0},
        {{.openingTypeRaw = "NONE"}, {models::FundTransaction{.typeRaw = "BUY"}}, std::nullopt, std::nullopt},
        {{.openingTypeRaw = "MIGRATED"}, buys, std::nullopt, std::nullopt},
        {{.openingTypeRaw = "CALIBRATED", .openedAt = 19050 * 86'400'000LL + 5}, buys, std::nullopt, 19050},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FundLedgerRules::resolvedOpeningDate(c.cycle, c.facts), c.opening) << c.cycle.openingTypeRaw;
        EXPECT_EQ(FundLedgerRules::previousOpeningDay(c.cycle), c.previous) << c.cycle.openingTypeRaw;
    }
}

TEST(FundLedgerRules, NamesKindsVenuesAndIdOrder)
{
    models::FundTransactionDraft draft{.fundCode = "000001", .fundName = ""};
    EXPECT_EQ(FundLedgerRules::draftName(draft), "000001");
    draft.fundName = " ";
    EXPECT_EQ(FundLedgerRules::draftName(draft), " ");

    using Kind = FundTransactionDisplayKind::Kind;
    EXPECT_EQ(FundTransactionDisplayKind::fromTypeRaw("BUY").kind, Kind::increase);
    EXPECT_EQ(FundTransactionDisplayKind::fromTypeRaw("SELL").kind, Kind::decrease);
    EXPECT_EQ(FundTransactionDisplayKind::fromTypeRaw("DIVIDEND_REINVEST").kind, Kind::dividendReinvest);
    EXPECT_EQ(FundTransactionDisplayKind::fromTypeRaw("CASH_DIVIDEND").kind, Kind::cashDividend);
    EXPECT_EQ(FundTransactionDisplayKind::fromTypeRaw("buy"), (FundTransactionDisplayKind{Kind::other, "buy"}));

    using Core = lkx::ledger::HoldingPricingVenue;
    EXPECT_EQ(FundLedgerRules::appPricingVenue(Core::OTC), models::FundPricingVenue::OTC);
    EXPECT_EQ(FundLedgerRules::appPricingVenue(Core::EXCHANGE), models::FundPricingVenue::EXCHANGE);
    EXPECT_EQ(FundLedgerRules::appPricingVenue(Core::UNKNOWN), models::FundPricingVenue::UNKNOWN);

    std::vector<std::string> ids{"b0000000-0000-4000-8000-000000000000", "a0000000-0000-4000-8000-000000000000",
                                 "90000000-0000-4000-8000-000000000000"};
    FundLedgerRules::sortFundIdsForVenueReview(ids);
    EXPECT_EQ(ids.front(), "90000000-0000-4000-8000-000000000000");
    EXPECT_EQ(ids.back(), "b0000000-0000-4000-8000-000000000000");
}

TEST(FundLedgerError, ConvertsCoreFailuresDirectOrNestedAndLeavesOthersAlone)
{
    const lkx::ledger::LedgerError core("LEDGER_OVERSOLD", "可卖份额不足");
    const FundLedgerError converted = FundLedgerError::from(core);
    EXPECT_EQ(converted.code(), "LEDGER_OVERSOLD");
    EXPECT_EQ(converted.message(), "可卖份额不足");
    EXPECT_EQ(std::string(converted.what()), lkx::ledger::LedgerMessages::userText(core));

    const auto rethrown = [](std::exception_ptr e) -> std::string {
        try {
            std::rethrow_exception(FundLedgerError::from(e));
        } catch (const FundLedgerError& f) {
            return "fund:" + f.code();
        } catch (const std::exception& other) {
            return std::string("other:") + other.what();
        }
    };
    EXPECT_EQ(rethrown(std::make_exception_ptr(core)), "fund:LEDGER_OVERSOLD");
    std::exception_ptr nested;
    try {
        try {
            throw core;
        } catch (...) {
            std::throw_with_nested(std::runtime_error("platform"));
        }
    } catch (...) {
        nested = std::current_exception();
    }
    EXPECT_EQ(rethrown(nested), "fund:LEDGER_OVERSOLD");
    EXPECT_EQ(rethrown(std::make_exception_ptr(std::runtime_error("磁盘已满"))), "other:磁盘已满");
}

TEST(FundLedgerError, ShowsTheRuleAnInvalidInputBrokeNotItsMessage)
{
    using lkx::ledger::InvalidInputReason;
    const auto core = lkx::ledger::LedgerError::invalidInput("shares must be > 0",
                                                             InvalidInputReason::dayOrder("orderDate", '>', "navDate"));
    const FundLedgerError converted = FundLedgerError::from(core);
    EXPECT_EQ(converted.message(), "shares must be > 0");
    EXPECT_EQ(converted.reason(), core.reason());
    EXPECT_STREQ(converted.what(), "下单日不能晚于定价日");
    // The service's own refusals carry no rule and show the code's text.
    EXPECT_STREQ(FundLedgerError("LEDGER_INVALID_INPUT", "orderDate is required").what(),
                 "提交的信息未通过校验，请检查后重试");
}

} // namespace
} // namespace larkspur::services
