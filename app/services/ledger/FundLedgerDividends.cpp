// Dividends: recording, re-entering and deleting cash and reinvested dividends, the cycle a
// dividend joins and the shares entitled to it. Dividends bypass the planner: the service builds
// the fact itself, replays the cycle with it and writes fact and holding figures in one commit.
#include "app/models/StoreContext.h"
#include "app/models/StoredLedgerConversion.h"
#include "app/services/ledger/FundLedgerService.h"
#include "core/common/Text.h"
#include "core/common/Uuid.h"
#include "core/ledger/DividendEligibleShares.h"
#include "core/ledger/FundDividendEntryPolicy.h"
#include "core/ledger/LedgerReplayEngine.h"
#include "core/ledger/LedgerValidator.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace larkspur::services {

using models::StoredLedgerConversion;
namespace ledger = lkx::ledger;

namespace {

constexpr std::string_view kInvalidInput = "LEDGER_INVALID_INPUT";
constexpr std::string_view kCashDividend = "CASH_DIVIDEND";
constexpr std::string_view kDividendReinvest = "DIVIDEND_REINVEST";
// Holding figures closer than this are the same figure.
constexpr double kFigureTolerance = 0.000000001;

FundLedgerError invalidInput(std::string message)
{
    return FundLedgerError(std::string(kInvalidInput), std::move(message));
}

bool isDividendType(std::string_view typeRaw)
{
    return typeRaw == kCashDividend || typeRaw == kDividendReinvest;
}

std::optional<std::string> trimmedMemo(const std::optional<std::string>& memo)
{
    if (!memo)
        return std::nullopt;
    const auto text = lkx::common::trimLedgerWhiteSpace(*memo);
    if (text.empty())
        return std::nullopt;
    return std::string(text);
}

bool figureMoved(std::optional<double> stored, std::optional<double> replayed)
{
    if (stored.has_value() != replayed.has_value())
        return true;
    return stored && std::fabs(*stored - *replayed) > kFigureTolerance;
}

} // namespace

struct FundLedgerService::DividendEntry {
    std::string walletId{};
    std::string fundCode{};
    std::string typeRaw{};
    std::optional<double> cashDividendAmount{};
    std::optional<double> addedShares{};
    std::int64_t exDividendDate = 0;
    std::optional<std::int64_t> recordDate{};
    std::optional<std::int64_t> navDate{};
    std::optional<std::int64_t> confirmationDate{};
    std::optional<double> perShareAmount{};
    std::optional<std::int64_t> paymentDate{};
    std::optional<double> dividendAmount{};
    std::optional<double> reinvestNav{};
    std::optional<std::string> memo{};
    bool confirmDuplicate = false;
    std::optional<std::string> replacementTransactionId{};
    std::string analyticsSource{};
};

void FundLedgerService::recordCashDividend(const std::string& walletId, const std::string& fundCode, double cashAmount,
                                           std::int64_t exDividendDate, std::optional<std::int64_t> recordDate,
                                           std::optional<double> perShareAmount,
                                           std::optional<std::int64_t> paymentDate, std::optional<std::string> memo,
                                           bool confirmDuplicate, std::optional<std::string> replacementTransactionId,
                                           const std::string& analyticsSource)
{
    recordDividend({.walletId = walletId,
                    .fundCode = fundCode,
                    .typeRaw = std::string(kCashDividend),
                    .cashDividendAmount = cashAmount,
                    .exDividendDate = exDividendDate,
                    .recordDate = recordDate,
                    .perShareAmount = perShareAmount,
                    .paymentDate = paymentDate,
                    .memo = std::move(memo),
                    .confirmDuplicate = confirmDuplicate,
                    .replacementTransactionId = std::move(replacementTransactionId),
                    .analyticsSource = analyticsSource});
}

void FundLedgerService::recordDividendReinvest(const std::string& walletId, const std::string& fundCode,
                                               double addedShares, std::int64_t exDividendDate, std::int64_t navDate,
                                               std::int64_t confirmationDate, std::optional<std::int64_t> recordDate,
                                               std::optional<double> dividendAmount, std::optional<double> reinvestNav,
                                               std::optional<std::string> memo, bool confirmDuplicate,
                                               std::optional<std::string> replacementTransactionId,
                                               const std::string& analyticsSource)
{
    recordDividend({.walletId = walletId,
                    .fundCode = fundCode,
                    .typeRaw = std::string(kDividendReinvest),
                    .addedShares = addedShares,
                    .exDividendDate = exDividendDate,
                    .recordDate = recordDate,
                    .navDate = navDate,
                    .confirmationDate = confirmationDate,
                    .dividendAmount = dividendAmount,
                    .reinvestNav = reinvestNav,
                    .memo = std::move(memo),
                    .confirmDuplicate = confirmDuplicate,
                    .replacementTransactionId = std::move(replacementTransactionId),
                    .analyticsSource = analyticsSource});
}

void FundLedgerService::recordDividend(const DividendEntry& entry)
{
    const bool cash = entry.typeRaw == kCashDividend;
    if (hooks_.fundTypeGuard)
        if (auto refusal = hooks_.fundTypeGuard(entry.fundCode))
            throw *refusal;

    const std::int64_t today = todayEpochDay();
    const std::string wallet = FundLedgerRules::lowerId(entry.walletId);
    std::optional<models::FundTransaction> replaced;
    if (!entry.replacementTransactionId) {
        if (auto refusal = ledger::FundDividendEntryPolicy::check(today, entry.exDividendDate))
            throw FundLedgerError::from(*refusal);
    } else {
        const std::string replacedId = FundLedgerRules::lowerId(*entry.replacementTransactionId);
        replaced = adapter_.transaction(replacedId);
        if (!replaced || replaced->deletedAt)
            throw invalidInput("待重录的分红记录不存在：" + replacedId);
        if (FundLedgerRules::lowerId(replaced->walletId) != wallet || replaced->fundCode != entry.fundCode)
            throw invalidInput("待重录分红与当前基金不匹配");
        if (!isDividendType(replaced->typeRaw))
            throw invalidInput("仅现金分红 / 红利再投记录可重录");
    }

    const std::array<std::pair<std::optional<std::int64_t>, const char*>, 5> days{{
        {entry.exDividendDate, "除息日晚于今天"},
        {entry.recordDate, "权益登记日晚于今天"},
        {entry.navDate, "再投定价日晚于今天"},
        {entry.confirmationDate, "份额确认日晚于今天"},
        {entry.paymentDate, "到账日晚于今天"},
    }};
    for (const auto& [day, message] : days)
        if (day && *day > today)
            throw invalidInput(message);

    const auto cycle = resolveDividendCycle(wallet, entry.fundCode, entry.exDividendDate);
    if (replaced && FundLedgerRules::lowerId(replaced->positionCycleId) != cycle.id)
        throw invalidInput("重录后的除息日必须属于原持仓周期");

    std::vector<models::FundTransaction> facts;
    for (auto& row : adapter_.transactionsOfCycle(cycle.id))
        if (!row.deletedAt && (!replaced || row.id != replaced->id))
            facts.push_back(std::move(row));
    const auto same = std::ranges::find_if(facts, [&](const models::FundTransaction& t) {
        return t.typeRaw == entry.typeRaw && t.exDividendDate && *t.exDividendDate == entry.exDividendDate;
    });
    if (same != facts.end()) {
        const double existing = (cash ? same->cashDividendAmount : same->addedShares).value_or(0.0);
        const double given = (cash ? entry.cashDividendAmount : entry.addedShares).value_or(0.0);
        if (existing == given || !entry.confirmDuplicate)
            throw invalidInput("该除息日同类型分红已录入，如需重复请二次确认");
    }

    const std::int64_t now = nowMs();
    models::FundTransaction row{.id = lkx::common::randomUuidV4(),
                                .operationId = lkx::common::randomUuidV4(),
                                .walletId = wallet,
                                .fundCode = entry.fundCode,
                                .fundId = cycle.fundId,
                                .positionCycleId = cycle.id,
                                .typeRaw = cash ? std::string(kCashDividend) : std::string(kDividendReinvest),
                                .navSourceRaw = "NONE",
                                .sharesSourceRaw = cash ? "NONE" : "USER_CONFIRMED",
                                .feeSourceRaw = "NONE",
                                .netProceedsSourceRaw = "NONE",
                                .recordDate = entry.recordDate,
                                .exDividendDate = entry.exDividendDate,
                                .memo = trimmedMemo(entry.memo),
                                .createdAt = now,
                                .updatedAt = now};
    if (cash) {
        row.cashDividendAmount = entry.cashDividendAmount;
        row.paymentDate = entry.paymentDate;
        row.perShareAmount = entry.perShareAmount;
    } else {
        row.navDate = entry.navDate;
        row.confirmationDate = entry.confirmationDate;
        row.addedShares = entry.addedShares;
        row.dividendAmount = entry.dividendAmount;
        row.reinvestNav = entry.reinvestNav;
    }
    if (auto problem = ledger::LedgerValidator::validateTransaction(StoredLedgerConversion::coreTransaction(row)))
        throw FundLedgerError::from(*problem);

    const auto holding = replayedHolding(cycle, replaced ? std::optional(replaced->id) : std::nullopt, row, now);

    LedgerChange change;
    if (replaced) {
        auto tombstone = *replaced;
        tombstone.deletedAt = now;
        tombstone.updatedAt = now;
        tombstone.syncDirty = true;
        change.transactions.push_back(std::move(tombstone));
    }
    change.transactions.push_back(row);
    HoldingRowChanges holdings;
    if (holding)
        holdings.upserts.push_back(*holding);
    commit(change, holdings);

    if (replaced)
        recordAnalytics("fund_dividend", {{"recordType", "delete"}, {"source", "manual"}});
    recordAnalytics("fund_dividend",
                    {{"recordType", cash ? "cash_dividend" : "dividend_reinvest"}, {"source", entry.analyticsSource}});

    std::int64_t firstDay = entry.exDividendDate;
    for (const auto& day : {entry.recordDate, entry.navDate, entry.confirmationDate})
        if (day)
            firstDay = std::min(firstDay, *day);
    if (replaced)
        firstDay = std::min(firstDay, FundLedgerRules::transactionEarliestDay(*replaced));
    if (hooks_.rebuildEnqueuer)
        hooks_.rebuildEnqueuer(wallet, entry.fundCode, firstDay, today);
}

void FundLedgerService::deleteDividendFact(const std::string& transactionId)
{
    const std::string id = FundLedgerRules::lowerId(transactionId);
    auto row = adapter_.transaction(id);
    if (!row || row->deletedAt)
        throw invalidInput("分红记录不存在：" + id);
    if (!isDividendType(row->typeRaw))
        throw invalidInput("仅现金分红 / 红利再投记录可删除");

    const std::int64_t now = nowMs();
    // The holding follows the ledger as on recording: a reinvested dividend's shares leave with it,
    // and a deletion that would oversell a later sale is refused.
    std::optional<models::Fund> holding;
    if (auto cycle = adapter_.cycle(FundLedgerRules::lowerId(row->positionCycleId)); cycle && !cycle->deletedAt)
        holding = replayedHolding(*cycle, row->id, std::nullopt, now);
    row->deletedAt = now;
    row->updatedAt = now;
    row->syncDirty = true;
    HoldingRowChanges holdings;
    if (holding)
        holdings.upserts.push_back(*holding);
    commit({.transactions = {*row}}, holdings);

    recordAnalytics("fund_dividend", {{"recordType", "delete"}, {"source", "manual"}});
    if (hooks_.rebuildEnqueuer)
        hooks_.rebuildEnqueuer(FundLedgerRules::lowerId(row->walletId), row->fundCode,
                               FundLedgerRules::transactionEarliestDay(*row), todayEpochDay());
}

std::optional<models::Fund> FundLedgerService::replayedHolding(const models::FundPositionCycle& cycle,
                                                               const std::optional<std::string>& without,
                                                               const std::optional<models::FundTransaction>& added,
                                                               std::int64_t now)
{
    std::vector<ledger::FundTransaction> facts;
    for (const auto& t : adapter_.transactionsOfCycle(cycle.id))
        if (!t.deletedAt && (!without || t.id != *without))
            facts.push_back(StoredLedgerConversion::coreTransaction(t));
    if (added)
        facts.push_back(StoredLedgerConversion::coreTransaction(*added));
    ledger::CycleProjection projection;
    try {
        projection = ledger::LedgerReplayEngine::replay(StoredLedgerConversion::coreCycle(cycle), facts);
    } catch (const ledger::LedgerError& e) {
        throw FundLedgerError::from(e);
    }
    if (!cycle.fundId)
        return std::nullopt;
    auto fund = fetchFund(*cycle.fundId);
    if (!fund)
        return std::nullopt;
    if (!figureMoved(fund->shares, projection.currentShares) &&
        !figureMoved(fund->costPrice, projection.averageCostPrice))
        return std::nullopt;
    fund->shares = projection.currentShares;
    fund->costPrice = projection.averageCostPrice;
    fund->updatedAt = now;
    return fund;
}

models::FundPositionCycle FundLedgerService::resolveDividendCycle(const std::string& walletId,
                                                                  const std::string& fundCode,
                                                                  std::int64_t exDividendDate)
{
    std::vector<models::FundPositionCycle> candidates;
    for (auto& c : adapter_.cyclesOfFund(FundLedgerRules::lowerId(walletId), fundCode))
        if (!c.deletedAt)
            candidates.push_back(std::move(c));

    // An open holding takes every dividend of the fund, whatever period it went ex in.
    if (auto open = std::ranges::find_if(candidates, [](const auto& c) { return !c.closedAt; });
        open != candidates.end()) {
        if (open->historyCompletenessRaw == "PARTIAL")
            throw invalidInput("该持仓历史不完整（PARTIAL），无法补录分红，请先校准");
        return *open;
    }

    const models::FundPositionCycle* best = nullptr;
    std::int64_t bestDay = 0;
    for (const auto& c : candidates) {
        if (c.closeReasonRaw != "CLEARED" || c.historyCompletenessRaw == "PARTIAL")
            continue;
        const auto facts = adapter_.transactionsOfCycle(c.id);
        const std::int64_t cleared = FundLedgerRules::clearingEpochDay(c, facts);
        if (cleared < exDividendDate)
            continue;
        // The period that ended last is the one that held the shares on the ex-dividend day.
        if (!best || cleared > bestDay || (cleared == bestDay && c.closedAt.value_or(0) > best->closedAt.value_or(0))) {
            best = &c;
            bestDay = cleared;
        }
    }
    if (best)
        return *best;
    const bool needsCalibration = std::ranges::any_of(candidates, [](const auto& c) {
        return c.closedAt && (c.closeReasonRaw == "CALIBRATED" || c.closeReasonRaw == "MANUAL" ||
                              c.historyCompletenessRaw == "PARTIAL");
    });
    if (needsCalibration)
        throw invalidInput("该周期为校准 / 手动关闭或历史不完整，无法直接补录分红（请走校准）");
    throw invalidInput("未找到可录入分红的持仓周期");
}

std::optional<double> FundLedgerService::dividendEligibleShares(const std::string& walletId,
                                                                const std::string& fundCode,
                                                                std::int64_t exDividendDate,
                                                                std::optional<std::int64_t> recordDate)
{
    if (!recordDate)
        return std::nullopt;
    std::optional<models::FundPositionCycle> cycle;
    try {
        cycle = resolveDividendCycle(walletId, fundCode, exDividendDate);
    } catch (const FundLedgerError&) {
        return std::nullopt;
    }
    std::vector<ledger::FundTransaction> facts;
    for (const auto& t : adapter_.transactionsOfCycle(cycle->id))
        if (!t.deletedAt)
            facts.push_back(StoredLedgerConversion::coreTransaction(t));
    return ledger::DividendEligibleShares::qualifiedShares(StoredLedgerConversion::coreCycle(*cycle), facts,
                                                           *recordDate);
}

} // namespace larkspur::services
