#include "core/ledger/LedgerEventOrder.h"

#include "core/ledger/testsupport/LedgerBuilders.h"

#include <gtest/gtest.h>

#include <limits>

using namespace lkx::ledger;

namespace {

using Type = LedgerTransactionType;

FundTransaction tx(std::string id, Type type, std::optional<std::int64_t> day,
                   std::optional<std::int64_t> confirmationDate = std::nullopt, std::int64_t createdAt = 0)
{
    FundTransaction t = fixtures::tx(std::move(id), "c1", type);
    if (type == Type::CASH_DIVIDEND)
        t.exDividendDate = day;
    else
        t.navDate = day;
    t.confirmationDate = confirmationDate;
    t.createdAt = createdAt;
    return t;
}

} // namespace

TEST(LedgerEventOrder, EffectiveDayAndPriorityByType)
{
    FundTransaction cash = tx("c", Type::CASH_DIVIDEND, 100);
    cash.navDate = 50; // ignored: a cash dividend happens on its ex-dividend day
    EXPECT_EQ(LedgerEventOrder::effectiveDate(cash), 100);
    FundTransaction reinvest = tx("r", Type::DIVIDEND_REINVEST, 101);
    reinvest.exDividendDate = 99;
    EXPECT_EQ(LedgerEventOrder::effectiveDate(reinvest), 101);
    EXPECT_EQ(LedgerEventOrder::effectiveDate(tx("b", Type::BUY, std::nullopt)), std::nullopt);

    EXPECT_EQ(LedgerEventOrder::eventPriority(tx("s", Type::SELL, 1)), LedgerEventOrder::PRIORITY_SELL);
    EXPECT_EQ(LedgerEventOrder::eventPriority(tx("b", Type::BUY, 1)), LedgerEventOrder::PRIORITY_BUY);
    EXPECT_EQ(LedgerEventOrder::eventPriority(reinvest), LedgerEventOrder::PRIORITY_REINVEST);
    EXPECT_EQ(LedgerEventOrder::eventPriority(cash), LedgerEventOrder::PRIORITY_CASH_DIVIDEND);
}

TEST(LedgerEventOrder, ComparatorKeysInTurn)
{
    const auto minDay = std::numeric_limits<std::int64_t>::min();
    struct Case {
        const char* what;
        FundTransaction first;
        FundTransaction second;
    } cases[] = {
        {"sell before buy on one day, whatever the creation time", tx("z", Type::SELL, 10, 12, 999),
         tx("a", Type::BUY, 10, 12, 1)},
        {"earlier ex-dividend day first", tx("z", Type::CASH_DIVIDEND, 100), tx("a", Type::BUY, 101)},
        {"buy before cash dividend on one day", tx("z", Type::BUY, 100), tx("a", Type::CASH_DIVIDEND, 100)},
        {"buy before reinvest before cash dividend", tx("z", Type::DIVIDEND_REINVEST, 100),
         tx("a", Type::CASH_DIVIDEND, 100)},
        {"undated before every dated", tx("z", Type::BUY, std::nullopt, 50, 50), tx("a", Type::SELL, minDay + 1)},
        {"undated ones by priority", tx("z", Type::SELL, std::nullopt, 9), tx("a", Type::BUY, std::nullopt, 1)},
        {"undated same type by confirmation day", tx("z", Type::BUY, std::nullopt, 1),
         tx("a", Type::BUY, std::nullopt, 2)},
        {"unconfirmed before confirmed", tx("z", Type::BUY, 10, std::nullopt, 9), tx("a", Type::BUY, 10, 11, 1)},
        {"earlier confirmation day first", tx("z", Type::BUY, 10, 11, 9), tx("a", Type::BUY, 10, 12, 1)},
        {"same days: by createdAt", tx("z", Type::BUY, 10, 12, 1), tx("a", Type::BUY, 10, 12, 2)},
        {"all equal: by id code units", tx("B", Type::BUY, 10, 12, 1), tx("a", Type::BUY, 10, 12, 1)},
        {"negative days order numerically", tx("z", Type::BUY, -5), tx("a", Type::BUY, 3)},
    };
    const auto less = LedgerEventOrder::comparator();
    for (const auto& c : cases) {
        EXPECT_TRUE(less(c.first, c.second)) << c.what;
        EXPECT_FALSE(less(c.second, c.first)) << c.what;
    }
    const FundTransaction same = tx("a", Type::BUY, 10, 12, 1);
    EXPECT_FALSE(less(same, same));
}

TEST(LedgerEventOrder, SortedIsStableAndLeavesTheInputAlone)
{
    EXPECT_TRUE(LedgerEventOrder::sorted({}).empty());

    FundTransaction twinA = tx("dup", Type::BUY, 5, 6, 7);
    twinA.memo = "first";
    FundTransaction twinB = twinA;
    twinB.memo = "second";
    FundTransaction deleted = tx("gone", Type::SELL, 5);
    deleted.deletedAt = 1; // sorted like any other
    const std::vector<FundTransaction> input{tx("late", Type::CASH_DIVIDEND, 9), twinA, deleted, twinB,
                                             tx("undated", Type::CASH_DIVIDEND, std::nullopt)};
    const auto out = LedgerEventOrder::sorted(input);

    ASSERT_EQ(out.size(), 5u);
    EXPECT_EQ(out[0].id, "undated");
    EXPECT_EQ(out[1].id, "gone");
    EXPECT_EQ(out[2].memo, "first");
    EXPECT_EQ(out[3].memo, "second");
    EXPECT_EQ(out[4].id, "late");
    EXPECT_EQ(input[0].id, "late");
}
