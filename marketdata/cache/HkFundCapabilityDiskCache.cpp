#include "marketdata/cache/HkFundCapabilityDiskCache.h"

#include "marketdata/cache/JsonFiles.h"
#include "marketdata/model/MarketDataJson.h"

namespace lkx::marketdata::cache {
namespace {

std::optional<std::string> capabilityKey(std::string_view code)
{
    if (!infrastructure::isSafeFileNamePart(code))
        return std::nullopt;
    return "hk-fund-capability/" + std::string(code) + ".json";
}

template <class R> std::optional<R> readEnvelope(const std::vector<std::uint8_t>& bytes)
{
    try {
        return model::readJsonText<R>(utf8TextOf(bytes), {.ignoreUnknownKeys = true});
    } catch (const std::exception&) {
        return std::nullopt;
    }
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
    const auto bytes = store_.read(*key);
    if (!bytes)
        return std::nullopt;
    const auto envelope = readEnvelope<CapabilityEnvelope>(*bytes);
    const auto identity =
        envelope ? common::enumFromName<model::HkFundIdentityState>(envelope->record.identity) : std::nullopt;
    const auto currency =
        envelope ? common::enumFromName<model::HkFundCurrency>(envelope->record.currency) : std::nullopt;
    if (!envelope || envelope->schemaVersion != SCHEMA_VERSION || envelope->record.code != code || !identity ||
        !currency) {
        store_.remove(*key);
        return std::nullopt;
    }
    const CapabilityRecord& r = envelope->record;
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
    envelope.record.code = std::string(code);
    envelope.record.identity = std::string(common::enumName(identity));
    envelope.record.currency = std::string(common::enumName(currency));
    envelope.record.hkfcode = hkfcode;
    envelope.record.name = name;
    envelope.record.foundDateEpochDay = foundDateEpochDay;
    if (identitySource)
        envelope.record.identitySource = std::string(common::enumName(*identitySource));
    envelope.record.observedAtEpochMillis = observedAtEpochMillis;
    envelope.fetchedAtEpochMs = fetchedAtEpochMs;
    return store_.write(*key, bytesOf(model::writeJsonText(envelope)));
}

void HkFundCapabilityDiskCache::remove(std::string_view code)
{
    if (const auto key = capabilityKey(code))
        store_.remove(*key);
}

std::optional<LoadedDirectory> HkFundCapabilityDiskCache::loadDirectory() const
{
    const std::string key(kDirectoryKey);
    const auto bytes = store_.read(key);
    if (!bytes)
        return std::nullopt;
    const auto envelope = readEnvelope<DirectoryEnvelope>(*bytes);
    if (!envelope || envelope->schemaVersion != DIRECTORY_SCHEMA_VERSION || envelope->rows.empty()) {
        store_.remove(key);
        return std::nullopt;
    }
    LoadedDirectory out;
    for (const auto& row : envelope->rows) {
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
    envelope.rows.reserve(entries.size());
    for (const auto& e : entries)
        envelope.rows.push_back({e.code, e.hkfcode, e.name, e.currencyRaw, std::string(common::enumName(e.currency)),
                                 e.navDateEpochDay, e.nav, e.navChangeRate, e.purchasableRaw});
    return store_.write(std::string(kDirectoryKey), bytesOf(model::writeJsonText(envelope)));
}

} // namespace lkx::marketdata::cache
