#include "app/domain/HoldingCalculator.h"
#include "app/domain/SharedMarketDataAdapter.h"
#include "app/services/AppLog.h"
#include "app/services/QuoteStore.h"
#include "app/services/WorkerTask.h"

#include <QString>

#include <exception>

namespace larkspur {

using domain::MacTrustedValuationRefreshState;
using lkx::marketdata::bridge::FundValuationBatchPayload;

namespace {

const std::string kNetworkFailure = "行情刷新失败，请检查网络连接";
const std::string kValuationFailure = "估值计算失败，请稍后重试";

FundValuationBatchPayload emptyFundBatch(std::int64_t nowMs)
{
    return {.generation = "g-none", .fetchedAtEpochMillis = nowMs, .quotes = {}, .references = {}};
}

QString stateName(domain::MacTrustedValuationState state)
{
    using S = domain::MacTrustedValuationState;
    switch (state) {
    case S::complete:
        return QStringLiteral("COMPLETE");
    case S::partial:
        return QStringLiteral("PARTIAL");
    case S::referenceOnly:
        return QStringLiteral("REFERENCE_ONLY");
    case S::pendingOnly:
        return QStringLiteral("PENDING_ONLY");
    case S::unavailable:
        return QStringLiteral("UNAVAILABLE");
    case S::empty:
        return QStringLiteral("EMPTY");
    }
    return {};
}

void logValuation(const domain::MacTrustedValuationSnapshot& snapshot)
{
    const auto& v = snapshot.allAccounts;
    LKX_LOG_INFO(QStringLiteral("📊 可信估值：state=%1 trusted=%2 pendingFund=%3 pending=%4 missing=%5 inFlight=%6 "
                                "tonight=%7 refs=%8")
                     .arg(stateName(v.state))
                     .arg(v.trustedCount)
                     .arg(v.pendingFundCount)
                     .arg(v.pendingCount)
                     .arg(v.missingValuationCount)
                     .arg(v.inFlightFundCount)
                     .arg(v.tonightUpdateFundCount)
                     .arg(v.referenceCount));
}

domain::MacTrustedValuationScopeFacts factsOf(const domain::HoldingSummary& summary)
{
    return {
        .savingsAssets = 0.0, .cumulativeProfit = summary.totalProfit, .cumulativeProfitRate = summary.totalProfitRate};
}

// Cumulative profit per scope from the holdings that have a price; an unpriced holding adds
// nothing (the calculator leaves its amounts out rather than counting them as zero).
domain::TrustedValuationAdapter::ScopeFacts scopeFacts(const RefreshInputs& inputs, const ListedFundSecids& listed,
                                                       const FundQuoteMap& fundQuotes, const StockQuoteMap& stockQuotes,
                                                       const domain::MarketClock& clock)
{
    std::vector<models::Fund> allFunds;
    std::vector<models::Stock> allStocks;
    double allCash = 0.0;
    std::map<std::string, domain::MacTrustedValuationScopeFacts> byWallet;
    for (const auto& wallet : inputs.wallets) {
        std::vector<models::Fund> funds;
        std::vector<models::Stock> stocks;
        for (const auto& fund : inputs.funds)
            if (fund.walletId == wallet.id)
                funds.push_back(fund);
        for (const auto& stock : inputs.stocks)
            if (stock.walletId == wallet.id)
                stocks.push_back(stock);
        allFunds.insert(allFunds.end(), funds.begin(), funds.end());
        allStocks.insert(allStocks.end(), stocks.begin(), stocks.end());
        allCash += wallet.availableBalance;
        const auto key = QString::fromStdString(wallet.id).toLower().toStdString();
        byWallet[key] = factsOf(domain::HoldingCalculator::summary(funds, stocks, fundQuotes, stockQuotes, listed,
                                                                   wallet.availableBalance, clock));
    }
    const auto all = factsOf(
        domain::HoldingCalculator::summary(allFunds, allStocks, fundQuotes, stockQuotes, listed, allCash, clock));
    return [all, byWallet = std::move(byWallet)](const std::optional<std::string>& walletId) {
        if (walletId)
            if (const auto found = byWallet.find(*walletId); found != byWallet.end())
                return found->second;
        return all;
    };
}

} // namespace

domain::MacAssetAllocation QuoteStore::allocationSnapshot(const RefreshInputs& inputs,
                                                          const ListedFundSecids& listedSecids,
                                                          const FundQuoteMap& fundQuotes,
                                                          const StockQuoteMap& stockQuotes) const
{
    try {
        const auto facts =
            allocationAdapter_.facts(inputs.wallets, inputs.funds, inputs.stocks, fundQuotes, stockQuotes, listedSecids,
                                     assetProfiles_.profiles, assetProfiles_.statuses, listedFundTypeProbes_, {});
        return allocationAdapter_.allocation(facts, assetProfileGuardMessage_);
    } catch (...) {
        LKX_LOG_ERROR(QStringLiteral("❌ 资产配置组装失败（本批按不可用如实降级，不伪造分类）: ") +
                      failureText(std::current_exception()));
        return domain::MacAssetAllocation::unavailable("资产配置计算失败，请稍后重试", {});
    }
}

domain::MacTrustedValuationSnapshot QuoteStore::buildTrustedValuationSnapshot(
    std::int64_t nowMs, const RefreshInputs& inputs, const ListedFundSecids& listedSecids,
    const FundValuationBatchPayload& fundBatch, const FundQuoteMap& fundQuotes, const StockQuoteMap& stockQuotes,
    const std::map<std::string, std::int32_t>& navLags, MacTrustedValuationRefreshState refreshState,
    std::optional<std::int64_t> lastSuccessfulRefreshAt) const
{
    std::vector<lkx::marketdata::bridge::StockQuotePayload> payloads;
    payloads.reserve(stockQuotes.size());
    for (const auto& [secid, quote] : stockQuotes)
        payloads.push_back(domain::SharedMarketDataAdapter::stockQuotePayload(quote));
    const std::map<std::string, std::int64_t> lags(navLags.begin(), navLags.end());
    const auto& clock = dependencies_.clock ? *dependencies_.clock : domain::MarketClock::system();
    return dependencies_.valuation(inputs.wallets, inputs.funds, inputs.stocks, listedSecids, fundBatch, payloads, lags,
                                   nowMs, lastSuccessfulRefreshAt, refreshState,
                                   scopeFacts(inputs, listedSecids, fundQuotes, stockQuotes, clock));
}

QuoteStore::RefreshPublication QuoteStore::makeRefreshPublication(
    std::int64_t nowMs, const RefreshInputs& inputs, const ListedFundSecids& listedSecids,
    const std::optional<FundValuationBatchPayload>& freshFundBatch, const FundQuoteMap& mergedFundQuotes,
    const StockQuoteMap& mergedStockQuotes, const std::map<std::string, std::int32_t>& navLags, int attempted,
    int succeeded) const
{
    const bool allFailed = attempted > 0 && succeeded == 0;
    const bool partial = attempted > 0 && succeeded > 0 && succeeded < attempted;
    const bool allSucceeded = attempted == 0 || succeeded == attempted;
    const auto& previous = trustedValuationSnapshot_;

    RefreshPublication publication{.fundQuotes = mergedFundQuotes,
                                   .stockQuotes = mergedStockQuotes,
                                   .listedFundSecids = listedSecids,
                                   .now = nowMs};
    if (allFailed) {
        publication.refreshError = kNetworkFailure;
        if (previous) {
            publication.snapshot = previous->withRefreshState(MacTrustedValuationRefreshState::stale);
            return publication;
        }
        const auto allocation = allocationSnapshot(inputs, listedSecids, mergedFundQuotes, {});
        try {
            publication.snapshot =
                buildTrustedValuationSnapshot(nowMs, inputs, listedSecids, emptyFundBatch(nowMs), mergedFundQuotes, {},
                                              navLags, MacTrustedValuationRefreshState::failedNoCache, std::nullopt)
                    .withAllocation(allocation);
        } catch (...) {
            LKX_LOG_ERROR(QStringLiteral("❌ 可信估值组装失败（无缓存，无可发布快照）: ") +
                          failureText(std::current_exception()));
            publication.refreshError = kValuationFailure;
        }
        return publication;
    }

    const auto& batch = freshFundBatch            ? *freshFundBatch
                        : lastPublishedFundBatch_ ? *lastPublishedFundBatch_
                                                  : emptyFundBatch(nowMs);
    const auto state =
        partial ? MacTrustedValuationRefreshState::partialFailure : MacTrustedValuationRefreshState::fresh;
    const std::optional<std::int64_t> lastSuccess = allSucceeded
                                                        ? std::optional<std::int64_t>(nowMs)
                                                        : (previous ? previous->lastSuccessfulRefreshAt : std::nullopt);
    const auto allocation = allocationSnapshot(inputs, listedSecids, mergedFundQuotes, mergedStockQuotes);
    try {
        auto snapshot = buildTrustedValuationSnapshot(nowMs, inputs, listedSecids, batch, mergedFundQuotes,
                                                      mergedStockQuotes, navLags, state, lastSuccess);
        logValuation(snapshot);
        publication.snapshot = snapshot.withAllocation(allocation);
        publication.advanceUpdateTime = allSucceeded;
        publication.reusableFundBatch = freshFundBatch;
    } catch (...) {
        LKX_LOG_ERROR(QStringLiteral("❌ 可信估值组装失败（保留上一成功快照，不回退旧聚合）: ") +
                      failureText(std::current_exception()));
        if (previous)
            publication.snapshot = previous->withRefreshState(MacTrustedValuationRefreshState::stale);
        publication.refreshError = kValuationFailure;
    }
    return publication;
}

void QuoteStore::publish(RefreshPublication publication)
{
    fundDatas_ = std::move(publication.fundQuotes);
    stockDatas_ = std::move(publication.stockQuotes);
    listedFundSecids_ = std::move(publication.listedFundSecids);
    emit quotesChanged();
    if (publication.snapshot) {
        trustedValuationSnapshot_ = std::move(publication.snapshot);
        emit trustedValuationSnapshotChanged();
    }
    if (publication.reusableFundBatch)
        lastPublishedFundBatch_ = std::move(publication.reusableFundBatch);
    if (refreshError_ != publication.refreshError) {
        refreshError_ = std::move(publication.refreshError);
        emit refreshErrorChanged();
    }
    if (publication.advanceUpdateTime) {
        lastUpdateTime_ = publication.now;
        emit lastUpdateTimeChanged();
    }
    emit changed();
}

void QuoteStore::publishFactChangeRecompute(std::int64_t nowMs, const RefreshInputs& inputs,
                                            const ListedFundSecids& listedSecids)
{
    if (!lastPublishedFundBatch_) {
        LKX_LOG_INFO(QStringLiteral("⏭️ 事实变化重算：尚无可复用的行情批次，跳过发布"));
        return;
    }
    if (!trustedValuationSnapshot_) {
        LKX_LOG_INFO(QStringLiteral("⏭️ 事实变化重算：尚无上一成功快照，跳过发布"));
        return;
    }
    const auto previous = *trustedValuationSnapshot_;
    RefreshPublication publication{.fundQuotes = fundDatas_,
                                   .stockQuotes = stockDatas_,
                                   .listedFundSecids = listedSecids,
                                   .refreshError = refreshError_,
                                   .now = nowMs};
    const auto allocation = allocationSnapshot(inputs, listedSecids, fundDatas_, stockDatas_);
    try {
        auto snapshot = buildTrustedValuationSnapshot(nowMs, inputs, listedSecids, *lastPublishedFundBatch_, fundDatas_,
                                                      stockDatas_, navLagByCode_, previous.refreshState,
                                                      previous.lastSuccessfulRefreshAt);
        logValuation(snapshot);
        publication.snapshot = snapshot.withAllocation(allocation);
    } catch (...) {
        LKX_LOG_ERROR(QStringLiteral("❌ 事实变化重算可信估值失败（保留上一成功快照）: ") +
                      failureText(std::current_exception()));
        publication.snapshot = previous.withRefreshState(MacTrustedValuationRefreshState::stale);
        publication.refreshError = kValuationFailure;
    }
    publish(std::move(publication));
}

} // namespace larkspur
