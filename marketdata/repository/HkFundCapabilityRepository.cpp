#include "marketdata/repository/HkFundCapabilityRepository.h"

#include "core/common/Clock.h"
#include "core/common/Days.h"
#include "core/quotes/HkMutualFundCapability.h"
#include "marketdata/cache/HkFundCapabilityDiskCache.h"
#include "marketdata/infrastructure/Diagnostics.h"
#include "marketdata/infrastructure/OperationCancelled.h"
#include "marketdata/infrastructure/SingleFlight.h"
#include "marketdata/model/Temporal.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <vector>

namespace lkx::marketdata::repository {
namespace {

using model::HkFundCapabilityCacheState;
using model::HkFundCapabilityResult;
using model::HkFundCurrency;
using model::HkFundCurrencyCapability;
using model::HkFundDirectoryEntry;
using model::HkFundIdentityObservation;
using model::HkFundIdentityState;
using model::HkFundSource;

constexpr std::string_view kDanjuanFailure = "HkFundCapability: 蛋卷身份探测失败: ";
constexpr std::string_view kDirectoryFailure = "HkFundCapability: 东财目录获取失败: ";

std::string positiveKey(const std::string& code)
{
    return cache::cacheKey("hk-cap", code);
}

std::string negativeKey(const std::string& code)
{
    return cache::cacheKey("hk-cap-neg", code);
}

std::optional<std::string> errorCodeFor(quotes::HkFundIdentityState identity,
                                        quotes::HkFundCurrencyCapability capability)
{
    switch (identity) {
    case quotes::HkFundIdentityState::CONFLICT:
        return std::string(model::HkFundErrorCodes::IDENTITY_CONFLICT);
    case quotes::HkFundIdentityState::CANDIDATE_UNVERIFIED:
    case quotes::HkFundIdentityState::FETCH_FAILED:
        return std::string(model::HkFundErrorCodes::IDENTITY_UNVERIFIED);
    case quotes::HkFundIdentityState::VERIFIED_HK_MUTUAL_FUND:
        if (capability == quotes::HkFundCurrencyCapability::UNSUPPORTED_FOREIGN)
            return std::string(model::HkFundErrorCodes::CURRENCY_UNSUPPORTED);
        if (capability == quotes::HkFundCurrencyCapability::UNKNOWN)
            return std::string(model::HkFundErrorCodes::CURRENCY_UNVERIFIED);
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

HkFundCapabilityResult notCandidate(const std::string& code)
{
    HkFundCapabilityResult result;
    result.code = code;
    result.isCandidate = false;
    result.identity = quotes::HkFundIdentityState::NOT_CANDIDATE;
    result.currency = quotes::HkFundCurrency::UNKNOWN;
    result.currencyCapability = quotes::HkFundCurrencyCapability::UNKNOWN;
    result.cacheState = HkFundCapabilityCacheState::UNAVAILABLE;
    return result;
}

// The form of an unverified, failed or conflicting probe: nothing but the state and its code.
HkFundCapabilityResult unavailable(const std::string& code, quotes::HkFundIdentityState identity)
{
    HkFundCapabilityResult result = notCandidate(code);
    result.isCandidate = true;
    result.identity = identity;
    result.lastErrorCode = errorCodeFor(identity, quotes::HkFundCurrencyCapability::UNKNOWN);
    return result;
}

HkFundCapabilityResult resultFromDisk(const cache::LoadedCapability& record)
{
    HkFundCapabilityResult result;
    result.code = record.code;
    result.isCandidate = true;
    result.identity = record.identity;
    result.currency = record.currency;
    result.currencyCapability = quotes::toCapability(record.currency);
    result.hkfcode = record.hkfcode;
    result.name = record.name;
    result.foundDateEpochDay = record.foundDateEpochDay;
    result.cacheState = record.isFresh ? HkFundCapabilityCacheState::FRESH : HkFundCapabilityCacheState::STALE;
    result.observedAtEpochMillis = record.observedAtEpochMillis;
    result.identitySource = record.identitySource;
    if (record.identity == quotes::HkFundIdentityState::VERIFIED_HK_MUTUAL_FUND)
        result.currencySource = HkFundSource::EAST_MONEY_OVERSEAS;
    result.lastErrorCode = errorCodeFor(result.identity, result.currencyCapability);
    return result;
}

const HkFundDirectoryEntry* findEntry(const std::vector<HkFundDirectoryEntry>& entries, const std::string& code)
{
    const auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.code == code; });
    return it == entries.end() ? nullptr : &*it;
}

// A plain mutex whose waiters can be cancelled: the directory walk runs under it for up to 21
// requests, and a caller that gives up must not wait for the end of someone else's walk.
class CancellableMutex {
  public:
    void lock(std::stop_token stop)
    {
        std::unique_lock guard(mutex_);
        if (!released_.wait(guard, stop, [&] { return !held_; }))
            throw infrastructure::OperationCancelled{};
        held_ = true;
    }

    void unlock()
    {
        {
            std::lock_guard guard(mutex_);
            held_ = false;
        }
        // Every waiter wakes: one that was cancelled meanwhile must not swallow the wake-up.
        released_.notify_all();
    }

  private:
    std::mutex mutex_;
    std::condition_variable_any released_;
    bool held_ = false;
};

class CancellableLock {
  public:
    CancellableLock(CancellableMutex& mutex, std::stop_token stop) : mutex_(mutex) { mutex_.lock(std::move(stop)); }
    ~CancellableLock() { mutex_.unlock(); }
    CancellableLock(const CancellableLock&) = delete;
    CancellableLock& operator=(const CancellableLock&) = delete;

  private:
    CancellableMutex& mutex_;
};

} // namespace

struct HkFundCapabilityRepository::State {
    // A directory as it was loaded. A directory cut short by the walk's page ceiling is kept in
    // memory only: a code it does not list proves nothing.
    struct Directory {
        std::shared_ptr<const std::vector<HkFundDirectoryEntry>> entries;
        std::int64_t fetchedAtEpochMillis = 0;
        bool isComplete = true;

        const HkFundDirectoryEntry* find(const std::string& code) const { return findEntry(*entries, code); }
    };

    struct MergeInputs {
        std::optional<HkFundIdentityObservation> emObservation;
        std::optional<HkFundIdentityObservation> djObservation;
        bool emFailed = false;
        bool djFailed = false;
        // The directory the directory observation was read from.
        std::optional<Directory> directory;
    };

    struct IdentityMerge {
        quotes::HkFundIdentityState state = quotes::HkFundIdentityState::FETCH_FAILED;
        std::optional<HkFundSource> source;
        std::optional<std::string> hkfcode;
    };

    State(HkFundCapabilitySources sources, std::shared_ptr<cache::MarketDataCache> cache_,
          std::shared_ptr<infrastructure::FileStore> fileStore_, Clock now_)
        : cache(std::move(cache_)), fileStore(std::move(fileStore_)),
          now(now_ ? std::move(now_) : Clock(common::systemEpochMillis)), overseas(std::move(sources.directory)),
          danjuan(std::move(sources.identity))
    {
        if (fileStore)
            disk.emplace(*fileStore, now);
    }

    HkFundCapabilityResult capability(const std::string& code, bool forceRefresh, std::stop_token stop);
    std::optional<HkFundCapabilityResult> cachedCapability(const std::string& code);
    HkFundCapabilityResult probe(const std::string& code, bool forceRefresh, std::stop_token stop);
    MergeInputs probeObservations(const std::string& code, bool forceRefresh, std::stop_token stop);
    std::optional<Directory> loadDirectory(const std::string& code, bool forceRefresh, std::stop_token stop);
    std::optional<Directory> fetchDirectory(std::int64_t clock, std::stop_token stop);
    std::optional<HkFundCapabilityResult> staleFallback(const std::string& code);
    static IdentityMerge merge(const MergeInputs& inputs);

    std::shared_ptr<cache::MarketDataCache> cache;
    std::shared_ptr<infrastructure::FileStore> fileStore;
    Clock now;
    std::shared_ptr<const provider::HkFundDirectoryProviding> overseas;
    std::shared_ptr<const provider::HkFundIdentityProviding> danjuan;
    std::optional<cache::HkFundCapabilityDiskCache> disk;

    CancellableMutex directoryMutex;
    std::optional<Directory> directory;

    infrastructure::SingleFlight<HkFundCapabilityResult> flights;
};

HkFundCapabilityResult HkFundCapabilityRepository::State::capability(const std::string& code, bool forceRefresh,
                                                                     std::stop_token stop)
{
    if (!quotes::HkMutualFundCandidate::isCandidate(code))
        return notCandidate(code);
    if (!forceRefresh) {
        if (auto held = cache->value<HkFundCapabilityResult>(positiveKey(code), POSITIVE_TTL_SECONDS))
            return *held;
        if (auto held = cache->value<HkFundCapabilityResult>(negativeKey(code), NEGATIVE_TTL_SECONDS))
            return *held;
        if (disk) {
            if (const auto record = disk->loadCapability(code); record && record->isFresh) {
                HkFundCapabilityResult result = resultFromDisk(*record);
                cache->set(positiveKey(code), result);
                return result;
            }
        }
    }
    // Keyed by the code alone: a forced call that joins an unforced probe takes its answer.
    return flights.run(
        code, [&](std::stop_token probeStop) { return probe(code, forceRefresh, probeStop); }, stop);
}

std::optional<HkFundCapabilityResult> HkFundCapabilityRepository::State::cachedCapability(const std::string& code)
{
    if (auto held = cache->value<HkFundCapabilityResult>(positiveKey(code), POSITIVE_TTL_SECONDS))
        return held;
    if (disk) {
        if (const auto record = disk->loadCapability(code)) {
            HkFundCapabilityResult result = resultFromDisk(*record);
            cache->set(positiveKey(code), result);
            return result;
        }
    }
    return std::nullopt;
}

HkFundCapabilityResult HkFundCapabilityRepository::State::probe(const std::string& code, bool forceRefresh,
                                                                std::stop_token stop)
{
    const MergeInputs inputs = probeObservations(code, forceRefresh, stop);
    const IdentityMerge merged = merge(inputs);
    const std::optional<std::int64_t> foundDate =
        inputs.djObservation ? inputs.djObservation->foundDateEpochDay : std::nullopt;

    HkFundCapabilityResult result = unavailable(code, merged.state);
    if (merged.state == quotes::HkFundIdentityState::VERIFIED_HK_MUTUAL_FUND ||
        merged.state == quotes::HkFundIdentityState::VERIFIED_NOT_HK_MUTUAL_FUND) {
        result.foundDateEpochDay = foundDate;
        if (merged.state == quotes::HkFundIdentityState::VERIFIED_HK_MUTUAL_FUND) {
            result.hkfcode = merged.hkfcode;
            const HkFundDirectoryEntry* row = inputs.directory ? inputs.directory->find(code) : nullptr;
            if (row) {
                result.name = row->name;
                result.currency = row->currency;
                result.currencyCapability = quotes::toCapability(row->currency);
                result.currencySource = HkFundSource::EAST_MONEY_OVERSEAS;
            }
        }
        result.lastErrorCode = errorCodeFor(result.identity, result.currencyCapability);
        const std::int64_t observedAt = now();
        result.cacheState = HkFundCapabilityCacheState::FRESH;
        result.observedAtEpochMillis = observedAt;
        result.identitySource = merged.source;
        if (disk) {
            // A file that cannot be written stays as it was; the answer holds in memory.
            disk->saveCapability(code, result.identity, result.currency, result.hkfcode, result.name,
                                 result.foundDateEpochDay, result.identitySource, observedAt, observedAt);
        }
        cache->set(positiveKey(code), result);
        return result;
    }
    if (merged.state == quotes::HkFundIdentityState::CONFLICT) {
        if (disk)
            disk->remove(code);
        cache->set(negativeKey(code), result);
        return result;
    }
    // Unverified or failed: the last verified answer, when one is held, serves while the sources are down.
    if (auto stale = staleFallback(code))
        result = std::move(*stale);
    cache->set(negativeKey(code), result);
    return result;
}

HkFundCapabilityRepository::State::MergeInputs
HkFundCapabilityRepository::State::probeObservations(const std::string& code, bool forceRefresh, std::stop_token stop)
{
    MergeInputs inputs;
    inputs.directory = loadDirectory(code, forceRefresh, stop);
    inputs.emFailed = !inputs.directory;
    if (inputs.directory) {
        const std::int64_t observedAt = now();
        const HkFundDirectoryEntry* row = inputs.directory->find(code);
        // A directory cut short says nothing of a code it does not list.
        if (row || inputs.directory->isComplete) {
            HkFundIdentityObservation observation;
            observation.source = HkFundSource::EAST_MONEY_OVERSEAS;
            observation.code = code;
            observation.state = row ? quotes::HkFundIdentityState::VERIFIED_HK_MUTUAL_FUND
                                    : quotes::HkFundIdentityState::VERIFIED_NOT_HK_MUTUAL_FUND;
            if (row)
                observation.hkfcode = row->hkfcode;
            observation.observedAtEpochMillis = observedAt;
            inputs.emObservation = std::move(observation);
        }
    }

    infrastructure::throwIfStopRequested(stop);
    try {
        inputs.djObservation = danjuan->fetchIdentityObservation(code, stop);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& failure) {
        infrastructure::throwIfStopRequested(stop);
        infrastructure::diagnosticFailure(kDanjuanFailure, failure);
        inputs.djFailed = true;
    }
    return inputs;
}

std::optional<HkFundCapabilityRepository::State::Directory>
HkFundCapabilityRepository::State::loadDirectory(const std::string& code, bool forceRefresh, std::stop_token stop)
{
    CancellableLock lock(directoryMutex, stop);
    const std::int64_t clock = now();

    std::optional<Directory> held;
    if (directory && clock - directory->fetchedAtEpochMillis <= DIRECTORY_TTL_MS) {
        held = directory;
    } else if (disk) {
        if (auto loaded = disk->loadDirectory(); loaded && loaded->isFresh) {
            directory = Directory{std::make_shared<const std::vector<HkFundDirectoryEntry>>(std::move(loaded->entries)),
                                  loaded->fetchedAtEpochMs, true};
            held = directory;
        }
    }
    if (held) {
        // A forced refresh of a code the held directory does not list may be a newly listed
        // fund: reload, unless the held copy is only minutes old (the walk is up to 21 requests).
        const bool reload = forceRefresh && !held->find(code) &&
                            clock - held->fetchedAtEpochMillis >= DIRECTORY_FORCED_RELOAD_MIN_AGE_MS;
        if (!reload)
            return held;
    }
    if (auto fetched = fetchDirectory(clock, stop))
        return fetched;
    return held;
}

std::optional<HkFundCapabilityRepository::State::Directory>
HkFundCapabilityRepository::State::fetchDirectory(std::int64_t clock, std::stop_token stop)
{
    try {
        infrastructure::throwIfStopRequested(stop);
        provider::HkFundDirectory fetched = overseas->fetchDirectory(stop);
        if (fetched.entries.empty())
            return std::nullopt;
        Directory loaded{std::make_shared<const std::vector<HkFundDirectoryEntry>>(std::move(fetched.entries)), clock,
                         fetched.isComplete};
        // The file has no place to say a directory was cut short, so only a whole one is written.
        if (disk && loaded.isComplete)
            disk->saveDirectory(*loaded.entries, clock);
        directory = loaded;
        return loaded;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& failure) {
        infrastructure::throwIfStopRequested(stop);
        infrastructure::diagnosticFailure(kDirectoryFailure, failure);
        return std::nullopt;
    }
}

std::optional<HkFundCapabilityResult> HkFundCapabilityRepository::State::staleFallback(const std::string& code)
{
    if (auto held = cache->peek<HkFundCapabilityResult>(positiveKey(code)))
        return held;
    if (disk) {
        if (const auto record = disk->loadCapability(code))
            return resultFromDisk(*record);
    }
    return std::nullopt;
}

HkFundCapabilityRepository::State::IdentityMerge HkFundCapabilityRepository::State::merge(const MergeInputs& inputs)
{
    IdentityMerge merged;
    if (!inputs.emObservation) {
        merged.state = inputs.djObservation ? quotes::HkFundIdentityState::CANDIDATE_UNVERIFIED
                                            : quotes::HkFundIdentityState::FETCH_FAILED;
        return merged;
    }
    if (inputs.djObservation && inputs.djObservation->state != inputs.emObservation->state) {
        merged.state = quotes::HkFundIdentityState::CONFLICT;
        return merged;
    }
    merged.state = inputs.emObservation->state;
    merged.source = HkFundSource::EAST_MONEY_OVERSEAS;
    merged.hkfcode = inputs.emObservation->hkfcode;
    return merged;
}

HkFundCapabilityRepository::HkFundCapabilityRepository(HkFundCapabilitySources sources,
                                                       std::shared_ptr<cache::MarketDataCache> cache,
                                                       std::shared_ptr<infrastructure::FileStore> fileStore,
                                                       Clock nowEpochMillis)
    : state_(std::make_unique<State>(std::move(sources), std::move(cache), std::move(fileStore),
                                     std::move(nowEpochMillis)))
{
}

HkFundCapabilityRepository::~HkFundCapabilityRepository() = default;

model::HkFundCapabilityResult HkFundCapabilityRepository::capability(const std::string& code, bool forceRefresh,
                                                                     std::stop_token stop)
{
    return state_->capability(quotes::HkMutualFundCandidate::normalize(code), forceRefresh, std::move(stop));
}

std::optional<model::HkFundCapabilityResult> HkFundCapabilityRepository::cachedCapability(const std::string& code)
{
    return state_->cachedCapability(quotes::HkMutualFundCandidate::normalize(code));
}

int HkFundCapabilityRepository::callersInFlight() const
{
    return state_->flights.callers();
}

} // namespace lkx::marketdata::repository
