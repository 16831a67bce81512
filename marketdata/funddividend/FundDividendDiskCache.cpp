#include "marketdata/funddividend/FundDividendDiskCache.h"

#include "marketdata/cache/CacheFile.h"

#include <stdexcept>

namespace lkx::marketdata::funddividend {
namespace {

using DividendEnvelope = cache::CacheEnvelope<"records", std::vector<FundDividendRecord>>;

} // namespace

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
    const auto key = cache::codeFileKey("funddiv", code);
    if (!key)
        return std::nullopt;
    auto envelope = cache::loadEnvelope<DividendEnvelope>(
        store_, *key, {.schemaVersion = SCHEMA_VERSION, .providerVersion = PROVIDER_VERSION, .code = code});
    if (!envelope)
        return std::nullopt;
    LoadedFundDividends loaded;
    loaded.records = std::move(envelope->payload);
    loaded.fetchedAtEpochMs = envelope->fetchedAtEpochMs;
    loaded.isFresh = cache::isFreshAt(now_(), envelope->fetchedAtEpochMs, FRESH_MS);
    return loaded;
}

void FundDividendDiskCache::save(const std::string& code, const std::vector<FundDividendRecord>& records,
                                 std::int64_t fetchedAtEpochMs)
{
    const auto key = cache::codeFileKey("funddiv", code);
    if (!key)
        return;
    const DividendEnvelope envelope{SCHEMA_VERSION, PROVIDER_VERSION, code, records, fetchedAtEpochMs, std::nullopt};
    if (!cache::writeRecordFile(store_, *key, envelope))
        throw std::runtime_error("无法写入文件 " + *key);
}

} // namespace lkx::marketdata::funddividend
