#include "marketdata/repository/FundAssetProfileRepository.h"

#include "core/common/Clock.h"
#include "marketdata/cache/JsonFiles.h"
#include "marketdata/error/MarketDataError.h"
#include "marketdata/infrastructure/Diagnostics.h"
#include "marketdata/infrastructure/OperationCancelled.h"

#include <exception>
#include <new>
#include <stdexcept>

namespace lkx::marketdata::repository {
namespace {

using model::FundAssetProfile;
using Outcome = model::FundAssetProfileOutcome;

std::string profileKey(const std::string& code)
{
    return cache::cacheKey("asset-class", code);
}
std::string failureKey(const std::string& code)
{
    return cache::cacheKey("asset-class-fail", code);
}

} // namespace

FundAssetProfileRepository::FundAssetProfileRepository(FundAssetProfileSources sources,
                                                       std::shared_ptr<FundDataRepository> fundDataRepository,
                                                       std::shared_ptr<cache::MarketDataCache> cache,
                                                       std::shared_ptr<infrastructure::FileStore> fileStore,
                                                       Clock nowEpochMillis, Delay delay)
    : fundDataRepository_(std::move(fundDataRepository)), cache_(std::move(cache)),
      now_(nowEpochMillis ? std::move(nowEpochMillis) : Clock(common::systemEpochMillis)),
      allocations_(std::move(sources.allocations)), fileStore_(std::move(fileStore)),
      batchScheduler_(delay ? std::move(delay) : Delay(infrastructure::RequestBatchScheduler::sleepPause))
{
    if (fileStore_)
        diskCache_.emplace(*fileStore_, now_);
}

std::map<std::string, Outcome> FundAssetProfileRepository::loadProfiles(const std::vector<std::string>& codes,
                                                                        bool forceRefresh, std::stop_token stop)
{
    std::map<std::string, Outcome> answers;
    std::vector<std::string> toFetch;
    for (const std::string& code : infrastructure::RequestBatchScheduler::normalize(codes)) {
        infrastructure::throwIfStopRequested(stop);
        auto cached = cachedOutcome(code);
        const bool fresh = cached && cached->get<Outcome::Fresh>() != nullptr;
        if (cached)
            answers.insert_or_assign(code, std::move(*cached));
        if (!fresh || forceRefresh)
            toFetch.push_back(code);
    }
    if (toFetch.empty())
        return answers;

    auto fetched = batchScheduler_.runInBatches(
        toFetch, kBatchSize, kBatchDelayMs,
        [this, forceRefresh](const std::string& code, std::stop_token itemStop) {
            return singleFlight(code, forceRefresh, std::move(itemStop));
        },
        stop);
    for (auto& [code, outcome] : fetched) {
        auto held = answers.find(code);
        // A stale profile is worth more to the caller than the news that its refresh failed.
        if (outcome.get<Outcome::Error>() && held != answers.end() && held->second.get<Outcome::Stale>())
            continue;
        answers.insert_or_assign(code, std::move(outcome));
    }
    return answers;
}

std::optional<Outcome> FundAssetProfileRepository::cachedOutcome(const std::string& code)
{
    if (auto profile = cache_->value<FundAssetProfile>(profileKey(code), kProfileMaxAgeSeconds)) {
        if (cache::isFreshAt(now_(), profile->fetchedAtEpochMs, kFreshForMs))
            return Outcome(Outcome::Fresh{std::move(*profile)});
        return Outcome(Outcome::Stale{std::move(*profile)});
    }
    if (!diskCache_)
        return std::nullopt;
    auto loaded = diskCache_->load(code);
    if (!loaded)
        return std::nullopt;
    cache_->set(profileKey(code), loaded->profile);
    if (loaded->isFresh)
        return Outcome(Outcome::Fresh{std::move(loaded->profile)});
    return Outcome(Outcome::Stale{std::move(loaded->profile)});
}

Outcome FundAssetProfileRepository::singleFlight(const std::string& code, bool forceRefresh, std::stop_token stop)
{
    // Keyed by code only: a forced caller that joins an unforced fetch receives its outcome.
    return inFlight_.run(
        code, [&](std::stop_token fetchStop) { return fetchProfile(code, forceRefresh, fetchStop); }, stop);
}

Outcome FundAssetProfileRepository::fetchProfile(const std::string& code, bool forceRefresh, std::stop_token stop)
{
    if (!forceRefresh && cache_->value<bool>(failureKey(code), kFailureCoolDownSeconds).value_or(false))
        return Outcome::Error{"资产配置抓取失败，冷却中"};

    std::optional<model::FundTypeReference> typeReference;
    if (fundDataRepository_) {
        try {
            typeReference = fundDataRepository_->fundTypeReference(code, stop);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception&) {
            // The type lookup answers nothing for its own failures; an unexpected one is the same.
            infrastructure::throwIfStopRequested(stop);
        }
    }

    std::optional<FundAssetProfile> allocation;
    try {
        allocation = fetchAllocationWithFallback(code, stop);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        // A request torn down by a stop is a cancellation, never a reason to cool down.
        infrastructure::throwIfStopRequested(stop);
        cache_->set(failureKey(code), true);
        return Outcome::Error{e.what()};
    }

    if (!allocation && !typeReference)
        return Outcome::Missing{};
    FundAssetProfile profile;
    if (allocation) {
        profile = std::move(*allocation);
    } else {
        profile.code = code;
        profile.fetchedAtEpochMs = now_();
        profile.source = model::FundAssetProfileSource::MOBILE_ALLOCATION;
    }
    profile.typeLabel = typeReference ? typeReference->typeLabel : std::nullopt;
    profile.typeCode = typeReference ? typeReference->typeCode : std::nullopt;
    profile.indexCode = typeReference ? typeReference->indexCode : std::nullopt;

    cache_->set(profileKey(code), profile);
    if (diskCache_) {
        try {
            if (!diskCache_->save(profile))
                throw std::runtime_error("资产配置文件写入失败：asset-class/" + code + ".json");
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& e) {
            infrastructure::diagnosticFailure("ZuzuroVaroDar 资产配置磁盘缓存写入失败: ", e);
        }
    }
    cache_->remove(failureKey(code));
    return Outcome::Fresh{std::move(profile)};
}

std::optional<FundAssetProfile> FundAssetProfileRepository::fetchAllocationWithFallback(const std::string& code,
                                                                                        std::stop_token stop)
{
    try {
        infrastructure::throwIfStopRequested(stop);
        return allocations_->fetchAllocation(code, stop);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        infrastructure::throwIfStopRequested(stop);
        infrastructure::diagnosticFailure("ZuzuroVaroDar 资产配置主源失败，降级 pingzhongdata: ", e);
    }
    if (!fundDataRepository_)
        throw error::MarketDataError::ParseFailed("资产配置主源失败且降级源无配置数据");
    infrastructure::throwIfStopRequested(stop);
    const model::FundDetail detail = fundDataRepository_->fetchFundDetail(code, stop);
    if (!detail.assetAllocation)
        throw error::MarketDataError::ParseFailed("资产配置主源失败且降级源无配置数据");
    const model::AssetAllocation& a = *detail.assetAllocation;
    FundAssetProfile profile;
    profile.code = code;
    profile.stockPercent = a.stockRatio;
    profile.bondPercent = a.bondRatio;
    profile.cashPercent = a.cashRatio;
    profile.netAsset = a.netAsset;
    profile.allocationQuarter = a.quarter;
    profile.fetchedAtEpochMs = now_();
    profile.source = model::FundAssetProfileSource::PINGZHONGDATA;
    return profile;
}

} // namespace lkx::marketdata::repository
