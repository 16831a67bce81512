#include "app/domain/DailyPerformanceDomain.h"
#include "app/domain/FundQuoteRequestPolicy.h"
#include "app/models/FundTransactionDraft.h"
#include "app/models/StoreContext.h"
#include "app/models/WatchedFund.h"
#include "app/services/AppLog.h"
#include "app/services/Preferences.h"
#include "app/services/QuoteStore.h"
#include "app/services/WorkerTask.h"
#include "app/services/ledger/LedgerStoreAdapter.h"
#include "marketdata/infrastructure/OperationCancelled.h"
#include "marketdata/infrastructure/WorkerPool.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <set>

namespace larkspur {

// What one refresh fetches, decided on the GUI thread from its inputs and the store's caches.
struct QuoteStoreFetchPlan {
    bool missingOnly = false;
    bool force = false;
    bool allowEstimate = false;
    std::int64_t nowMs = 0;
    std::int64_t epochDay = 0;
    RefreshInputs inputs{};
    ListedFundSecids listedSecids{};
    // Every held over-the-counter code (the batch always covers all of them).
    std::vector<std::string> otcCodes{};
    // Of those, the codes without a quote (missing-quotes refresh only).
    std::vector<std::string> missingOtc{};
    std::vector<std::string> perCodeCodes{};
    std::vector<std::string> secids{};
    double stockMaxAge = 30;
    std::map<std::string, std::int32_t> knownNavLags{};
    std::vector<std::string> navLagCodes{};
    std::vector<std::string> profileCodes{};
    std::vector<std::string> probeSecids{};
};

struct QuoteStoreFetchResult {
    std::optional<lkx::marketdata::bridge::FundValuationBatchPayload> batch{};
    FundQuoteMap batchQuotes{};
    FundQuoteMap perCodeQuotes{};
    StockQuoteMap stockQuotes{};
    std::map<std::string, std::int32_t> resolvedNavLags{};
    // Absent when the profile fetch failed.
    std::optional<std::vector<lkx::marketdata::bridge::FundAssetProfileOutcomePayload>> profileOutcomes{};
    std::map<std::string, lkx::marketdata::model::FundTypeReference> probedTypes{};
    std::vector<std::string> probedWithoutType{};
};

namespace {

using lkx::marketdata::infrastructure::OperationCancelled;
using services::RequestScheduler;

template <class R> std::vector<R> fetchAllRows(models::StoreContext& context)
{
    try {
        return context.fetch<R>();
    } catch (...) {
        return {};
    }
}

std::map<std::string, std::int32_t> fetchNavLags(domain::QuoteStoreMarketDataClient& client,
                                                 const RequestScheduler::Sleeper& pause,
                                                 const std::vector<std::string>& codes, std::stop_token stop)
{
    using Lag = std::optional<std::pair<std::string, std::int32_t>>;
    std::vector<RequestScheduler::Operation<Lag>> operations;
    for (const auto& code : codes)
        operations.push_back([&client, code](std::stop_token token) -> Lag {
            try {
                return std::pair{code, client.navLagTradingDays(code, token)};
            } catch (...) {
                return std::nullopt;
            }
        });
    std::map<std::string, std::int32_t> lags;
    for (auto& lag : RequestScheduler::chokeGroup(operations, RequestScheduler::kQuoteServiceSlice,
                                                  RequestScheduler::kQuoteServiceBatchDelaySeconds, stop, pause))
        if (lag)
            lags.insert(std::move(*lag));
    return lags;
}

void probeTypes(domain::QuoteStoreMarketDataClient& client, const std::vector<std::string>& secids,
                std::stop_token stop, QuoteStoreFetchResult& result)
{
    for (const auto& secid : secids) {
        if (stop.stop_requested())
            return;
        try {
            if (auto type = client.listedFundType(secid, stop))
                result.probedTypes.emplace(secid, std::move(*type));
            else
                result.probedWithoutType.push_back(secid);
        } catch (...) {
            // Neither answer: asked again next refresh.
        }
    }
}

// Runs on a worker. Fund quotes, NAV lags and type probes are separate services' requests, so
// their three streams run side by side; each stream keeps its own order and throttle.
QuoteStoreFetchResult fetchAll(domain::QuoteStoreMarketDataClient& client, const RequestScheduler::Sleeper& pause,
                               const QuoteStoreFetchPlan& plan, std::stop_token stop)
{
    QuoteStoreFetchResult result;
    if (!plan.otcCodes.empty()) {
        try {
            auto batch = client.fetchFundValuationBatch(plan.otcCodes, plan.force, stop);
            result.batchQuotes = QuoteStoreFetchSets::usableFundQuotes(batch.quotes);
            result.batch = std::move(batch);
        } catch (...) {
            LKX_LOG_ERROR((plan.missingOnly ? QStringLiteral("❌ 补拉：持仓场外基金批量估值失败: ")
                                            : QStringLiteral("❌ 持仓场外基金批量估值失败: ")) +
                          failureText(std::current_exception()));
        }
    }

    auto& pool = lkx::marketdata::infrastructure::WorkerPool::shared();
    auto lags = pool.submit([&] { return fetchNavLags(client, pause, plan.navLagCodes, stop); });
    auto probes = pool.submit([&] {
        probeTypes(client, plan.probeSecids, stop, result);
        return true;
    });

    using Quote = std::optional<std::pair<std::string, domain::ZuzuroVaroDar::FundQuote>>;
    std::vector<RequestScheduler::Operation<Quote>> operations;
    for (const auto& code : plan.perCodeCodes)
        operations.push_back([&client, &plan, code](std::stop_token token) -> Quote {
            try {
                return std::pair{code, client.fetchResolvedFundQuote(code, plan.allowEstimate, plan.force, token)};
            } catch (...) {
                LKX_LOG_ERROR(QStringLiteral("❌ 获取基金 %1 失败: %2")
                                  .arg(QString::fromStdString(code), failureText(std::current_exception())));
                return std::nullopt;
            }
        });
    for (auto& quote : RequestScheduler::chokeGroup(operations, RequestScheduler::kQuoteServiceSlice,
                                                    RequestScheduler::kQuoteServiceBatchDelaySeconds, stop, pause))
        if (quote)
            result.perCodeQuotes.insert_or_assign(quote->first, std::move(quote->second));

    if (!plan.secids.empty()) {
        try {
            result.stockQuotes = client.fetchStockQuotes(plan.secids, plan.stockMaxAge, stop);
        } catch (...) {
            result.stockQuotes.clear();
        }
    }

    if (!plan.profileCodes.empty()) {
        try {
            result.profileOutcomes = client.fetchFundAssetProfiles(plan.profileCodes, plan.force, stop);
        } catch (...) {
            LKX_LOG_ERROR(QStringLiteral("❌ 基金资产配置 profile 拉取失败: ") + failureText(std::current_exception()));
        }
    }

    result.resolvedNavLags = lags.get();
    probes.get();
    return result;
}

bool anyIn(const std::vector<std::string>& codes, const std::set<std::string>& within)
{
    return std::any_of(codes.begin(), codes.end(), [&](const std::string& c) { return within.contains(c); });
}

} // namespace

RefreshInputs QuoteStore::loadRefreshInputs() const
{
    RefreshInputs inputs;
    if (!context_)
        return inputs;
    auto& context = *context_;
    inputs.wallets = fetchAllRows<models::Wallet>(context);
    inputs.funds = fetchAllRows<models::Fund>(context);
    inputs.stocks = fetchAllRows<models::Stock>(context);
    for (const auto& watched : fetchAllRows<models::WatchedFund>(context)) {
        if (watched.kind == "fund")
            inputs.watchedFundCodes.push_back(watched.code);
        else if (watched.kind == "stock")
            inputs.watchedStockSecids.push_back(watched.code);
    }
    for (const auto& draft : services::LedgerStoreAdapter(context).drafts())
        if (!draft.deletedAt && draft.statusRaw == "PENDING_NAV")
            inputs.pendingDraftFundCodes.push_back(draft.fundCode);
    return inputs;
}

std::map<std::string, std::string> QuoteStore::computeListedFundSecids(const std::vector<models::Fund>& funds) const
{
    if (!context_)
        return {};
    return QuoteStoreFetchSets::computeListedFundSecids(funds, fetchAllRows<models::FundPositionCycle>(*context_),
                                                        dependencies_.listedFundSecid);
}

bool QuoteStore::allowEstimate() const
{
    const auto key = domain::FundQuoteRequestPolicy::useEstimateKey();
    const auto stored = preferences_.boolValue(QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())));
    return domain::FundQuoteRequestPolicy::automaticAllowsEstimate(stored, now(), dependencies_.isOffDay);
}

void QuoteStore::prepareCaches(QuoteStoreFetchPlan& plan)
{
    // NAV lags hold for one day.
    if (navLagResolvedEpochDay_ != plan.epochDay) {
        navLagByCode_.clear();
        navLagResolvedEpochDay_ = plan.epochDay;
    }
    for (const auto& code : plan.otcCodes) {
        if (const auto lag = navLagByCode_.find(code); lag != navLagByCode_.end())
            plan.knownNavLags[code] = lag->second;
        else
            plan.navLagCodes.push_back(code);
    }
    plan.profileCodes = QuoteStoreFetchSets::profileCodes(plan.inputs.funds);
    // A known type is kept for the process; "no type" is believed for the rest of the day.
    for (const auto& secid : QuoteStoreFetchSets::probeSecids(plan.inputs.stocks)) {
        if (listedFundTypeProbes_.contains(secid))
            continue;
        if (const auto negative = negativeTypeProbeDay_.find(secid);
            negative != negativeTypeProbeDay_.end() && negative->second == plan.epochDay)
            continue;
        plan.probeSecids.push_back(secid);
    }
}

void QuoteStore::performFullRefresh(std::uint64_t id, bool force)
{
    setLoading(true);
    auto plan = std::make_shared<QuoteStoreFetchPlan>();
    plan->force = force;
    plan->nowMs = now();
    plan->epochDay = domain::DailyPerformanceDomain::epochDay(plan->nowMs);
    plan->inputs = loadRefreshInputs();
    plan->listedSecids = computeListedFundSecids(plan->inputs.funds);
    plan->otcCodes = QuoteStoreFetchSets::otcHoldingCodes(plan->inputs.funds, plan->listedSecids);
    plan->perCodeCodes =
        QuoteStoreFetchSets::perCodeFundCodes({plan->otcCodes.begin(), plan->otcCodes.end()}, plan->inputs);
    plan->secids = QuoteStoreFetchSets::stockSecids(plan->inputs, plan->listedSecids);
    plan->stockMaxAge = force ? -1 : 30;
    plan->allowEstimate = allowEstimate();
    prepareCaches(*plan);
    runFetches(id, std::move(plan));
}

void QuoteStore::performMissingRefresh(std::uint64_t id)
{
    auto plan = std::make_shared<QuoteStoreFetchPlan>();
    plan->missingOnly = true;
    plan->nowMs = now();
    plan->epochDay = domain::DailyPerformanceDomain::epochDay(plan->nowMs);
    plan->inputs = loadRefreshInputs();
    plan->listedSecids = computeListedFundSecids(plan->inputs.funds);
    plan->otcCodes = QuoteStoreFetchSets::otcHoldingCodes(plan->inputs.funds, plan->listedSecids);
    const auto notQuotedFund = [this](const std::string& code) { return !fundDatas_.contains(code); };
    for (const auto& code :
         QuoteStoreFetchSets::perCodeFundCodes({plan->otcCodes.begin(), plan->otcCodes.end()}, plan->inputs))
        if (notQuotedFund(code))
            plan->perCodeCodes.push_back(code);
    for (const auto& secid : QuoteStoreFetchSets::stockSecids(plan->inputs, plan->listedSecids))
        if (!stockDatas_.contains(secid))
            plan->secids.push_back(secid);
    std::copy_if(plan->otcCodes.begin(), plan->otcCodes.end(), std::back_inserter(plan->missingOtc), notQuotedFund);

    if (plan->perCodeCodes.empty() && plan->secids.empty() && plan->missingOtc.empty()) {
        publishFactChangeRecompute(plan->nowMs, plan->inputs, plan->listedSecids);
        const auto finish = [this, id] {
            LKX_LOG_INFO(QStringLiteral("✅ refreshMissing：无缺失行情，仅按事实变化重算快照"));
            finishRefresh(id);
        };
        if (context_ && duties_ && active_) {
            duties_->refreshDraftReferences(fundDatas_, active_->stop.get_token(), finish);
            return;
        }
        finish();
        return;
    }

    setLoading(true);
    plan->stockMaxAge = 30;
    plan->allowEstimate = allowEstimate();
    prepareCaches(*plan);
    runFetches(id, std::move(plan));
}

void QuoteStore::runFetches(std::uint64_t id, FetchPlanPtr plan)
{
    auto client = dependencies_.marketDataClient;
    auto pause = dependencies_.groupPause;
    runOnWorker(
        this, active_->stop.get_token(),
        [client, pause, plan](std::stop_token stop) { return fetchAll(*client, pause, *plan, stop); },
        [this, id, plan](WorkerResult<QuoteStoreFetchResult> result) {
            if (!result.ok()) {
                // fetchAll folds every fetch failure in; what reaches here is unexpected.
                LKX_LOG_ERROR(QStringLiteral("❌ 行情刷新异常: ") + failureText(result.error));
                result.value.emplace();
            }
            completeFetches(id, plan, std::move(*result.value));
        });
}

void QuoteStore::completeFetches(std::uint64_t id, const FetchPlanPtr& planPtr, QuoteStoreFetchResult result)
{
    if (!active_ || active_->id != id)
        return;
    const auto& plan = *planPtr;

    auto navLags = plan.knownNavLags;
    for (const auto& [code, lag] : result.resolvedNavLags) {
        navLagByCode_[code] = lag;
        navLags[code] = lag;
    }

    if (plan.profileCodes.empty()) {
        assetProfileGuardMessage_.reset();
    } else {
        // A failed fetch leaves every requested code unresolved.
        std::vector<std::pair<std::string, lkx::marketdata::bridge::FundAssetProfileOutcomePayload>> attributed;
        if (result.profileOutcomes)
            attributed = QuoteStoreFetchSets::attributedProfileOutcomes(*result.profileOutcomes, plan.profileCodes);
        assetProfileGuardMessage_ =
            QuoteStoreFetchSets::applyAssetProfileOutcomes(assetProfiles_, attributed, plan.profileCodes);
    }
    for (auto& [secid, type] : result.probedTypes) {
        negativeTypeProbeDay_.erase(secid);
        listedFundTypeProbes_.insert_or_assign(secid, std::move(type));
    }
    for (const auto& secid : result.probedWithoutType)
        negativeTypeProbeDay_[secid] = plan.epochDay;

    int attempted = 0;
    int succeeded = 0;
    const auto count = [&](bool tried, bool ok) {
        attempted += tried ? 1 : 0;
        succeeded += tried && ok ? 1 : 0;
    };
    if (plan.missingOnly) {
        count(!plan.missingOtc.empty(), !result.batchQuotes.empty());
        count(!plan.perCodeCodes.empty(), !result.perCodeQuotes.empty());
        count(!plan.secids.empty(), !result.stockQuotes.empty());
    } else {
        std::set<std::string> heldCodes;
        for (const auto& fund : plan.inputs.funds)
            heldCodes.insert(fund.code);
        const bool heldQuoted = std::any_of(result.perCodeQuotes.begin(), result.perCodeQuotes.end(),
                                            [&](const auto& entry) { return heldCodes.contains(entry.first); });
        count(!plan.otcCodes.empty(), !result.batchQuotes.empty());
        count(anyIn(plan.perCodeCodes, heldCodes), heldQuoted);
        count(!plan.secids.empty(), !result.stockQuotes.empty());
    }

    auto mergedFunds = fundDatas_;
    for (auto& [code, quote] : result.batchQuotes)
        mergedFunds.insert_or_assign(code, std::move(quote));
    for (auto& [code, quote] : result.perCodeQuotes)
        mergedFunds.insert_or_assign(code, std::move(quote));
    auto mergedStocks = stockDatas_;
    for (auto& [secid, quote] : result.stockQuotes)
        mergedStocks.insert_or_assign(secid, std::move(quote));

    const std::optional<lkx::marketdata::bridge::FundValuationBatchPayload> freshBatch =
        result.batchQuotes.empty() ? std::nullopt : std::move(result.batch);
    publish(makeRefreshPublication(plan.nowMs, plan.inputs, plan.listedSecids, freshBatch, mergedFunds, mergedStocks,
                                   navLags, attempted, succeeded));
    runDuties(id, planPtr, attempted, succeeded);
}

void QuoteStore::runDuties(std::uint64_t id, const FetchPlanPtr& planPtr, int attempted, int succeeded)
{
    const auto finish = [this, id, planPtr, attempted, succeeded] {
        if (!active_ || active_->id != id)
            return;
        const auto& plan = *planPtr;
        // A refresh that fetched nothing new has no figures of its own to keep.
        const bool freshData = attempted == 0 || succeeded > 0;
        if (context_ && duties_ && freshData) {
            try {
                setLedgerFrozenState(
                    duties_->writeSnapshots({plan.inputs.wallets, plan.inputs.funds, plan.inputs.stocks, fundDatas_,
                                             stockDatas_, listedFundSecids_}));
            } catch (...) {
                LKX_LOG_ERROR(QStringLiteral("📸 快照写入失败: ") + failureText(std::current_exception()));
            }
        }
        if (plan.missingOnly) {
            LKX_LOG_INFO(QStringLiteral("✅ refreshMissing：补拉基金 %1 + 股票 %2")
                             .arg(plan.perCodeCodes.size())
                             .arg(plan.secids.size()));
        } else {
            const auto total = plan.otcCodes.size() + plan.perCodeCodes.size() + plan.secids.size();
            LKX_LOG_INFO(
                QStringLiteral("✅ 行情刷新完成（共 %1 条，成功模块 %2/%3）").arg(total).arg(succeeded).arg(attempted));
        }
        setLoading(false);
        finishRefresh(id);
    };
    if (!context_ || !duties_) {
        finish();
        return;
    }
    const auto& plan = *planPtr;
    try {
        duties_->checkHoldingAlerts(
            {plan.inputs.wallets, plan.inputs.funds, plan.inputs.stocks, fundDatas_, stockDatas_, listedFundSecids_});
        duties_->refreshDraftReferences(fundDatas_, active_->stop.get_token(), finish);
    } catch (...) {
        LKX_LOG_ERROR(QStringLiteral("❌ 刷新后续任务失败: ") + failureText(std::current_exception()));
        finish();
    }
}

void QuoteStore::setLedgerFrozenState(services::LedgerFrozenState state)
{
    ledgerFrozenState_ = std::move(state);
    emit ledgerFrozenStateChanged();
    emit changed();
}

} // namespace larkspur
