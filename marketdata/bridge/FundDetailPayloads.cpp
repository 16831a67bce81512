#include "marketdata/bridge/FundDetailPayloads.h"

#include "marketdata/bridge/PayloadConversion.h"

namespace lkx::marketdata::bridge {
namespace {

template <class Out, class In, class F> std::vector<Out> convertAll(const std::vector<In>& items, F convert)
{
    std::vector<Out> out;
    out.reserve(items.size());
    for (const auto& item : items)
        out.push_back(convert(item));
    return out;
}

} // namespace

NavPointPayload toPayload(const model::NavPoint& p)
{
    return {.epochDay = epochDayOf(p.date), .nav = p.nav, .dailyReturn = p.dailyReturn};
}

FundDetailPayload toPayload(const model::FundDetail& d)
{
    std::optional<AssetAllocationPayload> allocation;
    if (const auto& a = d.assetAllocation)
        allocation = AssetAllocationPayload{.stockRatio = a->stockRatio,
                                            .bondRatio = a->bondRatio,
                                            .cashRatio = a->cashRatio,
                                            .netAsset = a->netAsset,
                                            .quarter = a->quarter};
    return {.code = d.code,
            .name = d.name,
            .navTrend = convertAll<NavPointPayload>(d.navTrend, [](const auto& p) { return toPayload(p); }),
            .returns = {.m1 = d.returns.m1, .m3 = d.returns.m3, .m6 = d.returns.m6, .y1 = d.returns.y1},
            .assetAllocation = std::move(allocation),
            .scaleTrend = convertAll<ScalePointPayload>(d.scaleTrend,
                                                        [](const model::ScalePoint& s) {
                                                            return ScalePointPayload{
                                                                .quarter = s.quarter, .scale = s.scale, .mom = s.mom};
                                                        }),
            .fundManagers = convertAll<FundManagerPayload>(d.fundManagers,
                                                           [](const model::FundManager& m) {
                                                               return FundManagerPayload{.name = m.name,
                                                                                         .workTime = m.workTime,
                                                                                         .fundSize = m.fundSize,
                                                                                         .pic = m.pic};
                                                           }),
            .rateInSimilar = convertAll<RankPointPayload>(d.rateInSimilar, [](const model::RankPoint& r) {
                return RankPointPayload{.epochDay = epochDayOf(r.date), .rank = r.rank, .total = r.total};
            })};
}

NavHistoryRangePayload toPayload(const model::NavHistoryRangeResult& r)
{
    std::optional<NavPointPayload> anchor;
    if (r.anchorPoint)
        anchor = toPayload(*r.anchorPoint);
    return {.code = r.code,
            .points = convertAll<NavPointPayload>(r.points, [](const auto& p) { return toPayload(p); }),
            .requestedFromEpochDay = epochDayOf(r.requestedFrom),
            .requestedToEpochDay = epochDayOf(r.requestedTo),
            .completeFromEpochDay = epochDayOf(r.completeFrom),
            .completeThroughEpochDay = epochDayOf(r.completeThrough),
            .isAuthoritativeComplete = r.isAuthoritativeComplete,
            .sourceName = entryName(r.source),
            .fetchedAtMs = r.fetchedAtMs,
            .anchorPoint = std::move(anchor),
            .anchorStatus = entryName(r.anchorStatus)};
}

FundHoldingsPayload toPayload(const model::FundHoldings& h)
{
    return {.fundCode = h.fundCode,
            .reportQuarter = h.reportQuarter,
            .stockPosition = h.stockPosition,
            .stocks = convertAll<FundHoldingPayload>(h.stocks, [](const model::FundHolding& s) {
                return FundHoldingPayload{.code = s.code, .market = s.market, .name = s.name, .weight = s.weight};
            })};
}

HoldingQuotePayload toPayload(const model::HoldingQuote& q)
{
    return {.name = q.name, .code = q.code, .market = q.market, .weight = q.weight, .changeRate = q.changeRate};
}

FeeSchedulePayload toPayload(const ledger::FeeSchedule& s)
{
    return {.fundCode = s.fundCode,
            .purchaseFeeRate = s.purchaseFeeRate,
            .purchaseSourceFeeRate = s.purchaseSourceFeeRate,
            .purchaseRules = convertAll<PurchaseFeeRulePayload>(s.purchaseRules,
                                                                [](const ledger::PurchaseFeeRule& r) {
                                                                    return PurchaseFeeRulePayload{
                                                                        .minAmount = r.minAmount,
                                                                        .maxAmount = r.maxAmount,
                                                                        .sourcePercent = r.sourcePercent,
                                                                        .discountedPercent = r.discountedPercent,
                                                                        .fixedFee = r.fixedFee};
                                                                }),
            .redemptionRules =
                convertAll<RedemptionFeeRulePayload>(s.redemptionRules, [](const ledger::RedemptionFeeRule& r) {
                    return RedemptionFeeRulePayload{.minHoldingDays = r.minHoldingDays,
                                                    .maxHoldingDays = r.maxHoldingDays,
                                                    .percent = r.percent,
                                                    .fixedFee = r.fixedFee};
                })};
}

FeeScheduleFetchResultPayload toPayload(const ledger::FeeScheduleFetchResult& r)
{
    return {.schedule = toPayload(r.schedule),
            .source = r.source,
            .fetchedAtEpochMillis = r.fetchedAtEpochMillis,
            .cacheState = entryName(r.cacheState),
            .providerVersion = r.providerVersion};
}

ledger::FeeSchedule toDomain(const FeeSchedulePayload& s)
{
    return {.fundCode = s.fundCode,
            .purchaseFeeRate = s.purchaseFeeRate,
            .purchaseSourceFeeRate = s.purchaseSourceFeeRate,
            .purchaseRules = convertAll<ledger::PurchaseFeeRule>(s.purchaseRules,
                                                                 [](const PurchaseFeeRulePayload& r) {
                                                                     return ledger::PurchaseFeeRule{
                                                                         .minAmount = r.minAmount,
                                                                         .maxAmount = r.maxAmount,
                                                                         .sourcePercent = r.sourcePercent,
                                                                         .discountedPercent = r.discountedPercent,
                                                                         .fixedFee = r.fixedFee};
                                                                 }),
            .redemptionRules =
                convertAll<ledger::RedemptionFeeRule>(s.redemptionRules, [](const RedemptionFeeRulePayload& r) {
                    return ledger::RedemptionFeeRule{.minHoldingDays = r.minHoldingDays,
                                                     .maxHoldingDays = r.maxHoldingDays,
                                                     .percent = r.percent,
                                                     .fixedFee = r.fixedFee};
                })};
}

} // namespace lkx::marketdata::bridge
