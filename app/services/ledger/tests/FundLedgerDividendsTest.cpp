#include "app/models/StoredLedgerConversion.h"
#include "app/services/ledger/DividendFundTypeGuard.h"
#include "app/services/ledger/tests/LedgerTestSupport.h"
#include "core/ledger/LedgerReplayEngine.h"

#include <random>

namespace larkspur::services {
namespace {

using namespace testing;
using models::testing::uuid;

constexpr std::int64_t kDay = kLedgerToday - 30;

struct LedgerState {
    std::vector<models::FundTransaction> transactions;
    std::vector<models::Fund> funds;
    bool operator==(const LedgerState&) const = default;
};

LedgerState stateOf(FundLedgerScenario& f)
{
    return {f.adapter().transactions(), f.context().fetch<models::Fund>({.orderBy = "rowid"})};
}

std::vector<models::FundTransaction> liveOf(const std::vector<models::FundTransaction>& rows)
{
    std::vector<models::FundTransaction> live;
    for (const auto& t : rows)
        if (!t.deletedAt)
            live.push_back(t);
    return live;
}

void recordCash(FundLedgerService s, double amount, std::int64_t exDay, bool confirmDuplicate = false,
                std::optional<std::string> replacing = std::nullopt)
{
    s.recordCashDividend(uuid(1), "000001", amount, exDay, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                         confirmDuplicate, std::move(replacing), "manual");
}

void recordReinvest(FundLedgerService s, double shares, std::int64_t exDay, bool confirmDuplicate = false,
                    std::optional<std::string> replacing = std::nullopt)
{
    s.recordDividendReinvest(uuid(1), "000001", shares, exDay, exDay, exDay + 1, exDay - 1, shares, 1.0, std::nullopt,
                             confirmDuplicate, std::move(replacing), "announcement_pick");
}

TEST(FundLedgerDividends, RecordedDividendsAreStoredAndTheHoldingFollowsTheReplay)
{
    FundLedgerScenario f;
    f.holding(5, 50);
    f.service().recordCashDividend(uuid(1), "000001", 12.5, kDay, kDay - 1, 0.125, kDay + 2, std::string(" \n\t "),
                                   false, std::nullopt, "announcement_pick");
    recordReinvest(f.service(), 10, kDay - 5);

    f.reopen();
    const auto rows = f.adapter().transactions();
    ASSERT_EQ(rows.size(), 2U);
    const auto& cash = rows[0];
    EXPECT_EQ(cash.typeRaw, "CASH_DIVIDEND");
    EXPECT_EQ(cash.positionCycleId, uuid(5));
    EXPECT_EQ(cash.fundId, uuid(50));
    EXPECT_EQ(cash.cashDividendAmount, 12.5);
    EXPECT_EQ(cash.perShareAmount, 0.125);
    EXPECT_EQ(cash.paymentDate, kDay + 2);
    EXPECT_EQ(cash.sharesSourceRaw, "NONE");
    EXPECT_EQ(cash.memo, std::nullopt) << "a memo of blanks is no memo";
    EXPECT_EQ(cash.createdAt, kLedgerNowMs);
    EXPECT_EQ(cash.navDate, std::nullopt);
    const auto& reinvest = rows[1];
    EXPECT_EQ(reinvest.typeRaw, "DIVIDEND_REINVEST");
    EXPECT_EQ(reinvest.addedShares, 10);
    EXPECT_EQ(reinvest.sharesSourceRaw, "USER_CONFIRMED");
    EXPECT_EQ(reinvest.confirmationDate, kDay - 4);
    EXPECT_NE(reinvest.operationId, reinvest.id);

    const auto fund = f.context().fetchOne<models::Fund>({.where = "id = ?", .params = {uuid(50)}});
    EXPECT_DOUBLE_EQ(fund->shares, 110);
    EXPECT_DOUBLE_EQ(*fund->costPrice, 0.9091); // the core rounds prices to 4 decimals
    EXPECT_EQ(fund->updatedAt, kLedgerNowMs);

    const std::vector<RebuildCall> expected{{uuid(1), "000001", kDay - 1, kLedgerToday},
                                            {uuid(1), "000001", kDay - 6, kLedgerToday}};
    EXPECT_EQ(f.enqueued, expected);
    EXPECT_EQ(f.analyticsLines(),
              (std::vector<std::string>{"fund_dividend recordType=cash_dividend source=announcement_pick",
                                        "fund_dividend recordType=dividend_reinvest source=announcement_pick"}));
}

TEST(FundLedgerDividends, DeletingAReinvestedDividendTakesItsSharesOffTheHolding)
{
    FundLedgerScenario f;
    f.holding(5, 50);
    recordReinvest(f.service(), 10, kDay);
    const auto id = f.adapter().transactions().at(0).id;

    f.service().deleteDividendFact(FundLedgerRules::upperId(id));
    f.reopen();
    const auto row = f.adapter().transaction(id);
    EXPECT_EQ(row->deletedAt, kLedgerNowMs);
    EXPECT_TRUE(row->syncDirty);
    const auto fund = f.context().fetchOne<models::Fund>({.where = "id = ?", .params = {uuid(50)}});
    EXPECT_DOUBLE_EQ(fund->shares, 100);
    EXPECT_DOUBLE_EQ(*fund->costPrice, 1.0);
    EXPECT_EQ(f.enqueued.back(), (RebuildCall{uuid(1), "000001", kDay - 1, kLedgerToday}));
    EXPECT_EQ(f.analyticsLines().back(), "fund_dividend recordType=delete source=manual");
}

TEST(FundLedgerDividends, ADeletionThatWouldOversellALaterSaleChangesNothing)
{
    FundLedgerScenario f;
    f.holding(5, 50);
    recordReinvest(f.service(), 10, kDay);
    f.store({FundLedgerScenario::sell(70, 5, 110, kDay + 5)});
    const auto before = stateOf(f);
    const auto id = before.transactions.at(0).id;
    try {
        f.service().deleteDividendFact(id);
        ADD_FAILURE() << "deletion accepted";
    } catch (const FundLedgerError& e) {
        EXPECT_EQ(e.code(), "LEDGER_OVERSOLD");
    }
    f.reopen();
    EXPECT_EQ(stateOf(f), before);
}

TEST(FundLedgerDividends, ReEnteringReplacesTheRowInTheSameCycle)
{
    FundLedgerScenario f;
    f.holding(5, 50);
    recordCash(f.service(), 12.5, kDay);
    const auto oldId = f.adapter().transactions().at(0).id;
    // Unchanged values pass the duplicate rule: the replaced row is not compared with itself.
    recordCash(f.service(), 12.5, kDay, false, oldId);
    recordReinvest(f.service(), 10, kDay + 3, false, f.adapter().transactions().at(1).id);

    f.reopen();
    const auto rows = f.adapter().transactions();
    ASSERT_EQ(rows.size(), 3U);
    EXPECT_TRUE(rows[0].deletedAt && rows[1].deletedAt);
    EXPECT_EQ(rows[2].typeRaw, "DIVIDEND_REINVEST");
    EXPECT_EQ(rows[2].positionCycleId, uuid(5));
    EXPECT_EQ(rows[2].supersedesTransactionId, std::nullopt);
    // Moving the dividend later still rebuilds from the old day.
    EXPECT_EQ(f.enqueued.back(), (RebuildCall{uuid(1), "000001", kDay, kLedgerToday}));
    EXPECT_EQ(f.context().fetchOne<models::Fund>({.where = "id = ?", .params = {uuid(50)}})->shares, 110);
}

TEST(FundLedgerDividends, RefusedEntriesChangeNothing)
{
    struct Case {
        const char* name;
        std::function<void(FundLedgerScenario&)> arrange;
        std::function<void(FundLedgerScenario&)> act;
        std::string message;
    };
    const auto cashRowId = [](FundLedgerScenario& f) { return f.adapter().transactions().at(0).id; };
    const std::vector<Case> cases{
        {"outside the two-year window",
         {},
         [](auto& f) { recordCash(f.service(), 1, kLedgerToday - 731); },
         "仅支持录入最近 2 年内的分红（按除息日）"},
        {"ex-dividend day tomorrow",
         {},
         [](auto& f) { recordCash(f.service(), 1, kLedgerToday + 1); },
         "除息日晚于今天"},
        {"record day tomorrow",
         {},
         [](auto& f) {
             f.service().recordCashDividend(uuid(1), "000001", 1, kDay, kLedgerToday + 1, std::nullopt,
                                            kLedgerToday + 1, std::nullopt, false, std::nullopt, "manual");
         },
         "权益登记日晚于今天"},
        {"confirmation day tomorrow",
         {},
         [](auto& f) {
             f.service().recordDividendReinvest(uuid(1), "000001", 1, kDay, kDay, kLedgerToday + 1, std::nullopt,
                                                std::nullopt, std::nullopt, std::nullopt, false, std::nullopt,
                                                "manual");
         },
         "份额确认日晚于今天"},
        {"payment day tomorrow",
         {},
         [](auto& f) {
             f.service().recordCashDividend(uuid(1), "000001", 1, kDay, std::nullopt, std::nullopt, kLedgerToday + 1,
                                            std::nullopt, false, std::nullopt, "manual");
         },
         "到账日晚于今天"},
        {"same amount twice, even confirmed", [](auto& f) { recordCash(f.service(), 5, kDay); },
         [](auto& f) { recordCash(f.service(), 5, kDay, true); }, "该除息日同类型分红已录入，如需重复请二次确认"},
        {"another amount, unconfirmed", [](auto& f) { recordCash(f.service(), 5, kDay); },
         [](auto& f) { recordCash(f.service(), 6, kDay); }, "该除息日同类型分红已录入，如需重复请二次确认"},
        {"fund type refused",
         [](auto& f) {
             f.hooks.fundTypeGuard = [](const std::string&) {
                 return std::optional(
                     FundLedgerError("LEDGER_INVALID_INPUT", "该基金类型暂不支持分红录入（仅支持普通开放式基金）"));
             };
         },
         [](auto& f) { recordCash(f.service(), 5, kDay); }, "该基金类型暂不支持分红录入（仅支持普通开放式基金）"},
        {"re-entry of an unknown row",
         {},
         [](auto& f) { recordCash(f.service(), 5, kDay, false, uuid(404)); },
         "待重录的分红记录不存在：" + uuid(404)},
        {"re-entry of a sale", [](auto& f) { f.store({FundLedgerScenario::sell(70, 5, 10, kDay)}); },
         [&](auto& f) { recordCash(f.service(), 5, kDay, false, cashRowId(f)); }, "仅现金分红 / 红利再投记录可重录"},
        {"re-entry of a deleted row",
         [&](auto& f) {
             recordCash(f.service(), 5, kDay);
             f.service().deleteDividendFact(cashRowId(f));
         },
         [&](auto& f) { recordCash(f.service(), 5, kDay, false, cashRowId(f)); }, "待重录的分红记录不存在："},
        {"re-entry into another fund", [](auto& f) { recordCash(f.service(), 5, kDay); },
         [&](auto& f) {
             f.service().recordCashDividend(uuid(1), "000002", 5, kDay, std::nullopt, std::nullopt, std::nullopt,
                                            std::nullopt, false, cashRowId(f), "manual");
         },
         "待重录分红与当前基金不匹配"},
        {"a structurally invalid amount", {}, [](auto& f) { recordCash(f.service(), -5, kDay); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FundLedgerScenario f;
        f.holding(5, 50);
        if (c.arrange)
            c.arrange(f);
        const auto before = stateOf(f);
        const auto enqueued = f.enqueued.size();
        const auto message = ledgerFailure([&] { c.act(f); });
        EXPECT_NE(message, "(no failure)");
        EXPECT_EQ(message.substr(0, c.message.size()), c.message);
        f.reopen();
        EXPECT_EQ(stateOf(f), before);
        EXPECT_EQ(f.enqueued.size(), enqueued);
    }
}

TEST(FundLedgerDividends, AcceptedEdgesOfTheEntryRules)
{
    FundLedgerScenario f;
    f.holding(5, 50);
    recordCash(f.service(), 1, kLedgerToday - 730);
    recordCash(f.service(), 2, kLedgerToday);
    recordCash(f.service(), 3, kLedgerToday, true);   // another amount, confirmed
    recordReinvest(f.service(), 3, kLedgerToday - 1); // other type, same day: no duplicate
    EXPECT_EQ(liveOf(f.adapter().transactions()).size(), 4U);
}

// Cycles of account 1, code "000001": which one a dividend going ex on kDay joins.
TEST(FundLedgerDividends, CycleResolution)
{
    struct Cycle {
        std::int64_t n;
        bool open;
        const char* closeReason;
        const char* history;
        std::optional<std::int64_t> clearedOn; // confirmation day of the clearing sale
        std::int64_t closedAtDay;
    };
    struct Case {
        const char* name;
        std::vector<Cycle> cycles;
        std::string expected; // the cycle id, or the refusal
    };
    const std::vector<Case> cases{
        {"an open cycle takes every dividend",
         {{5, false, "CLEARED", "COMPLETE", kDay + 10, kDay + 10}, {6, true, nullptr, "COMPLETE", {}, 0}},
         uuid(6)},
        {"an open partial cycle refuses",
         {{5, false, "CLEARED", "COMPLETE", kDay + 10, kDay + 10}, {6, true, nullptr, "PARTIAL", {}, 0}},
         "该持仓历史不完整（PARTIAL），无法补录分红，请先校准"},
        {"the cycle cleared last wins",
         {{5, false, "CLEARED", "COMPLETE", kDay + 20, kDay + 20},
          {6, false, "CLEARED", "COMPLETE", kDay + 3, kDay + 3}},
         uuid(5)},
        {"cleared on the ex day is eligible", {{5, false, "CLEARED", "COMPLETE", kDay, kDay}}, uuid(5)},
        {"cleared the day before is not",
         {{5, false, "CLEARED", "COMPLETE", kDay - 1, kDay - 1}},
         "未找到可录入分红的持仓周期"},
        {"without a dated sale the closing day counts", {{5, false, "CLEARED", "COMPLETE", {}, kDay + 1}}, uuid(5)},
        {"only calibrated or hand-closed cycles",
         {{5, false, "CALIBRATED", "COMPLETE", {}, kDay + 1}, {6, false, "MANUAL", "COMPLETE", {}, kDay + 1}},
         "该周期为校准 / 手动关闭或历史不完整，无法直接补录分红（请走校准）"},
        {"no cycle at all", {}, "未找到可录入分红的持仓周期"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FundLedgerScenario f;
        std::vector<models::FundTransaction> facts;
        for (const auto& spec : c.cycles) {
            auto row = FundLedgerScenario::cycleRow(spec.n, 50 + spec.n, 10);
            row.historyCompletenessRaw = spec.history;
            if (!spec.open) {
                row.closeReasonRaw = spec.closeReason;
                row.closedAt = spec.closedAtDay * lkx::common::kMillisPerDay + 3'600'000;
                auto sale = FundLedgerScenario::sell(100 + spec.n, spec.n, 10, spec.clearedOn.value_or(kDay - 50));
                if (!spec.clearedOn)
                    sale.confirmationDate.reset();
                facts.push_back(sale);
            }
            f.context().upsert(row);
        }
        f.store(facts);
        const auto message = ledgerFailure([&] { recordCash(f.service(), 1, kDay); });
        if (message == "(no failure)")
            EXPECT_EQ(liveOf(f.adapter().transactions()).back().positionCycleId, c.expected);
        else
            EXPECT_EQ(message, c.expected);
    }
}

TEST(FundLedgerDividends, EligibleSharesCountFactsConfirmedByTheRecordDay)
{
    FundLedgerScenario f;
    f.holding(5, 50);
    auto s = f.service();
    s.recordDividendReinvest(uuid(1), "000001", 7, kDay, kDay, kDay + 1, std::nullopt, std::nullopt, std::nullopt,
                             std::nullopt, false, std::nullopt, "manual");
    EXPECT_EQ(s.dividendEligibleShares(uuid(1), "000001", kDay, kDay), 100);
    EXPECT_EQ(s.dividendEligibleShares(uuid(1), "000001", kDay, kDay + 1), 107);
    EXPECT_EQ(s.dividendEligibleShares(uuid(1), "000001", kDay, std::nullopt), std::nullopt);
    EXPECT_EQ(s.dividendEligibleShares(uuid(1), "000009", kDay, kDay), std::nullopt);
}

TEST(DividendFundTypeGuard, RefusesListedMoneyWealthAndClosedEndFunds)
{
    using md = lkx::marketdata::model::FundTypeReference;
    struct Case {
        bool listed;
        std::optional<std::string> label; // nullopt: no reference found
        bool refused;
    };
    const std::vector<Case> cases{{true, "股票型", true},  {false, "货币型", true},  {false, "理财型-债券", true},
                                  {false, "封闭式", true}, {false, "混合型", false}, {false, std::nullopt, false}};
    for (const auto& c : cases) {
        std::vector<std::string> asked;
        const auto verdict = DividendFundTypeGuard::check(
            [&](const std::string& code) -> std::optional<md> {
                asked.push_back(code);
                if (!c.label)
                    return std::nullopt;
                return md{.code = code, .typeLabel = c.label};
            },
            [&](const std::string& code) {
                asked.push_back(code);
                return c.listed;
            },
            " 000001\n");
        EXPECT_EQ(verdict.has_value(), c.refused) << c.label.value_or("-");
        // Both look-ups see the trimmed code; a listed code is refused before its type is asked.
        EXPECT_EQ(asked, std::vector<std::string>(c.listed ? 1 : 2, "000001"));
    }
    const auto failing = DividendFundTypeGuard::check(
        [](const std::string&) -> std::optional<md> { throw std::runtime_error("offline"); },
        [](const std::string&) { return false; }, "000001");
    EXPECT_EQ(failing, std::nullopt);
}

// After any run of dividend commands, accepted or refused, the stored holding equals a fresh replay
// of the cycle's stored facts, and a refused command leaves the store as it was.
TEST(FundLedgerDividends, HoldingAlwaysEqualsAReplayOfTheStoredFacts)
{
    std::mt19937 random(20261217);
    for (int run = 0; run < 12; ++run) {
        FundLedgerScenario f;
        f.holding(5, 50);
        f.store({FundLedgerScenario::sell(70, 5, 40, kDay - 20)});
        for (int step = 0; step < 14; ++step) {
            const auto before = stateOf(f);
            const auto live = liveOf(before.transactions);
            const std::int64_t exDay = kDay - 40 + std::int64_t(random() % 30);
            const double amount = double(1 + random() % 3) * (random() % 2 ? 1 : 100);
            const auto pick = [&]() -> std::optional<std::string> {
                if (live.empty())
                    return std::nullopt;
                return live[random() % live.size()].id;
            };
            bool accepted = true;
            try {
                switch (random() % 5) {
                case 0:
                    recordCash(f.service(), amount, exDay, random() % 2);
                    break;
                case 1:
                    recordReinvest(f.service(), amount, exDay, random() % 2);
                    break;
                case 2:
                    recordReinvest(f.service(), amount, exDay, true, pick());
                    break;
                default:
                    if (auto id = pick())
                        f.service().deleteDividendFact(*id);
                }
            } catch (const FundLedgerError&) {
                accepted = false;
            }
            if (!accepted) {
                ASSERT_EQ(stateOf(f), before);
                continue;
            }
            std::vector<lkx::ledger::FundTransaction> facts;
            for (const auto& t : liveOf(f.adapter().transactions()))
                facts.push_back(models::StoredLedgerConversion::coreTransaction(t));
            const auto replay = lkx::ledger::LedgerReplayEngine::replay(
                models::StoredLedgerConversion::coreCycle(*f.adapter().cycle(uuid(5))), facts);
            const auto fund = f.context().fetchOne<models::Fund>({.where = "id = ?", .params = {uuid(50)}});
            ASSERT_NEAR(fund->shares, replay.currentShares, 1e-9);
            ASSERT_EQ(fund->costPrice.has_value(), replay.averageCostPrice.has_value());
            if (fund->costPrice) {
                ASSERT_NEAR(*fund->costPrice, *replay.averageCostPrice, 1e-9);
            }
        }
    }
}

} // namespace
} // namespace larkspur::services
