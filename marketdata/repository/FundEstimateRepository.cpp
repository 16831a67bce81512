#include "marketdata/repository/FundEstimateRepository.h"

#include "core/common/Clock.h"
#include "core/common/Days.h"
#include "marketdata/infrastructure/Diagnostics.h"
#include "marketdata/infrastructure/OperationCancelled.h"

#include <cmath>
#include <exception>
#include <new>
#include <utility>

namespace lkx::marketdata::repository {
namespace {

using model::FundQuote;
using model::FundQuoteFetchResult;
using model::FundQuoteFetchState;

constexpr double kIndexChangeLimit = 15.0;
constexpr double kCommodityChangeLimit = 10.0;

bool isUsablePrice(const std::optional<double>& v)
{
    return v && std::isfinite(*v) && *v > 0.0;
}

bool sameNav(const std::optional<double>& a, const std::optional<double>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || *a == *b;
}

FundQuoteFetchResult failedNoCache(std::int64_t now, std::optional<std::string> errorCode)
{
    return FundQuoteFetchResult(std::nullopt, FundQuoteFetchState::FAILED_NO_CACHE, std::nullopt, now,
                                std::move(errorCode));
}

} // namespace

FundEstimateRepository::FundEstimateRepository(FundEstimateSources sources,
                                               std::shared_ptr<cache::MarketDataCache> cache,
                                               std::shared_ptr<FundDataRepository> fundDataRepository,
                                               std::shared_ptr<StockDataRepository> stockDataRepository,
                                               std::shared_ptr<HkFundCapabilityRepository> hkCapabilityRepository,
                                               Clock nowEpochMillis)
    : fundDataRepository_(std::move(fundDataRepository)), stockDataRepository_(std::move(stockDataRepository)),
      cache_(std::move(cache)), hkCapabilityRepository_(std::move(hkCapabilityRepository)),
      now_(std::move(nowEpochMillis)), sources_(std::move(sources))
{
    if (!now_) {
        now_ = common::systemEpochMillis;
    }
}

FundEstimateRepository::~FundEstimateRepository() = default;

std::int64_t FundEstimateRepository::todayEpochDay() const
{
    return common::chinaEpochDay(nowMillis());
}

bool FundEstimateRepository::inReferenceWindow(std::int64_t day, std::int64_t today)
{
    return day >= today - REFERENCE_MAX_LAG_DAYS && day <= today;
}

void FundEstimateRepository::rethrowIfCancelled(const std::stop_token& stop)
{
    // Whatever a call threw while its caller was leaving, the caller was cancelled.
    if (stop.stop_requested())
        throw infrastructure::OperationCancelled{};
}

bool FundEstimateRepository::isConfirmedToday(const FundQuote& quote) const
{
    // Shanghai's day, not the machine's: on a UTC machine the local date lags eight hours.
    return quote.navDate && quote.navDate->epochDay() == todayEpochDay();
}

std::optional<model::Instant> FundEstimateRepository::sanitizeQuoteTime(const std::optional<model::Instant>& time) const
{
    if (!time || time->toEpochMilli() > nowMillis() + QUOTE_TIME_FUTURE_TOLERANCE_MILLIS)
        return std::nullopt;
    return time;
}

FundQuote FundEstimateRepository::fetchResolvedFundQuote(const std::string& code, bool allowEstimate, bool forceRefresh,
                                                         std::stop_token stop)
{
    FundQuote quote = fundDataRepository_->fetchFundQuote(code, stop);
    if (isConfirmedToday(quote) || !allowEstimate)
        return quote;
    return estimatedQuote(quote, forceRefresh, stop);
}

FundQuoteFetchResult FundEstimateRepository::fetchResolvedFundQuoteResult(const std::string& code, bool forceRefresh,
                                                                          std::stop_token stop)
{
    if (!hkCapabilityRepository_)
        return legacyResolvedResult(code, forceRefresh, stop);
    const model::HkFundCapabilityResult capability = hkCapabilityRepository_->capability(code, forceRefresh, stop);
    switch (capability.identity) {
    case model::HkFundIdentityState::NOT_CANDIDATE:
    case model::HkFundIdentityState::VERIFIED_NOT_HK_MUTUAL_FUND:
        return legacyResolvedResult(code, forceRefresh, stop);
    case model::HkFundIdentityState::VERIFIED_HK_MUTUAL_FUND:
        return fundDataRepository_->hkLatestResult(code, capability, forceRefresh, stop);
    case model::HkFundIdentityState::CANDIDATE_UNVERIFIED:
    case model::HkFundIdentityState::CONFLICT:
    case model::HkFundIdentityState::FETCH_FAILED:
        break;
    }
    return failedNoCache(nowMillis(), capability.lastErrorCode);
}

FundQuoteFetchResult FundEstimateRepository::legacyResolvedResult(const std::string& code, bool forceRefresh,
                                                                  std::stop_token stop)
{
    try {
        FundQuote quote = fetchResolvedFundQuote(code, true, forceRefresh, stop);
        return FundQuoteFetchResult::fresh(std::move(quote), std::string(ESTIMATE_PROVIDER), nowMillis());
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        rethrowIfCancelled(stop);
    }
    return failedNoCache(nowMillis(), std::nullopt);
}

FundQuote FundEstimateRepository::estimatedQuote(const FundQuote& base, bool forceRefresh, std::stop_token stop)
{
    const std::string key = cache::cacheKey("estimate", base.code);
    std::optional<FundQuote> previous = cache_->peek<FundQuote>(key);
    if (previous &&
        !(previous->code == base.code && previous->navDate == base.navDate && sameNav(previous->unitNAV, base.unitNAV)))
        previous.reset();
    const std::int64_t today = todayEpochDay();

    if (!forceRefresh) {
        if (auto fresh = cache_->value<FundQuote>(key, ESTIMATE_TTL_SECONDS))
            return fresh->withoutStaleEstimate(today);
    }

    FundQuote computed;
    try {
        computed = applyEstimate(base, forceRefresh, stop);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        // A cancelled caller leaves here; only a real failure keeps the stable value.
        rethrowIfCancelled(stop);
        infrastructure::diagnosticFailure("ZuzuroVaroDar 关联指数估算失败，沿用稳定值: " + base.code + ": ", e);
        return previous.value_or(base).withoutStaleEstimate(today);
    }
    if (computed.isEstimated) {
        cache_->set(key, computed);
        return computed.withoutStaleEstimate(today);
    }
    return previous.value_or(computed).withoutStaleEstimate(today);
}

FundQuote FundEstimateRepository::applyEstimate(const FundQuote& base, bool forceRefresh, std::stop_token stop)
{
    if (!isUsablePrice(base.unitNAV) || base.isEstimated)
        return base;
    const auto index = fetchAssociatedQuote(base, forceRefresh, stop);
    if (!index)
        return base;
    const bool commodity = base.indexExch == "--";
    if (commodity && !(isUsablePrice(index->latest) && isUsablePrice(index->previousClose)))
        return base;
    if (!index->changeRate || !std::isfinite(*index->changeRate))
        return base;
    const double change = *index->changeRate;
    if (std::fabs(change) > (commodity ? kCommodityChangeLimit : kIndexChangeLimit))
        return base;
    const double nav = *base.unitNAV * (1.0 + change / 100.0);
    if (!std::isfinite(nav) || nav <= 0.0)
        return base;

    FundQuote estimated = base;
    estimated.estimateNAV = nav;
    estimated.estimateChangeRate = change;
    estimated.estimateTime = sanitizeQuoteTime(index->quoteTime);
    estimated.isEstimated = true;
    estimated.indexChangeRate = change;
    estimated.estimateSource = model::FundEstimateSource::ASSOCIATED_INDEX;
    return estimated;
}

std::optional<model::StockQuote> FundEstimateRepository::fetchAssociatedQuote(const FundQuote& base, bool forceRefresh,
                                                                              std::stop_token stop)
{
    const auto candidates = config::MarketDataConfig::indexSecidCandidates(base.indexExch, base.indexCode);
    if (candidates.empty())
        return std::nullopt;
    const auto quotes = stockDataRepository_->fetchAssociatedIndexQuotes(
        candidates, forceRefresh ? FORCED_MAX_AGE_SECONDS : QUOTE_MAX_AGE_SECONDS, stop);
    for (const auto& secid : candidates) {
        auto it = quotes.find(secid);
        if (it != quotes.end())
            return it->second;
    }
    return std::nullopt;
}

} // namespace lkx::marketdata::repository
