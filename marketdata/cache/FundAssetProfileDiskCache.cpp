#include "marketdata/cache/FundAssetProfileDiskCache.h"

#include "marketdata/cache/CacheFile.h"

namespace lkx::marketdata::cache {
namespace {

using ProfileEnvelope = CacheEnvelope<"profile", model::FundAssetProfile>;
constexpr EnvelopeStamp kStamp{.schemaVersion = 1};

std::string sourceName(model::FundAssetProfileSource source)
{
    return std::string(common::serialName(source));
}

} // namespace

FundAssetProfileDiskCache::FundAssetProfileDiskCache(infrastructure::FileStore& store, Clock nowEpochMillis)
    : store_(store), now_(std::move(nowEpochMillis))
{
}

std::optional<LoadedProfile> FundAssetProfileDiskCache::load(std::string_view code) const
{
    const auto key = codeFileKey("asset-class", code);
    if (!key)
        return std::nullopt;
    const auto envelope = loadEnvelope<ProfileEnvelope>(store_, *key, kStamp);
    if (!envelope)
        return std::nullopt;
    if (envelope->payload.code != code || envelope->source != sourceName(envelope->payload.source)) {
        store_.remove(*key);
        return std::nullopt;
    }
    return LoadedProfile{envelope->payload, envelope->fetchedAtEpochMs,
                         isFreshAt(now_(), envelope->fetchedAtEpochMs, kFreshForMs)};
}

bool FundAssetProfileDiskCache::save(const model::FundAssetProfile& profile)
{
    const auto key = codeFileKey("asset-class", profile.code);
    if (!key)
        return false;
    ProfileEnvelope envelope;
    envelope.schemaVersion = kStamp.schemaVersion;
    envelope.payload = profile;
    envelope.fetchedAtEpochMs = profile.fetchedAtEpochMs;
    envelope.source = sourceName(profile.source);
    return writeRecordFile(store_, *key, envelope);
}

} // namespace lkx::marketdata::cache
