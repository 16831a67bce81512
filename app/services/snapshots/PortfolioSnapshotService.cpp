#include "app/services/snapshots/PortfolioSnapshotService.h"

#include "app/domain/DailyPerformanceDomain.h"
#include "app/models/SnapshotRows.h"
#include "app/models/StoreContext.h"
#include "app/services/snapshots/SnapshotDayInputs.h"
#include "core/common/Text.h"
#include "core/common/Uuid.h"
#include "core/holdings/PortfolioSnapshotCalculator.h"
#include "core/ledger/LedgerEnums.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace larkspur::services {

namespace {

using lkx::holdings::PortfolioDayReplayAggregator;
using models::PortfolioSnapshot;
using CycleReplayInput = PortfolioDayReplayAggregator::CycleReplayInput;

constexpr std::int64_t kCalculatorVersion = lkx::ledger::LedgerVersion::calculatorVersion;

bool belongsTo(const std::optional<std::string>& walletId, const std::string& accountId)
{
    return walletId && lkx::common::asciiLower(*walletId) == accountId;
}

// The security's price of the day: the latest trade, else the previous close. Not a number counts
// as no price.
std::optional<double> positivePrice(const domain::ZuzuroVaroDar::StockQuote& quote)
{
    const auto price = quote.latest ? quote.latest : quote.previousClose;
    return price && *price > 0 ? price : std::nullopt;
}

// The figures an all-accounts row takes from the account rows of its day.
struct AllDayFigures {
    lkx::holdings::PortfolioSnapshotAggregate aggregate{};
    bool todayProfitKnown = true;
    std::vector<std::string> qualityFlags{};
    double realizedProfit = 0.0;
    double cashDividend = 0.0;
    double lifetimeProfit = 0.0;
    double lifetimeProfitRate = 0.0;
    bool lifetimeComplete = true;
    std::string source{};
};

// `latest`: each account's latest row on or before `day`.
AllDayFigures figuresOf(const std::vector<const PortfolioSnapshot*>& latest, std::int64_t day,
                        std::string_view fallbackSource)
{
    AllDayFigures f;
    std::vector<lkx::holdings::PortfolioSnapshotValue> values;
    double costSum = 0.0;
    bool recalculated = false;
    bool backfilled = false;
    for (const auto* row : latest) {
        const bool sameDay = row->tradeDate == day;
        values.push_back({.totalAssets = row->totalAssets,
                          .totalCost = row->totalCost,
                          .totalProfit = row->totalProfit,
                          .latestProfit = row->todayProfit,
                          .includeLatestProfit = sameDay,
                          .unknownCostCount = static_cast<std::int32_t>(row->costUnknownCount)});
        if (sameDay && !row->todayProfitKnown)
            f.todayProfitKnown = false;
        for (const auto& flag : row->qualityFlags)
            if (std::ranges::find(f.qualityFlags, flag) == f.qualityFlags.end())
                f.qualityFlags.push_back(flag);
        f.realizedProfit += row->realizedProfit;
        f.cashDividend += row->cashDividend;
        f.lifetimeProfit += row->lifetimeProfit;
        costSum += row->totalCost;
        f.lifetimeComplete = f.lifetimeComplete && row->lifetimeComplete;
        recalculated = recalculated || row->source == PortfolioSnapshotService::kSourceRecalculatedFromEvents;
        backfilled = backfilled || row->source == PortfolioSnapshotService::kSourceHistoricalBackfill;
    }
    f.aggregate = lkx::holdings::PortfolioSnapshotCalculator::shared().aggregate(values);
    f.lifetimeProfitRate = costSum > 0 ? f.lifetimeProfit / costSum * 100.0 : 0.0;
    f.source = recalculated ? PortfolioSnapshotService::kSourceRecalculatedFromEvents
               : backfilled ? PortfolioSnapshotService::kSourceHistoricalBackfill
                            : fallbackSource;
    return f;
}

void applyFigures(PortfolioSnapshot& row, const AllDayFigures& f, std::int64_t calculatorVersion)
{
    row.scopeName = std::string(PortfolioSnapshot::kAllScopeName);
    row.totalAssets = f.aggregate.totalAssets;
    row.totalCost = f.aggregate.totalCost;
    row.totalProfit = f.aggregate.totalProfit;
    row.totalProfitRate = f.aggregate.totalProfitRate;
    row.todayProfit = f.aggregate.latestProfit;
    row.costUnknownCount = f.aggregate.unknownCostCount;
    row.source = f.source;
    row.calculatorVersion = calculatorVersion;
    row.todayProfitKnown = f.todayProfitKnown;
    row.realizedProfit = f.realizedProfit;
    row.cashDividend = f.cashDividend;
    row.lifetimeProfit = f.lifetimeProfit;
    row.lifetimeProfitRate = f.lifetimeProfitRate;
    row.lifetimeComplete = f.lifetimeComplete;
    row.qualityFlags = f.qualityFlags;
}

} // namespace

struct PortfolioSnapshotService::RecordInputs {
    const FundQuotes& fundDataMap;
    const StockQuotes& stockDataMap;
    const ListedFundSecids& listedFundSecids;
    const SnapshotDayInputs::StockLedger& stockLedger;
    const Environment& environment;

    void log(const std::string& name, const std::string& text) const
    {
        if (environment.info)
            environment.info("📸 [" + name + "] " + text);
    }
};

PortfolioSnapshotService::PortfolioSnapshotService(models::StoreContext& context, std::function<std::int64_t()> nowMs)
    : context_(context), nowMs_(std::move(nowMs))
{
}

template <class Batch> auto PortfolioSnapshotService::inTransaction(Batch&& batch)
{
    try {
        return batch();
    } catch (...) {
        context_.rollback();
        throw;
    }
}

PortfolioSnapshotService::RecordResult
PortfolioSnapshotService::recordToday(models::StoreContext& context, const std::vector<models::Wallet>& wallets,
                                      const std::vector<models::Fund>& funds, const std::vector<models::Stock>& stocks,
                                      const FundQuotes& fundDataMap, const StockQuotes& stockDataMap,
                                      const ListedFundSecids& listedFundSecids,
                                      const std::set<std::string>& frozenWalletIds, const Environment& environment)
{
    PortfolioSnapshotService service(context, environment.clock.nowMs);
    const std::int64_t today = domain::DailyPerformanceDomain::epochDay(environment.clock.nowMs());
    const auto stockLedger = SnapshotDayInputs::StockLedger::load(context);
    const RecordInputs inputs{fundDataMap, stockDataMap, listedFundSecids, stockLedger, environment};

    RecordResult result;
    for (const auto& wallet : wallets) {
        const std::string accountId = lkx::common::asciiLower(wallet.id);
        if (frozenWalletIds.contains(accountId)) {
            inputs.log(wallet.name, "存在未确认交易冻结区间，跳过权威快照");
            continue;
        }
        std::vector<const models::Fund*> accountFunds;
        for (const auto& fund : funds)
            if (belongsTo(fund.walletId, accountId))
                accountFunds.push_back(&fund);
        std::vector<const models::Stock*> accountStocks;
        for (const auto& stock : stocks)
            if (belongsTo(stock.walletId, accountId))
                accountStocks.push_back(&stock);
        result.merge(service.recordScope(wallet, today, accountFunds, accountStocks, inputs));
    }
    service.reconcileAllFromAccountRows(kSourceLocalSnapshot, kCalculatorVersion);
    return result;
}

PortfolioSnapshotService::RecordResult
PortfolioSnapshotService::recordScope(const models::Wallet& wallet, std::int64_t today,
                                      const std::vector<const models::Fund*>& funds,
                                      const std::vector<const models::Stock*>& stocks, const RecordInputs& inputs)
{
    using domain::DailyPerformanceDomain::epochDay;
    const std::string& name = wallet.name;
    const std::size_t holdingCount = funds.size() + stocks.size();
    if (holdingCount == 0) {
        inputs.log(name, "无持仓，跳过");
        return {};
    }

    std::vector<CycleReplayInput> cycles;
    for (const auto* fund : funds) {
        if (const auto listed = inputs.listedFundSecids.find(fund->id); listed != inputs.listedFundSecids.end()) {
            // Priced on the exchange only, never at its NAV, even without a quote.
            const auto quote = inputs.stockDataMap.find(listed->second);
            if (quote == inputs.stockDataMap.end() || !quote->second.quoteTime)
                continue;
            if (const auto price = positivePrice(quote->second))
                cycles.push_back(SnapshotDayInputs::listedFundCycleInput(*fund, quote->second, *price,
                                                                         epochDay(*quote->second.quoteTime)));
            continue;
        }
        const auto quote = inputs.fundDataMap.find(fund->code);
        if (quote == inputs.fundDataMap.end() || !quote->second.navDate || !quote->second.unitNAV ||
            !(*quote->second.unitNAV > 0))
            continue;
        cycles.push_back(SnapshotDayInputs::fundCycleInput(*fund, quote->second, *quote->second.unitNAV,
                                                           epochDay(*quote->second.navDate)));
    }
    for (const auto* stock : stocks) {
        const auto quote = inputs.stockDataMap.find(stock->secid);
        if (quote == inputs.stockDataMap.end() || !quote->second.quoteTime)
            continue;
        const auto price = positivePrice(quote->second);
        if (!price)
            continue;
        if (auto input = SnapshotDayInputs::stockCycleInput(*stock, quote->second, *price,
                                                            epochDay(*quote->second.quoteTime), inputs.stockLedger))
            cycles.push_back(std::move(*input));
    }
    if (cycles.size() != holdingCount) {
        inputs.log(name, "持仓数据不全（" + std::to_string(cycles.size()) + "/" + std::to_string(holdingCount) +
                             "），暂不确认快照");
        return {};
    }

    std::int64_t quoteDay = 0;
    for (const auto& cycle : cycles)
        if (!cycle.projections.empty())
            quoteDay = std::max(quoteDay, cycle.projections.front().epochDay);
    if (quoteDay > today) {
        inputs.log(name, "行情日期晚于本地日期，暂不确认快照");
        return {};
    }
    if (!inputs.environment.clock.isTradingDay(quoteDay)) {
        inputs.log(name, "行情所属日非交易日，跳过");
        return {};
    }
    const auto value = PortfolioDayReplayAggregator::shared().valueForDay(
        {.cycles = std::move(cycles), .cashAssets = wallet.availableBalance, .candidateEpochDays = {}}, quoteDay);
    if (!value)
        return {};

    const std::string key = PortfolioSnapshot::makeUniqueKey(PortfolioSnapshot::kScopeAccount, wallet.id, quoteDay);
    const auto stored = fetchByUniqueKey(key);
    const std::int64_t now = nowMs_();
    PortfolioSnapshot row{.id = lkx::common::randomUuidV4(),
                          .scopeType = std::string(PortfolioSnapshot::kScopeAccount),
                          .scopeID = wallet.id,
                          .scopeName = name,
                          .tradeDate = quoteDay,
                          .uniqueKey = key,
                          .totalAssets = value->totalAssets,
                          .totalCost = value->totalCost,
                          .totalProfit = value->totalProfit,
                          .totalProfitRate = value->totalProfitRate,
                          .todayProfit = value->todayProfit.value_or(0.0),
                          .costUnknownCount = value->costUnknownCount,
                          .source = std::string(kSourceLocalSnapshot),
                          .revision = stored ? stored->revision + 1 : 1,
                          .createdAt = stored ? stored->createdAt : now,
                          .updatedAt = stored && !dataChanged(*stored, *value) ? stored->updatedAt : now,
                          .calculatorVersion = kCalculatorVersion,
                          .basisFingerprint = std::nullopt,
                          .qualityFlags = value->qualityFlags,
                          .updatedNavCycleCount = value->updatedNavCycleCount,
                          .valuedCycleCount = value->valuedCycleCount,
                          .todayProfitKnown = value->todayProfitKnown,
                          .realizedProfit = value->realizedProfit,
                          .cashDividend = value->cashDividend,
                          .lifetimeProfit = value->lifetimeProfit,
                          .lifetimeProfitRate = value->lifetimeProfitRate,
                          .lifetimeComplete = value->lifetimeComplete};
    upsertAccountAndReaggregateAll({std::move(row)}, kSourceLocalSnapshot, kCalculatorVersion);
    inputs.log(name, "快照已写入（" + PortfolioSnapshot::dayString(quoteDay) + "）");

    RecordResult result;
    if (!stored && quoteDay < today)
        result.backfilledDays.insert(quoteDay);
    return result;
}

std::vector<PortfolioSnapshot> PortfolioSnapshotService::fetchAll(std::string_view scopeType,
                                                                  const std::optional<std::string>& scopeID)
{
    return models::SnapshotRows(context_).fetchAll(scopeType, scopeID);
}

std::optional<PortfolioSnapshot> PortfolioSnapshotService::fetchByUniqueKey(const std::string& key)
{
    return models::SnapshotRows(context_).fetchByUniqueKey(key);
}

bool PortfolioSnapshotService::dataChanged(const PortfolioSnapshot& row,
                                           const PortfolioDayReplayAggregator::AccountDayValue& day)
{
    return row.totalAssets != day.totalAssets || row.totalCost != day.totalCost || row.totalProfit != day.totalProfit ||
           row.totalProfitRate != day.totalProfitRate || row.todayProfit != day.todayProfit.value_or(0.0) ||
           row.costUnknownCount != day.costUnknownCount || row.realizedProfit != day.realizedProfit ||
           row.cashDividend != day.cashDividend || row.lifetimeProfit != day.lifetimeProfit ||
           row.lifetimeComplete != day.lifetimeComplete;
}

PortfolioSnapshotService::BatchWriteOutcome
PortfolioSnapshotService::upsertAccountAndReaggregateAll(std::vector<PortfolioSnapshot> accountRows,
                                                         std::string_view source, std::int64_t calculatorVersion)
{
    return inTransaction([&] {
        BatchWriteOutcome outcome;
        std::set<std::int64_t> days;
        for (auto& row : accountRows) {
            days.insert(row.tradeDate);
            if (const auto stored = fetchByUniqueKey(row.uniqueKey)) {
                // Every value of the new row; the stored row keeps who it is.
                row.id = stored->id;
                row.scopeType = stored->scopeType;
                row.scopeID = stored->scopeID;
                context_.update(row);
                outcome.replacedAccountKeys.push_back(row.uniqueKey);
            } else {
                context_.insert(row);
                outcome.insertedAccountKeys.push_back(row.uniqueKey);
            }
        }
        outcome.recomputedAllKeys = stageAllReaggregation(days, source, calculatorVersion);
        context_.save();
        return outcome;
    });
}

std::int64_t PortfolioSnapshotService::reconcileAllFromAccountRows(std::string_view source,
                                                                   std::int64_t calculatorVersion)
{
    return inTransaction([&]() -> std::int64_t {
        std::set<std::int64_t> days;
        for (const auto& row : models::SnapshotRows(context_).fetchScopeType(PortfolioSnapshot::kScopeAccount))
            days.insert(row.tradeDate);
        if (days.empty())
            return 0;
        const auto written = stageAllReaggregation(days, source, calculatorVersion);
        context_.save();
        return static_cast<std::int64_t>(written.size());
    });
}

std::vector<std::string> PortfolioSnapshotService::stageAllReaggregation(const std::set<std::int64_t>& days,
                                                                         std::string_view source,
                                                                         std::int64_t calculatorVersion)
{
    if (days.empty())
        return {};
    models::SnapshotRows rows(context_);
    const auto accountRows = rows.fetchScopeType(PortfolioSnapshot::kScopeAccount);
    // Each account's rows, oldest first (rows of one day in stored order), walked once by a
    // forward-only cursor over the ascending days.
    struct AccountRows {
        std::vector<const PortfolioSnapshot*> rows;
        std::size_t cursor = 0;
    };
    std::map<std::string, AccountRows> byAccount;
    std::set<std::int64_t> accountDays;
    for (const auto& row : accountRows) {
        if (!row.scopeID)
            continue;
        byAccount[*row.scopeID].rows.push_back(&row);
        accountDays.insert(row.tradeDate);
    }
    std::map<std::string, PortfolioSnapshot> allByKey;
    for (auto& row : rows.fetchScopeType(PortfolioSnapshot::kScopeAll)) {
        std::string key = row.uniqueKey;
        allByKey.try_emplace(std::move(key), std::move(row));
    }

    std::vector<std::string> written;
    for (const std::int64_t day : days) {
        const std::string key = PortfolioSnapshot::makeUniqueKey(PortfolioSnapshot::kScopeAll, std::nullopt, day);
        const auto stored = allByKey.find(key);
        if (!accountDays.contains(day)) {
            if (stored != allByKey.end())
                context_.remove(stored->second);
            continue;
        }
        std::vector<const PortfolioSnapshot*> latest;
        for (auto& entry : byAccount) {
            AccountRows& account = entry.second;
            while (account.cursor < account.rows.size() && account.rows[account.cursor]->tradeDate <= day)
                ++account.cursor;
            if (account.cursor > 0)
                latest.push_back(account.rows[account.cursor - 1]);
        }
        const auto figures = figuresOf(latest, day, source);
        const std::int64_t now = nowMs_();
        if (stored != allByKey.end()) {
            PortfolioSnapshot& row = stored->second;
            applyFigures(row, figures, calculatorVersion);
            row.revision += 1;
            row.updatedAt = now;
            context_.update(row);
        } else {
            PortfolioSnapshot row{.id = lkx::common::randomUuidV4(),
                                  .scopeType = std::string(PortfolioSnapshot::kScopeAll),
                                  .scopeID = std::nullopt,
                                  .tradeDate = day,
                                  .uniqueKey = key,
                                  .revision = 1,
                                  .createdAt = now,
                                  .updatedAt = now};
            applyFigures(row, figures, calculatorVersion);
            context_.insert(row);
        }
        written.push_back(key);
    }
    return written;
}

} // namespace larkspur::services
