#include "marketdata/cache/HkFundCapabilityDiskCache.h"

#include "marketdata/cache/CacheFile.h"

namespace lkx::marketdata::cache {
namespace {

using CapabilityEnvelope = CacheEnvelope<"record", CapabilityRecord>;
using DirectoryEnvelope = CacheEnvelope<"rows", std::vector<DirectoryRow>>;

std::optional<std::string> capabilityKey(std::string_view code)
{
    return codeFileKey("hk-fund-capability", code);
}

} // namespace

HkFundCapabilityDiskCache::HkFundCapabilityDiskCache(infrastructure::FileStore& fileStore, Clock nowMs)
    : store_(fileStore), now_(std::move(nowMs))
{
}

std::optional<LoadedCapability> HkFundCapabilityDiskCache::loadCapability(std::string_view code) const
{
    const auto key = capabilityKey(code);
    if (!key)
        return std::nullopt;
    const auto envelope = loadEnvelope<CapabilityEnvelope>(store_, *key, {.schemaVersion = SCHEMA_VERSION});
    if (!envelope)
        return std::nullopt;
    const auto identity = common::enumFromName<model::HkFundIdentityState>(envelope->payload.identity);
    const auto currency = common::enumFromName<model::HkFundCurrency>(envelope->payload.currency);
    if (envelope->payload.code != code || !identity || !currency) {
        store_.remove(*key);
        return std::nullopt;
    }
    const CapabilityRecord& r = envelope->payload;
    LoadedCapability out;
    out.code = r.code;
    out.identity = *identity;
    out.currency = *currency;
    out.hkfcode = r.hkfcode;
    out.name = r.name;
    out.foundDateEpochDay = r.foundDateEpochDay;
    // A source this version does not know is simply not known; the file stays.
    out.identitySource = r.identitySource ? common::enumFromName<model::HkFundSource>(*r.identitySource) : std::nullopt;
    out.observedAtEpochMillis = r.observedAtEpochMillis;
    out.fetchedAtEpochMs = envelope->fetchedAtEpochMs;
    out.isFresh = isFreshAt(now_(), envelope->fetchedAtEpochMs, CAPABILITY_TTL_MS);
    return out;
}

bool HkFundCapabilityDiskCache::saveCapability(
    std::string_view code, model::HkFundIdentityState identity, model::HkFundCurrency currency,
    const std::optional<std::string>& hkfcode, const std::optional<std::string>& name,
    std::optional<std::int64_t> foundDateEpochDay, std::optional<model::HkFundSource> identitySource,
    std::optional<std::int64_t> observedAtEpochMillis, std::int64_t fetchedAtEpochMs)
{
    const auto key = capabilityKey(code);
    if (!key)
        return false;
    CapabilityEnvelope envelope;
    envelope.schemaVersion = SCHEMA_VERSION;
    envelope.payload.code = std::string(code);
    envelope.payload.identity = std::string(common::enumName(identity));
    envelope.payload.currency = std::string(common::enumName(currency));
    envelope.payload.hkfcode = hkfcode;
    envelope.payload.name = name;
    envelope.payload.foundDateEpochDay = foundDateEpochDay;
    if (identitySource)
        envelope.payload.identitySource = std::string(common::enumName(*identitySource));
    envelope.payload.observedAtEpochMillis = observedAtEpochMillis;
    envelope.fetchedAtEpochMs = fetchedAtEpochMs;
    return writeRecordFile(store_, *key, envelope);
}

void HkFundCapabilityDiskCache::remove(std::string_view code)
{
    if (const auto key = capabilityKey(code))
        store_.remove(*key);
}

std::optional<LoadedDirectory> HkFundCapabilityDiskCache::loadDirectory() const
{
    const std::string key(kDirectoryKey);
    const auto envelope = loadEnvelope<DirectoryEnvelope>(store_, key, {.schemaVersion = DIRECTORY_SCHEMA_VERSION});
    if (!envelope)
        return std::nullopt;
    if (envelope->payload.empty()) {
        store_.remove(key);
        return std::nullopt;
    }
    LoadedDirectory out;
    for (const auto& row : envelope->payload) {
        const auto currency = common::enumFromName<model::HkFundCurrency>(row.currency);
        if (!currency)
            continue;
        out.entries.push_back({row.code, row.hkfcode, row.name, row.currencyRaw, *currency, row.navDateEpochDay,
                               row.nav, row.navChangeRate, row.purchasableRaw});
    }
    if (out.entries.empty()) {
        store_.remove(key);
        return std::nullopt;
    }
    out.fetchedAtEpochMs = envelope->fetchedAtEpochMs;
    out.isFresh = isFreshAt(now_(), envelope->fetchedAtEpochMs, CAPABILITY_TTL_MS);
    return out;
}

bool HkFundCapabilityDiskCache::saveDirectory(const std::vector<model::HkFundDirectoryEntry>& entries,
                                              std::int64_t fetchedAtEpochMs)
{
    DirectoryEnvelope envelope;
    envelope.schemaVersion = DIRECTORY_SCHEMA_VERSION;
    envelope.fetchedAtEpochMs = fetchedAtEpochMs;
    envelope.payload.reserve(entries.size());
    for (const auto& e : entries)
        envelope.payload.push_back({e.code, e.hkfcode, e.name, e.currencyRaw, std::string(common::enumName(e.currency)),
                                    e.navDateEpochDay, e.nav, e.navChangeRate, e.purchasableRaw});
    return writeRecordFile(store_, std::string(kDirectoryKey), envelope);
}

} // namespace lkx::marketdata::cache
