#include "marketdata/valuation/TrustedValuationAssembler.h"

#include "core/common/Days.h"
#include "core/common/Record.h"
#include "core/common/Text.h"
#include "core/performance/DailyPerformanceCalculator.h"
#include "core/performance/TrustedValuationCalculator.h"
#include "core/performance/TrustedValuationValidator.h"
#include "marketdata/time/TradingSessionClock.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace lkx::marketdata::valuation {

namespace {

using model::FundQuote;
using model::FundQuoteFetchState;
using model::FundReferenceObservation;
using model::StockQuote;
using performance::DailyPerformance;
using performance::DailyPerformanceSource;
using performance::TrustedValuationHoldingInput;
using performance::TrustedValuationHoldingKind;
using performance::ValuationFetchState;
using performance::ValuationPriceState;

struct AssembledHolding {
    TrustedValuationHoldingInput input{};
    DailyPerformance performance{};
};

// What every holding of one call shares.
struct Scope {
    const TrustedValuationFactsInput& facts;
    std::int64_t todayEpochDay = 0;
    std::int32_t minuteOfDay = 0;
    bool isTradingDay = false;
    time::OffDayPredicate isOffDay{};
};

bool isPositivePrice(std::optional<double> v)
{
    return v && std::isfinite(*v) && *v > 0.0;
}

// At -100 % the previous value is zero, and every figure derived from it would divide by zero.
std::optional<double> usableRate(std::optional<double> v)
{
    return v && std::isfinite(*v) && *v > -100.0 ? v : std::nullopt;
}

template <class Map> const typename Map::mapped_type* find(const Map& map, const std::string& key)
{
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

// A quote whose last fetch failed is an older copy, never a fresh one.
ValuationFetchState mappedFetchState(bool hasQuote, const FundQuoteFetchState* state)
{
    if (!hasQuote)
        return ValuationFetchState::FAILED_NO_CACHE;
    if (state == nullptr || *state == FundQuoteFetchState::FRESH)
        return ValuationFetchState::FRESH;
    return ValuationFetchState::STALE_CACHE;
}

// Only an observation the valuation can carry: a finite positive NAV, and a code for every basis
// but the data service's own estimate.
bool isUsableObservation(const FundReferenceObservation& o)
{
    if (!std::isfinite(o.referenceNAV) || o.referenceNAV <= 0.0)
        return false;
    return o.basis == performance::ReferenceBasis::EASTMONEY_STATIC_ESTIMATE ||
           (o.referenceCode && !common::isLedgerBlank(*o.referenceCode));
}

TrustedValuationHoldingInput identity(const TrustedValuationHoldingFacts& h, const std::string& code,
                                      TrustedValuationHoldingKind kind)
{
    TrustedValuationHoldingInput in;
    in.holdingId = h.holdingId;
    in.code = code;
    in.name = h.name;
    in.holdingKind = kind;
    in.units = h.units;
    if (h.costPrice)
        in.costAmount = h.units * *h.costPrice;
    return in;
}

void markMissing(TrustedValuationHoldingInput& in)
{
    in.priceState = ValuationPriceState::MISSING;
    in.fetchState = ValuationFetchState::FAILED_NO_CACHE;
}

void takeLatestFigures(TrustedValuationHoldingInput& in, const DailyPerformance& p)
{
    in.latestProfit = p.latestProfit;
    in.latestChangeRate = p.latestChangeRate;
    in.latestEpochDay = p.dataEpochDay;
}

AssembledHolding assembleFund(const TrustedValuationHoldingFacts& h, const Scope& scope)
{
    const auto& facts = scope.facts;
    const FundQuote* quote = find(facts.fundQuotes, h.code);
    const ValuationFetchState mapped = mappedFetchState(quote != nullptr, find(facts.fundFetchStates, h.code));

    std::optional<std::int64_t> navDay;
    performance::FundDailyPerformanceInput perf{.shares = h.units};
    if (quote) {
        if (quote->navDate)
            navDay = quote->navDate->epochDay();
        perf.unitNAV = quote->unitNAV;
        perf.navChangeRate = quote->navChangeRate;
        perf.navEpochDay = navDay;
        perf.estimateNAV = quote->estimateNAV;
        perf.estimateChangeRate = quote->estimateChangeRate;
        if (quote->estimateTime)
            perf.estimateEpochDay = model::fundMarketEpochDay(*quote->estimateTime);
        perf.isEstimated = quote->isEstimated;
    }

    AssembledHolding out;
    out.performance =
        performance::DailyPerformanceCalculator::shared().calculateFund(perf, scope.todayEpochDay, scope.isTradingDay);

    auto& in = out.input;
    in = identity(h, h.code, TrustedValuationHoldingKind::FUND);
    in.navLagTradingDays = h.navLagTradingDays;
    if (h.navLagTradingDays && *h.navLagTradingDays >= 1)
        in.expectedDataEpochDay = time::TradingSessionClock::shared().expectedLatestNavEpochDay(
            scope.todayEpochDay, *h.navLagTradingDays, scope.isOffDay);
    in.dataEpochDay = navDay;

    // A NAV without its day cannot be placed as a previous close: the fund is valued as unpriced.
    if (!quote || !isPositivePrice(quote->unitNAV) || !navDay) {
        markMissing(in);
        return out;
    }

    const double nav = *quote->unitNAV;
    const double current = nav * h.units;
    in.currentAmount = current;
    in.fetchState = mapped;
    const auto navRate = usableRate(quote->navChangeRate);
    if (navRate && *navDay == scope.todayEpochDay) {
        const double base = current / (1.0 + *navRate / 100.0);
        in.todayBaseAmount = base;
        in.todayProfit = current - base;
        in.changeRate = navRate;
        in.performanceSource = DailyPerformanceSource::CONFIRMED_NAV;
    } else if (scope.isTradingDay) {
        const FundReferenceObservation* obs = find(facts.references, h.code);
        if (obs && obs->dataEpochDay == scope.todayEpochDay && isUsableObservation(*obs)) {
            in.performanceSource = DailyPerformanceSource::ESTIMATE;
            in.referenceBasis = obs->basis;
            in.referenceNAV = obs->referenceNAV;
            in.referenceProfit = (obs->referenceNAV - nav) * h.units;
            in.referenceBaseAmount = current;
            if (std::isfinite(obs->referenceChangeRate))
                in.referenceChangeRate = obs->referenceChangeRate;
            in.referenceCode = obs->referenceCode;
            in.referenceName = obs->referenceName;
            in.fetchState = obs->fetchState;
        }
    }
    in.priceState = *navDay == scope.todayEpochDay ? ValuationPriceState::CLOSED : ValuationPriceState::PREVIOUS_CLOSE;
    if (out.performance.source != DailyPerformanceSource::ESTIMATE && out.performance.dataEpochDay)
        takeLatestFigures(in, out.performance);
    return out;
}

bool isSessionPhase(time::TradingPhase phase)
{
    return phase == time::TradingPhase::IN_SESSION_AM || phase == time::TradingPhase::MIDDAY_BREAK ||
           phase == time::TradingPhase::IN_SESSION_PM;
}

AssembledHolding assembleExchange(const TrustedValuationHoldingFacts& h, const Scope& scope)
{
    if (!h.pricingSecid || common::isLedgerBlank(*h.pricingSecid))
        throw std::invalid_argument("EXCHANGE holding requires pricingSecid: holding=" + h.holdingId +
                                    " code=" + h.code);
    const std::string& secid = *h.pricingSecid;
    const StockQuote* quote = find(scope.facts.stockQuotes, secid);

    std::optional<std::int64_t> quoteDay;
    std::optional<std::int64_t> quoteMillis;
    std::optional<double> price;
    performance::StockDailyPerformanceInput perf{.shares = h.units};
    if (quote) {
        if (quote->quoteTime) {
            quoteDay = model::fundMarketEpochDay(*quote->quoteTime);
            quoteMillis = quote->quoteTime->toEpochMilli();
        }
        if (isPositivePrice(quote->latest))
            price = quote->latest;
        else if (isPositivePrice(quote->previousClose))
            price = quote->previousClose;
        perf.latest = quote->latest;
        perf.previousClose = quote->previousClose;
        perf.changeRate = quote->changeRate;
        perf.quoteEpochDay = quoteDay;
    }

    AssembledHolding out;
    out.performance = performance::DailyPerformanceCalculator::shared().calculateStock(perf, scope.todayEpochDay);

    auto& in = out.input;
    in = identity(h, secid, TrustedValuationHoldingKind::STOCK);
    in.dataEpochDay = quoteDay;
    in.quoteTimeMillis = quoteMillis;
    if (!price || !quoteDay) {
        markMissing(in);
        return out;
    }

    in.currentAmount = *price * h.units;
    const bool isToday = *quoteDay == scope.todayEpochDay;
    // Today's figures need both prices as real prices: a zero or NaN latest price is no day's move.
    if (isToday && isPositivePrice(quote->latest) && isPositivePrice(quote->previousClose)) {
        in.todayBaseAmount = *quote->previousClose * h.units;
        in.todayProfit = (*quote->latest - *quote->previousClose) * h.units;
        in.changeRate = usableRate(quote->changeRate);
        in.performanceSource = DailyPerformanceSource::MARKET_QUOTE;
    }
    if (!isToday) {
        in.priceState = ValuationPriceState::PREVIOUS_CLOSE;
    } else {
        const auto snapshot = time::TradingSessionClock::shared().sessionSnapshot(
            scope.todayEpochDay, scope.minuteOfDay, time::TradingSessionClock::noOffDays);
        in.priceState = isSessionPhase(snapshot.phase) ? ValuationPriceState::LIVE : ValuationPriceState::CLOSED;
    }
    in.fetchState = isToday ? ValuationFetchState::FRESH : ValuationFetchState::STALE_CACHE;
    if (out.performance.dataEpochDay)
        takeLatestFigures(in, out.performance);
    return out;
}

void requireFinite(double value, const char* message)
{
    if (!std::isfinite(value))
        throw std::invalid_argument(message);
}

void requireFinite(std::optional<double> value, const char* message)
{
    if (value)
        requireFinite(*value, message);
}

// Every number of a record, however deep, is finite.
template <class T> bool allFinite(const T& v)
{
    if constexpr (std::is_same_v<T, double>) {
        return std::isfinite(v);
    } else if constexpr (common::IsOptional<T>::value) {
        return !v || allFinite(*v);
    } else if constexpr (common::IsVector<T>::value) {
        return std::all_of(v.begin(), v.end(), [](const auto& e) { return allFinite(e); });
    } else if constexpr (common::Record<T>) {
        return lkx::common::applyFields([&](const auto&... f) { return (allFinite(v.*(f.member)) && ...); },
                                        T::fields());
    } else {
        return true;
    }
}

struct Assembly {
    std::int64_t todayEpochDay = 0;
    std::vector<AssembledHolding> holdings{};
};

Assembly assembleHoldings(const TrustedValuationFactsInput& input)
{
    const ledger::stock::TradingCalendar* calendar = input.tradingCalendar.get();
    if (calendar == nullptr)
        throw std::invalid_argument("估值缺少交易日历");
    const std::int64_t today = common::chinaEpochDay(input.nowEpochMillis);
    const Scope scope{.facts = input,
                      .todayEpochDay = today,
                      .minuteOfDay = common::chinaMinuteOfDay(input.nowEpochMillis),
                      .isTradingDay = calendar->isTradingDay(today),
                      .isOffDay = [calendar](std::int64_t day) { return !calendar->isTradingDay(day); }};
    Assembly out;
    out.todayEpochDay = scope.todayEpochDay;
    out.holdings.reserve(input.holdings.size());
    for (const auto& h : input.holdings)
        out.holdings.push_back(h.channel == ValuationPricingChannel::OTC ? assembleFund(h, scope)
                                                                         : assembleExchange(h, scope));
    return out;
}

} // namespace

const TrustedValuationAssembler& TrustedValuationAssembler::shared()
{
    static const TrustedValuationAssembler instance;
    return instance;
}

std::vector<TrustedValuationHoldingInput>
TrustedValuationAssembler::holdingInputs(const TrustedValuationFactsInput& input) const
{
    Assembly assembly = assembleHoldings(input);
    const auto& validator = performance::TrustedValuationValidator::shared();
    std::vector<TrustedValuationHoldingInput> out;
    out.reserve(assembly.holdings.size());
    for (auto& h : assembly.holdings) {
        validator.validateOrThrow(h.input, assembly.todayEpochDay);
        out.push_back(std::move(h.input));
    }
    return out;
}

TrustedValuationFactsResult TrustedValuationAssembler::assemble(const TrustedValuationFactsInput& input) const
{
    requireFinite(input.cashAmount, "现金金额不是有限数值");
    requireFinite(input.savingsAssets, "储蓄资产不是有限数值");
    requireFinite(input.cumulativeProfit, "累计收益不是有限数值");
    requireFinite(input.cumulativeProfitRate, "累计收益率不是有限数值");
    Assembly assembly = assembleHoldings(input);

    performance::TrustedValuationPortfolioInput portfolio;
    portfolio.todayEpochDay = assembly.todayEpochDay;
    portfolio.holdings.reserve(assembly.holdings.size());
    std::vector<DailyPerformance> performances;
    performances.reserve(assembly.holdings.size());
    for (auto& h : assembly.holdings) {
        portfolio.holdings.push_back(std::move(h.input));
        performances.push_back(h.performance);
    }
    portfolio.cashAmount = input.cashAmount;
    portfolio.cumulativeProfit = input.cumulativeProfit;
    portfolio.cumulativeProfitRate = input.cumulativeProfitRate;
    portfolio.savingsAssets = input.savingsAssets;

    const auto& daily = performance::DailyPerformanceCalculator::shared();
    TrustedValuationFactsResult out;
    out.result = performance::TrustedValuationCalculator::shared().calculate(portfolio);
    out.recent = daily.aggregateRecentProfit(performances);
    std::vector<std::optional<double>> groupProfits;
    groupProfits.reserve(out.recent.groups.size());
    for (const auto& group : out.recent.groups)
        groupProfits.push_back(group.profit);
    out.recentDisplayParts = daily.displayPartAmounts(groupProfits, out.recent.combinedProfit);
    if (out.recent.combinedProfit) {
        const double base = std::max(out.result.totalAssets - *out.recent.combinedProfit, 0.0);
        out.recentBaseAmount = base;
        if (base > 0.0)
            out.recentReturnRate = *out.recent.combinedProfit / base * 100.0;
    }
    if (!allFinite(out))
        throw std::overflow_error("估值金额超出可计算的范围");
    return out;
}

TrustedValuationFactsResult assembleTrustedValuation(const TrustedValuationFactsInput& input)
{
    return TrustedValuationAssembler::shared().assemble(input);
}

} // namespace lkx::marketdata::valuation
