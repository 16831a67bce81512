#include "marketdata/cache/FundAssetProfileDiskCache.h"

#include "marketdata/cache/JsonFiles.h"
#include "marketdata/model/MarketDataJson.h"

namespace lkx::marketdata::cache {
namespace {

std::optional<std::string> keyOf(std::string_view code)
{
    if (!infrastructure::isSafeFileNamePart(code))
        return std::nullopt;
    return "asset-class/" + std::string(code) + ".json";
}

} // namespace

FundAssetProfileDiskCache::FundAssetProfileDiskCache(infrastructure::FileStore& store, Clock nowEpochMillis)
    : store_(store), now_(std::move(nowEpochMillis))
{
}

std::optional<LoadedProfile> FundAssetProfileDiskCache::load(std::string_view code) const
{
    const auto key = keyOf(code);
    if (!key)
        return std::nullopt;
    const auto bytes = store_.read(*key);
    if (!bytes)
        return std::nullopt;
    FundAssetProfileEnvelope envelope;
    try {
        envelope = model::readJsonText<FundAssetProfileEnvelope>(utf8TextOf(*bytes), {.ignoreUnknownKeys = true});
    } catch (const std::exception&) {
        store_.remove(*key);
        return std::nullopt;
    }
    if (envelope.schemaVersion != 1 || envelope.profile.code != code || envelope.source != envelope.profile.source) {
        store_.remove(*key);
        return std::nullopt;
    }
    return LoadedProfile{envelope.profile, envelope.fetchedAtEpochMs,
                         isFreshAt(now_(), envelope.fetchedAtEpochMs, kFreshForMs)};
}

bool FundAssetProfileDiskCache::save(const model::FundAssetProfile& profile)
{
    const auto key = keyOf(profile.code);
    if (!key)
        return false;
    const FundAssetProfileEnvelope envelope{1, profile, profile.fetchedAtEpochMs, profile.source};
    return store_.write(*key, bytesOf(model::writeJsonText(envelope)));
}

} // namespace lkx::marketdata::cache
