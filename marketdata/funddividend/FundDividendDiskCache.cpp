#include "marketdata/funddividend/FundDividendDiskCache.h"

#include "marketdata/cache/JsonFiles.h"
#include "marketdata/model/MarketDataJson.h"

#include <stdexcept>

namespace lkx::marketdata::funddividend {

FundDividendDiskCache::FundDividendDiskCache(infrastructure::FileStore& store, Clock nowEpochMillis)
    : store_(store), now_(std::move(nowEpochMillis))
{
}

std::string FundDividendDiskCache::cacheKey(std::string_view code)
{
    return "funddiv/" + std::string(code) + ".json";
}

std::optional<LoadedFundDividends> FundDividendDiskCache::load(const std::string& code) const
{
    if (!infrastructure::isSafeFileNamePart(code))
        return std::nullopt;
    const std::string key = cacheKey(code);
    const auto bytes = store_.read(key);
    if (!bytes)
        return std::nullopt;
    FundDividendEnvelope envelope;
    bool valid = false;
    try {
        envelope = model::readJsonText<FundDividendEnvelope>(cache::utf8TextOf(*bytes), {.ignoreUnknownKeys = true});
        valid = envelope.schemaVersion == SCHEMA_VERSION && envelope.providerVersion == PROVIDER_VERSION &&
                envelope.code == code;
    } catch (const common::JsonDecodeError&) {
    }
    if (!valid) {
        store_.remove(key);
        return std::nullopt;
    }
    LoadedFundDividends loaded;
    loaded.records = std::move(envelope.records);
    loaded.fetchedAtEpochMs = envelope.fetchedAtEpochMs;
    loaded.isFresh = cache::isFreshAt(now_(), envelope.fetchedAtEpochMs, FRESH_MS);
    return loaded;
}

void FundDividendDiskCache::save(const std::string& code, const std::vector<FundDividendRecord>& records,
                                 std::int64_t fetchedAtEpochMs)
{
    if (!infrastructure::isSafeFileNamePart(code))
        return;
    FundDividendEnvelope envelope;
    envelope.code = code;
    envelope.records = records;
    envelope.fetchedAtEpochMs = fetchedAtEpochMs;
    const std::string text = model::writeJsonText(envelope);
    const std::string key = cacheKey(code);
    if (!store_.write(key, cache::bytesOf(text)))
        throw std::runtime_error("无法写入文件 " + key);
}

} // namespace lkx::marketdata::funddividend
