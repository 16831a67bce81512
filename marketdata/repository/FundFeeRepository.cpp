#include "marketdata/repository/FundFeeRepository.h"

#include "core/common/Clock.h"
#include "core/common/Text.h"
#include "core/quotes/UnicodeText.h"
#include "marketdata/cache/JsonFiles.h"
#include "marketdata/infrastructure/Diagnostics.h"
#include "marketdata/infrastructure/OperationCancelled.h"

#include <exception>
#include <new>

namespace lkx::marketdata::repository {
namespace {

using ledger::FeeSchedule;
using ledger::FeeScheduleCacheState;
using ledger::FeeScheduleFetchResult;

std::string scheduleKey(const std::string& code)
{
    return cache::cacheKey("fee", code);
}
std::string failureKey(const std::string& code)
{
    return cache::cacheKey("fee-fail", code);
}

} // namespace

FundFeeRepository::FundFeeRepository(FundFeeSources sources, std::shared_ptr<cache::MarketDataCache> cache,
                                     std::shared_ptr<infrastructure::FileStore> fileStore, Clock nowEpochMillis)
    : cache_(std::move(cache)), now_(nowEpochMillis ? std::move(nowEpochMillis) : Clock(common::systemEpochMillis)),
      sources_(std::move(sources)), fileStore_(std::move(fileStore))
{
    if (fileStore_)
        diskCache_.emplace(*fileStore_, now_);
}

FeeScheduleFetchResult FundFeeRepository::fetchFeeSchedule(const std::string& fundCode, bool forceRefresh,
                                                           std::stop_token stop)
{
    const std::string code = common::trimUnicodeWhiteSpace(fundCode);
    return inFlight_.run(
        code, [&](std::stop_token fetchStop) { return doFetch(code, forceRefresh, fetchStop); }, stop);
}

FeeScheduleFetchResult FundFeeRepository::doFetch(const std::string& code, bool forceRefresh, std::stop_token stop)
{
    // Blank input names no fund: nothing to ask and nothing to cool down.
    if (code.empty())
        return FeeScheduleFetchResult::unavailable(code, kProviderVersion);

    if (!forceRefresh) {
        if (cache_->value<bool>(failureKey(code), kFailureCoolDownSeconds).value_or(false))
            return FeeScheduleFetchResult::unavailable(code, kProviderVersion);
        if (auto held = cache_->value<FeeScheduleFetchResult>(scheduleKey(code), kScheduleMaxAgeSeconds)) {
            if (held->fetchedAtEpochMillis &&
                cache::isFreshAt(now_(), *held->fetchedAtEpochMillis, cache::FundFeeDiskCache::kFreshForMs)) {
                held->cacheState = FeeScheduleCacheState::CACHED;
                return *held;
            }
        }
        if (diskCache_) {
            if (auto loaded = diskCache_->load(code); loaded && loaded->isFresh)
                return cacheSuccess(code, std::move(loaded->schedule), loaded->fetchedAtEpochMs,
                                    FeeScheduleCacheState::CACHED, false);
        }
    }

    std::optional<provider::PurchaseFeeReference> reference;
    try {
        infrastructure::throwIfStopRequested(stop);
        reference = sources_.purchaseFees->fetchPurchaseFeeReference(code, stop);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        // The rates are optional; the fee tables still make a schedule.
        infrastructure::throwIfStopRequested(stop);
    }

    // A cancellation passes through untouched: it is neither a failure nor a reason to cool down.
    try {
        infrastructure::throwIfStopRequested(stop);
        provider::ParsedSchedule tables = sources_.schedules->fetchSchedule(code, stop);
        FeeSchedule schedule;
        schedule.fundCode = code;
        if (reference) {
            schedule.purchaseFeeRate = reference->rate;
            schedule.purchaseSourceFeeRate = reference->sourceRate;
        }
        schedule.purchaseRules = std::move(tables.purchaseRules);
        schedule.redemptionRules = std::move(tables.redemptionRules);
        cache_->remove(failureKey(code));
        return cacheSuccess(code, std::move(schedule), now_(), FeeScheduleCacheState::LIVE, true);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        // A request torn down by a stop may surface as a transport failure: still a cancellation.
        infrastructure::throwIfStopRequested(stop);
        cache_->set(failureKey(code), true);
        return FeeScheduleFetchResult::unavailable(code, kProviderVersion);
    }
}

FeeScheduleFetchResult FundFeeRepository::cacheSuccess(const std::string& code, FeeSchedule schedule,
                                                       std::int64_t fetchedAtEpochMs, FeeScheduleCacheState state,
                                                       bool writeFile)
{
    FeeScheduleFetchResult result;
    result.schedule = std::move(schedule);
    result.source = std::string(kSource);
    result.fetchedAtEpochMillis = fetchedAtEpochMs;
    result.cacheState = state;
    result.providerVersion = kProviderVersion;
    cache_->set(scheduleKey(code), result);
    if (writeFile && diskCache_) {
        try {
            diskCache_->save(code, result.schedule, fetchedAtEpochMs);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& e) {
            infrastructure::diagnosticFailure("ZuzuroVaroDar 费率磁盘缓存写入失败: ", e);
        }
    }
    return result;
}

} // namespace lkx::marketdata::repository
