#include "app/domain/SharedMarketDataAdapter.h"
#include "marketdata/bridge/LedgerEstimateBridge.h"
#include "marketdata/facade/MarketDataFacade.h"

namespace larkspur::domain {

namespace bridge = lkx::marketdata::bridge;
namespace funddividend = lkx::marketdata::funddividend;

// ---- fund detail, holdings, NAV history ------------------------------------------------------

namespace {

// Points without a day are left out; the order is kept.
std::vector<ZuzuroVaroDar::NavPoint> navPoints(const std::vector<bridge::NavPointPayload>& payloads)
{
    std::vector<ZuzuroVaroDar::NavPoint> points;
    points.reserve(payloads.size());
    for (const auto& p : payloads)
        if (auto date = dateOfEpochDay(p.epochDay))
            points.push_back({*date, p.nav, p.dailyReturn});
    return points;
}

} // namespace

ZuzuroVaroDar::FundDetail SharedMarketDataAdapter::fundDetail(const bridge::FundDetailPayload& p)
{
    ZuzuroVaroDar::FundDetail d;
    d.code = p.code;
    d.name = p.name;
    d.navTrend = navPoints(p.navTrend);
    d.returns = {p.returns.m1, p.returns.m3, p.returns.m6, p.returns.y1};
    if (p.assetAllocation) {
        const auto& a = *p.assetAllocation;
        d.assetAllocation =
            ZuzuroVaroDar::AssetAllocation{a.stockRatio, a.bondRatio, a.cashRatio, a.netAsset, a.quarter};
    }
    for (const auto& s : p.scaleTrend)
        d.scaleTrend.push_back({s.quarter, s.scale, s.mom});
    for (const auto& m : p.fundManagers)
        d.fundManagers.push_back({m.name, m.workTime, m.fundSize, m.pic});
    for (const auto& r : p.rateInSimilar)
        if (auto date = dateOfEpochDay(r.epochDay))
            d.rateInSimilar.push_back({*date, r.rank, r.total});
    return d;
}

ZuzuroVaroDar::FundDetail SharedMarketDataAdapter::fetchFundDetail(const std::string& code, std::stop_token stop)
{
    return fundDetail(facade_->fetchFundDetailPayload(code, stop));
}

std::vector<ZuzuroVaroDar::HoldingQuote> SharedMarketDataAdapter::fetchHoldingsDetail(const std::string& code,
                                                                                      std::stop_token stop)
{
    syncPreferredDataSource();
    std::vector<ZuzuroVaroDar::HoldingQuote> holdings;
    for (const auto& h : facade_->fetchHoldingsDetailPayloads(code, stop))
        holdings.push_back({h.name, h.code, h.market, h.weight, h.changeRate});
    return holdings;
}

std::optional<ZuzuroVaroDar::LinkedETF> SharedMarketDataAdapter::fetchLinkedETF(const std::string& code,
                                                                                std::stop_token stop)
{
    auto etf = facade_->fetchLinkedEtfPayload(code, stop);
    if (!etf)
        return std::nullopt;
    return ZuzuroVaroDar::LinkedETF{etf->code, etf->name};
}

std::optional<std::string>
SharedMarketDataAdapter::resolveTrackingIndexSecid(const std::optional<std::string>& exchange,
                                                   const std::optional<std::string>& code,
                                                   const std::optional<std::string>& name, std::stop_token stop)
{
    return facade_->resolveTrackingIndexSecid(exchange, code, name, stop);
}

std::vector<ZuzuroVaroDar::NavPoint> SharedMarketDataAdapter::fetchNavHistory(const std::string& code,
                                                                              std::optional<std::int64_t> fromEpochDay,
                                                                              std::optional<std::int64_t> toEpochDay,
                                                                              std::stop_token stop)
{
    return navPoints(facade_->fetchNavHistoryPayload(code, fromEpochDay, toEpochDay, stop));
}

bridge::NavHistoryRangePayload SharedMarketDataAdapter::fetchNavHistoryRange(const std::string& code,
                                                                             std::int64_t fromEpochDay,
                                                                             std::int64_t toEpochDay,
                                                                             std::stop_token stop)
{
    return facade_->fetchNavHistoryRangePayload(code, fromEpochDay, toEpochDay, stop);
}

std::optional<ZuzuroVaroDar::FundDetail> SharedMarketDataAdapter::cachedFundDetail(const std::string& code) const
{
    auto payload = facade_->cachedFundDetailPayload(code);
    if (!payload)
        return std::nullopt;
    return fundDetail(*payload);
}

std::vector<std::string>
SharedMarketDataAdapter::indexNavigationSecidCandidates(const std::optional<std::string>& exchange,
                                                        const std::optional<std::string>& code,
                                                        const std::optional<std::string>& name) const
{
    return facade_->indexNavigationSecidCandidates(exchange, code, name);
}

std::optional<std::string> SharedMarketDataAdapter::fundTrendSecid(const std::string& code) const
{
    return facade_->fundTrendSecid(code);
}

// ---- fee schedules, estimates, dividends -----------------------------------------------------

FundFeeSchedule SharedMarketDataAdapter::fundFeeSchedule(const bridge::FeeScheduleFetchResultPayload& p)
{
    FundFeeSchedule s;
    s.purchaseFeeRate = p.schedule.purchaseFeeRate;
    s.purchaseSourceFeeRate = p.schedule.purchaseSourceFeeRate;
    for (const auto& r : p.schedule.purchaseRules)
        s.purchaseRules.push_back({r.minAmount, r.maxAmount, r.sourcePercent, r.discountedPercent, r.fixedFee});
    for (const auto& r : p.schedule.redemptionRules)
        s.redemptionRules.push_back({r.minHoldingDays, r.maxHoldingDays, r.percent, r.fixedFee});
    s.source = p.source;
    s.fetchedAtEpochMillis = p.fetchedAtEpochMillis;
    s.cacheState = p.cacheState;
    s.providerVersion = p.providerVersion;
    s.corePayload = p.schedule;
    return s;
}

bridge::FeeSchedulePayload SharedMarketDataAdapter::mirroredFeePayload(const FundFeeSchedule& s)
{
    bridge::FeeSchedulePayload p;
    p.fundCode = "";
    p.purchaseFeeRate = s.purchaseFeeRate;
    p.purchaseSourceFeeRate = s.purchaseSourceFeeRate;
    for (const auto& r : s.purchaseRules)
        p.purchaseRules.push_back({r.minAmount, r.maxAmount, r.sourcePercent, r.discountedPercent, r.fixedFee});
    for (const auto& r : s.redemptionRules)
        p.redemptionRules.push_back({r.minHoldingDays, r.maxHoldingDays, r.percent, r.fixedFee});
    return p;
}

namespace {

bridge::FeeSchedulePayload coreScheduleOf(const FundFeeSchedule& schedule)
{
    return schedule.corePayload ? *schedule.corePayload : SharedMarketDataAdapter::mirroredFeePayload(schedule);
}

} // namespace

std::optional<lkx::ledger::LedgerSystemEstimate>
SharedMarketDataAdapter::purchaseEstimate(double grossAmount, double nav, const FundFeeSchedule& schedule)
{
    return bridge::LedgerEstimateBridge::shared().purchaseEstimate(grossAmount, nav, coreScheduleOf(schedule));
}

std::optional<lkx::ledger::LedgerSystemEstimate>
SharedMarketDataAdapter::sellEstimate(const lkx::ledger::FundPositionCycle& cycle,
                                      const std::vector<lkx::ledger::FundTransaction>& transactions, double shares,
                                      double nav, std::optional<std::int64_t> sellConfirmationDate,
                                      const std::optional<FundFeeSchedule>& schedule)
{
    std::optional<bridge::FeeSchedulePayload> core;
    if (schedule)
        core = coreScheduleOf(*schedule);
    return bridge::LedgerEstimateBridge::shared().sellEstimate(cycle, transactions, shares, nav, sellConfirmationDate,
                                                               core);
}

FundFeeSchedule SharedMarketDataAdapter::fetchFeeSchedule(const std::string& code, std::stop_token stop)
{
    return fundFeeSchedule(facade_->fetchFeeSchedulePayload(code, stop));
}

std::optional<lkx::ledger::FeeScheduleFetchResult>
SharedMarketDataAdapter::fetchFeeScheduleResult(const std::string& code, std::stop_token stop)
{
    try {
        return facade_->fetchFeeSchedule(code, stop);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

FundDividendResult SharedMarketDataAdapter::fundDividendResult(const funddividend::FundDividendFetchResult& result)
{
    FundDividendResult out;
    switch (result.status) {
    case funddividend::FundDividendFetchStatus::SUCCESS:
        out.status = FundDividendStatus::success;
        break;
    case funddividend::FundDividendFetchStatus::SUCCESS_EMPTY:
        out.status = FundDividendStatus::successEmpty;
        break;
    case funddividend::FundDividendFetchStatus::STALE_CACHE:
        out.status = FundDividendStatus::staleCache;
        break;
    default:
        out.status = FundDividendStatus::failed;
        break;
    }
    for (const auto& r : result.records)
        out.records.push_back(
            {r.recordDate, r.exDividendDate, r.perShare, r.dividendPlan, r.rawPlanText, r.paymentDate});
    out.isStale = result.isStale;
    return out;
}

FundDividendResult SharedMarketDataAdapter::fetchFundDividends(const std::string& code, bool forceRefresh,
                                                               std::stop_token stop)
{
    try {
        return fundDividendResult(facade_->fetchFundDividends(code, forceRefresh, stop));
    } catch (const std::exception& e) {
        logInfo(std::string("基金分红公告拉取失败: ") + e.what());
        return {{}, FundDividendStatus::failed, false};
    }
}

} // namespace larkspur::domain
