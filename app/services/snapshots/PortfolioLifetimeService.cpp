#include "app/services/snapshots/PortfolioLifetimeService.h"

#include "app/domain/DailyPerformanceDomain.h"
#include "app/models/StoredLedgerConversion.h"
#include "app/services/ledger/FundLedgerRules.h"
#include "core/common/Record.h"
#include "core/ledger/stock/LegacyListedFundAdapter.h"
#include "core/ledger/stock/StockPositionMetrics.h"
#include "core/performance/FundLifetimeReturnCalculator.h"
#include "marketdata/infrastructure/OperationCancelled.h"
#include "marketdata/model/FundType.h"

#include <algorithm>
#include <limits>
#include <set>
#include <utility>

namespace larkspur::services {

using lkx::performance::FundLifetimeReturnCalculator;
using lkx::performance::LifetimePositionContribution;
using lkx::performance::PortfolioLifetimeReturnCalculator;
using models::StoredLedgerConversion;

namespace {

constexpr std::string_view kUnprovableHistory = "历史不完整或前复权行情不可用";
constexpr std::string_view kUnprovableCost = "成本或活动净值不可证明";
constexpr std::string_view kMixedVenues = "场内场外周期混合";

std::string upper(std::string_view id)
{
    return FundLedgerRules::upperId(id);
}

std::string lower(std::string_view id)
{
    return FundLedgerRules::lowerId(id);
}

// Parts sorted as text and joined with "|", so the order rows come in does not matter.
std::string signatureOf(std::vector<std::string> parts)
{
    std::sort(parts.begin(), parts.end());
    std::string joined;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            joined += '|';
        joined += parts[i];
    }
    return joined;
}

// Rows grouped by a key, groups and rows in the order the store gave them.
template <class Row> struct Grouping {
    std::vector<std::string> keys{};
    std::map<std::string, std::vector<const Row*>> rows{};

    void add(const std::string& key, const Row& row)
    {
        auto [it, added] = rows.try_emplace(key);
        if (added)
            keys.push_back(key);
        it->second.push_back(&row);
    }
};

template <class Cycle> std::optional<std::int64_t> latestClose(const std::vector<const Cycle*>& cycles)
{
    std::optional<std::int64_t> latest;
    for (const auto* c : cycles)
        if (c->closedAt && (!latest || *c->closedAt > *latest))
            latest = c->closedAt;
    return latest;
}

template <class Cycle> bool allClosed(const std::vector<const Cycle*>& cycles)
{
    return std::ranges::all_of(cycles, [](const Cycle* c) { return c->closedAt.has_value(); });
}

// Each transaction's id and update instant and each cycle's id, revision and content: any edit,
// addition or removal in the group changes it. Nothing here bumps a cycle's revision, so an opening
// completed in place shows only in its content.
std::string fundGroupSignature(const std::vector<const models::FundPositionCycle*>& cycles,
                               const std::vector<const models::FundTransaction*>& transactions)
{
    std::vector<std::string> parts;
    for (const auto* t : transactions)
        parts.push_back(upper(t->id) + "-" + std::to_string(t->updatedAt));
    for (const auto* c : cycles)
        parts.push_back(upper(c->id) + "-" + std::to_string(c->syncRevision) + "-" +
                        std::to_string(lkx::common::recordHash(*c)));
    return signatureOf(std::move(parts));
}

// Each fact's id and update instant, and each cycle's id and content: a holding edit changes the
// cycle's baseline, and with it the spread, without touching a fact.
std::string stockGroupSignature(const std::vector<const models::StockPositionCycleDO*>& cycles,
                                const std::vector<const models::StockTransactionDO*>& facts)
{
    std::vector<std::string> parts;
    for (const auto* f : facts)
        parts.push_back(upper(f->id) + "-" + std::to_string(f->updatedAt));
    for (const auto* c : cycles)
        parts.push_back(upper(c->id) + "-" + std::to_string(lkx::common::recordHash(*c)));
    return signatureOf(std::move(parts));
}

bool isExchangeVenue(const models::FundPositionCycle* cycle)
{
    return cycle->pricingVenueRaw == "EXCHANGE";
}

std::int32_t countOf(std::int64_t n)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(n, 0, std::numeric_limits<std::int32_t>::max()));
}

// The listing of a listed-fund group: from its code, else from the quote store's listing of the
// first holding id among its cycles.
std::optional<std::string> listedSecid(const std::vector<const models::FundPositionCycle*>& cycles,
                                       const PortfolioLifetimeService::ListedFundSecids& published)
{
    if (auto secid = lkx::marketdata::model::ListedFundClassifier::listedFundSecid(cycles.front()->fundCode))
        return secid;
    const auto withHolding =
        std::ranges::find_if(cycles, [](const models::FundPositionCycle* c) { return c->fundId.has_value(); });
    if (withHolding == cycles.end())
        return std::nullopt;
    const std::string& fundId = *(*withHolding)->fundId;
    for (const auto& key : {fundId, lower(fundId)})
        if (auto it = published.find(key); it != published.end())
            return it->second;
    return std::nullopt;
}

// The realised profit of a stock group from its holding's spread map: the sum over each of the
// group's cycles, unknown when the map is absent or lacks any of them.
std::optional<double> groupSpread(const PortfolioLifetimeService::StockGroupSnapshot& group,
                                  const std::optional<CycleSpreads>& spreads)
{
    if (!spreads)
        return std::nullopt;
    std::map<std::string, double> byId;
    for (const auto& [id, value] : *spreads)
        byId.emplace(lower(id), value);
    std::set<std::string> seen;
    double sum = 0.0;
    for (const auto& cycle : group.cycles) {
        const std::string id = lower(cycle.id);
        if (!seen.insert(id).second)
            continue;
        const auto it = byId.find(id);
        if (it == byId.end())
            return std::nullopt;
        sum += it->second;
    }
    return sum;
}

LifetimeDetail fundLine(const PortfolioLifetimeService::FundGroupSnapshot& group, std::optional<double> realized,
                        double dividend, bool complete, const std::optional<double>& investedCost)
{
    std::optional<std::string> reason;
    if (!complete) {
        if (group.allExchange)
            reason = std::string(investedCost ? kUnprovableHistory : kUnprovableCost);
        else
            reason = std::string(group.isExchange ? kMixedVenues : kUnprovableCost);
    }
    return {.id = group.walletId + "|" + group.fundCode,
            .name = group.name,
            .code = group.fundCode,
            .kind = std::string(LifetimeDetail::kFundKind),
            .realized = realized,
            .dividend = dividend,
            .complete = complete,
            .reason = std::move(reason),
            .cleared = group.cleared,
            .clearedAt = group.clearedAt};
}

} // namespace

PortfolioLifetimeService::PortfolioLifetimeService(models::StoreContext& context,
                                                   std::shared_ptr<StockLedgerQueries> stockLedger)
    : adapter_(context), stockLedger_(std::move(stockLedger))
{
}

// ---- GUI thread: the store, the signatures and the caches ------------------------------------------

PortfolioLifetimeService::Job PortfolioLifetimeService::prepare(const Request& request) const
{
    Job job;
    job.holdingProfit_ = request.holdingProfit;
    job.holdingCost_ = request.holdingCost;
    job.unknownCostCount_ = countOf(request.unknownCostCount);
    job.stockLedger_ = stockLedger_;
    const std::optional<std::string> wallet = request.walletId ? std::optional(lower(*request.walletId)) : std::nullopt;

    // Fund groups: the live cycles of one account and one code, with the live transactions of
    // those cycles.
    const auto cycleRows = adapter_.cycles();
    const auto transactionRows = adapter_.transactions();
    Grouping<models::FundPositionCycle> fundGroups;
    for (const auto& c : cycleRows)
        if (!c.deletedAt && (!wallet || lower(c.walletId) == *wallet))
            fundGroups.add(upper(c.walletId) + "|" + c.fundCode, c);
    // Positions of the live transactions in store order, by cycle.
    std::map<std::string, std::vector<std::size_t>> transactionsByCycle;
    for (std::size_t i = 0; i < transactionRows.size(); ++i)
        if (!transactionRows[i].deletedAt)
            transactionsByCycle[lower(transactionRows[i].positionCycleId)].push_back(i);

    for (const auto& key : fundGroups.keys) {
        const auto& cycles = fundGroups.rows.at(key);
        std::set<std::size_t> positions;
        for (const auto* c : cycles)
            if (auto it = transactionsByCycle.find(lower(c->id)); it != transactionsByCycle.end())
                positions.insert(it->second.begin(), it->second.end());
        std::vector<const models::FundTransaction*> transactions;
        for (std::size_t i : positions)
            transactions.push_back(&transactionRows[i]);

        FundGroupSnapshot group{.walletId = lower(cycles.front()->walletId),
                                .fundCode = cycles.front()->fundCode,
                                .isExchange = std::ranges::any_of(cycles, isExchangeVenue),
                                .allExchange = std::ranges::all_of(cycles, isExchangeVenue),
                                .name = cycles.front()->fundCode,
                                .cleared = allClosed(cycles),
                                .clearedAt = latestClose(cycles)};
        for (const auto* c : cycles)
            group.cycles.push_back(StoredLedgerConversion::coreCycle(*c));
        for (const auto* t : transactions)
            group.transactions.push_back(StoredLedgerConversion::coreTransaction(*t));
        if (auto quote = request.fundDatas.find(group.fundCode); quote != request.fundDatas.end()) {
            group.nav = quote->second.unitNAV;
            if (quote->second.navDate)
                group.navEpochDay = domain::DailyPerformanceDomain::epochDay(*quote->second.navDate);
            if (quote->second.name)
                group.name = *quote->second.name;
        }

        const std::size_t index = job.funds_.size();
        if (group.allExchange) {
            const bool sold = std::ranges::any_of(transactions, [](const auto* t) { return t->typeRaw == "SELL"; });
            const auto cached = exchangeFundRealizedCache_.find(key);
            if (!sold) {
                // Nothing was ever sold: nothing realised, and no prices are needed.
                group.realizedKnown = true;
            } else if (auto signature = fundGroupSignature(cycles, transactions);
                       cached != exchangeFundRealizedCache_.end() && cached->second.signature == signature) {
                group.realizedKnown = true;
                group.realized = cached->second.value;
            } else {
                std::optional<std::int64_t> from;
                std::optional<std::int64_t> to;
                for (const auto* t : transactions)
                    if ((t->typeRaw == "BUY" || t->typeRaw == "SELL") && t->navDate) {
                        from = std::min(from.value_or(*t->navDate), *t->navDate);
                        to = std::max(to.value_or(*t->navDate), *t->navDate);
                    }
                // Without a listing or a dated trade the realised profit stays unknown, and is
                // asked again next time.
                if (auto secid = listedSecid(cycles, request.listedFundSecids); secid && from)
                    job.exchangeFetches_.push_back({.group = index,
                                                    .groupKey = key,
                                                    .signature = std::move(signature),
                                                    .secid = *secid,
                                                    .fromEpochDay = *from,
                                                    .toEpochDay = *to});
            }
        }
        job.funds_.push_back(std::move(group));
    }

    // Stock groups: the live cycles of one holding (or, without a holding, of one secid), with the
    // live facts of each.
    const auto stockCycleRows = adapter_.stockCycles();
    const auto factRows = adapter_.stockTransactions();
    Grouping<models::StockPositionCycleDO> stockGroups;
    for (const auto& c : stockCycleRows)
        if (!c.deletedAt && (!wallet || lower(c.walletId) == *wallet))
            stockGroups.add(c.stockId ? upper(*c.stockId) : "secid:" + c.secid, c);
    std::map<std::string, std::vector<const models::StockTransactionDO*>> factsByCycle;
    for (const auto& f : factRows)
        if (!f.deletedAt)
            factsByCycle[lower(f.positionCycleId)].push_back(&f);

    for (const auto& key : stockGroups.keys) {
        const auto& cycles = stockGroups.rows.at(key);
        StockGroupSnapshot group{.walletId = upper(cycles.front()->walletId),
                                 .secid = cycles.front()->secid,
                                 .historyComplete = std::ranges::all_of(
                                     cycles, [](const auto* c) { return c->historyCompletenessRaw == "COMPLETE"; }),
                                 .cleared = allClosed(cycles),
                                 .clearedAt = latestClose(cycles)};
        std::vector<const models::StockTransactionDO*> facts;
        for (const auto* c : cycles) {
            auto core = StoredLedgerConversion::coreStockCycle(*c);
            auto& coreFacts = group.factsByCycle[core.id];
            if (auto it = factsByCycle.find(lower(c->id)); it != factsByCycle.end())
                for (const auto* f : it->second) {
                    facts.push_back(f);
                    coreFacts.push_back(StoredLedgerConversion::coreStockTransaction(*f));
                }
            group.cycles.push_back(std::move(core));
        }

        const std::size_t index = job.stocks_.size();
        const bool sold = std::ranges::any_of(facts, [](const auto* f) { return f->typeRaw == "SELL"; });
        const auto holding =
            std::ranges::find_if(cycles, [](const models::StockPositionCycleDO* c) { return c->stockId.has_value(); });
        if (!sold) {
            group.realized = 0.0;
        } else if (holding != cycles.end()) {
            // A group without a holding id has no spread to ask for: its realised profit stays
            // unknown.
            const std::string holdingId = upper(*(*holding)->stockId);
            std::string signature = stockGroupSignature(cycles, facts);
            Job::StockSpreads spreads{.group = index, .holdingId = holdingId};
            if (auto cached = realizedCache_.find(holdingId);
                cached != realizedCache_.end() && cached->second.signature == signature) {
                spreads.spreads = cached->second.value;
            } else {
                spreads.fetch = true;
                if (stockLedger_)
                    spreads.query = stockLedger_->realizedSpreadQuery(lower(holdingId));
            }
            spreads.signature = std::move(signature);
            job.stockSpreads_.push_back(std::move(spreads));
        }
        job.stocks_.push_back(std::move(group));
    }
    return job;
}

PortfolioLifetimeResult PortfolioLifetimeService::finish(Outcome outcome)
{
    for (auto& answer : outcome.exchangeAnswers)
        exchangeFundRealizedCache_[answer.groupKey] = {.signature = std::move(answer.signature), .value = answer.value};
    for (auto& answer : outcome.stockAnswers)
        realizedCache_[answer.holdingId] = {.signature = std::move(answer.signature),
                                            .value = std::move(answer.spreads)};
    return std::move(outcome.result);
}

// ---- worker: prices and the core's calculators ------------------------------------------------------

PortfolioLifetimeService::Outcome PortfolioLifetimeService::Job::run(std::stop_token stop) const
{
    using lkx::marketdata::infrastructure::OperationCancelled;
    Outcome outcome;
    // The realised figures this run learns, by group, beside the snapshots rather than in a copy
    // of every cycle and fact.
    std::vector<std::optional<double>> fundRealized;
    fundRealized.reserve(funds_.size());
    for (const auto& group : funds_)
        fundRealized.push_back(group.realizedKnown ? std::optional(group.realized) : std::nullopt);
    std::vector<std::optional<double>> stockRealized;
    stockRealized.reserve(stocks_.size());
    for (const auto& group : stocks_)
        stockRealized.push_back(group.realized);

    for (const auto& fetch : exchangeFetches_) {
        if (stop.stop_requested())
            throw OperationCancelled();
        const auto& group = funds_[fetch.group];
        // Without prices the realised profit stays unknown and is asked again next time.
        const auto payload =
            stockLedger_ ? stockLedger_->exchangeFundQfqPayload(fetch.secid, fetch.fromEpochDay, fetch.toEpochDay, stop)
                         : std::nullopt;
        if (!payload)
            continue;
        const auto spreads = lkx::ledger::stock::LegacyListedFundAdapter::realizedSpreadByCycle(
            group.cycles, group.transactions, payload->pricedDays, fetch.secid, payload->normalize);
        if (!spreads)
            continue;
        double sum = 0.0;
        for (const auto& [id, value] : *spreads)
            sum += value;
        fundRealized[fetch.group] = sum;
        outcome.exchangeAnswers.push_back({.groupKey = fetch.groupKey, .signature = fetch.signature, .value = sum});
    }

    for (const auto& entry : stockSpreads_) {
        if (stop.stop_requested())
            throw OperationCancelled();
        std::optional<CycleSpreads> spreads = entry.spreads;
        if (entry.fetch) {
            // A failed fetch comes back as nothing; only a cancellation is thrown.
            if (entry.query)
                spreads = entry.query->run(stop);
            outcome.stockAnswers.push_back(
                {.holdingId = entry.holdingId, .signature = entry.signature, .spreads = spreads});
        }
        stockRealized[entry.group] = groupSpread(stocks_[entry.group], spreads);
    }

    const auto& lifetime = FundLifetimeReturnCalculator::shared();
    const auto& portfolio = PortfolioLifetimeReturnCalculator::shared();
    std::vector<LifetimePositionContribution> contributions;
    std::vector<LifetimeDetail> details;
    for (std::size_t i = 0; i < funds_.size(); ++i) {
        const auto& group = funds_[i];
        if (group.isExchange) {
            const double dividend = lifetime.dividendFacts(group.transactions).cumulativeCashDividend;
            const auto invested = lifetime.cumulativeInvestedCost(group.cycles, group.transactions);
            const auto& realized = fundRealized[i];
            const auto contribution = portfolio.exchangeContribution(realized, dividend, invested);
            contributions.push_back(contribution);
            details.push_back(fundLine(group, realized, dividend, contribution.complete, contribution.investedCost));
        } else {
            const auto summary = lifetime.forNavFund(group.walletId, group.fundCode, group.cycles, group.transactions,
                                                     group.nav, group.navEpochDay);
            const auto contribution = portfolio.fromFund(summary);
            contributions.push_back(contribution);
            details.push_back(fundLine(group, summary.realizedSellProfit, summary.cumulativeCashDividend,
                                       summary.lifetimeComplete, contribution.investedCost));
        }
    }
    for (std::size_t i = 0; i < stocks_.size(); ++i) {
        const auto& group = stocks_[i];
        const auto& realized = stockRealized[i];
        std::optional<double> invested = 0.0;
        for (const auto& cycle : group.cycles) {
            const auto facts = group.factsByCycle.find(cycle.id);
            const auto cash = lkx::ledger::stock::StockPositionMetrics::cashInvestedCost(
                cycle, facts == group.factsByCycle.end() ? std::span<const lkx::ledger::stock::StockTransaction>{}
                                                         : std::span(facts->second));
            if (!cash) {
                invested.reset();
                break;
            }
            *invested += *cash;
        }
        const bool complete = realized.has_value() && group.historyComplete;
        contributions.push_back(portfolio.contribution(realized, 0.0, invested, complete));
        details.push_back({.id = group.walletId + "|" + group.secid,
                           .name = group.secid,
                           .code = group.secid,
                           .kind = std::string(LifetimeDetail::kStockKind),
                           .realized = realized,
                           .dividend = 0.0,
                           .complete = complete,
                           .reason = complete ? std::nullopt : std::optional(std::string(kUnprovableHistory)),
                           .cleared = group.cleared,
                           .clearedAt = group.clearedAt});
    }
    const auto summary = portfolio.summarize(holdingProfit_, holdingCost_, unknownCostCount_, contributions);
    outcome.result = PortfolioLifetimeResult::from(summary, std::move(details));
    return outcome;
}

} // namespace larkspur::services
