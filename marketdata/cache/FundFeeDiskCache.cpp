#include "marketdata/cache/FundFeeDiskCache.h"

#include "marketdata/cache/CacheFile.h"

#include <stdexcept>

namespace lkx::marketdata::cache {
namespace {

using FeeEnvelope = CacheEnvelope<"schedule", ledger::FeeSchedule>;

} // namespace

FundFeeDiskCache::FundFeeDiskCache(infrastructure::FileStore& store, Clock nowEpochMillis)
    : store_(store), now_(std::move(nowEpochMillis))
{
}

std::string FundFeeDiskCache::cacheKey(std::string_view code)
{
    return "fee/" + std::string(code) + ".json";
}

std::optional<FundFeeDiskCache::Loaded> FundFeeDiskCache::load(const std::string& code) const
{
    const auto key = codeFileKey("fee", code);
    if (!key)
        return std::nullopt;
    auto envelope = loadEnvelope<FeeEnvelope>(
        store_, *key, {.schemaVersion = kSchemaVersion, .providerVersion = kProviderVersion, .code = code});
    if (!envelope)
        return std::nullopt;
    const bool fresh = isFreshAt(now_(), envelope->fetchedAtEpochMs, kFreshForMs);
    return Loaded{std::move(envelope->payload), envelope->fetchedAtEpochMs, fresh};
}

void FundFeeDiskCache::save(const std::string& code, const ledger::FeeSchedule& schedule, std::int64_t fetchedAtEpochMs)
{
    const auto key = codeFileKey("fee", code);
    if (!key)
        throw std::invalid_argument("基金代码不能用作文件名：" + code);
    const FeeEnvelope envelope{kSchemaVersion, kProviderVersion, code, schedule, fetchedAtEpochMs, std::nullopt};
    if (!writeRecordFile(store_, *key, envelope))
        throw std::runtime_error("费率文件写入失败：" + *key);
}

} // namespace lkx::marketdata::cache
