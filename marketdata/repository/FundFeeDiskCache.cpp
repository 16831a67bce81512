#include "marketdata/repository/FundFeeDiskCache.h"

#include "marketdata/cache/JsonFiles.h"
#include "marketdata/model/MarketDataJson.h"

#include <stdexcept>

namespace lkx::marketdata::repository {
namespace {

// The content of one fee file.
struct Envelope {
    std::int32_t schemaVersion = 0;
    std::int32_t providerVersion = 0;
    std::string code{};
    ledger::FeeSchedule schedule{};
    std::int64_t fetchedAtEpochMs = 0;

    static constexpr std::string_view kTypeName = "Envelope";
    static constexpr auto fields()
    {
        using common::required;
        return std::tuple{required("schemaVersion", &Envelope::schemaVersion),
                          required("providerVersion", &Envelope::providerVersion), required("code", &Envelope::code),
                          required("schedule", &Envelope::schedule),
                          required("fetchedAtEpochMs", &Envelope::fetchedAtEpochMs)};
    }
    LKX_RECORD(Envelope)
};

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
    // A code is placed into a file name only when it cannot leave the cache folder.
    if (!infrastructure::isSafeFileNamePart(code))
        return std::nullopt;
    const std::string key = cacheKey(code);
    const auto bytes = store_.read(key);
    if (!bytes)
        return std::nullopt;
    Envelope envelope;
    try {
        envelope = model::readJsonText<Envelope>(cache::utf8TextOf(*bytes), {.ignoreUnknownKeys = true});
    } catch (const std::exception&) {
        store_.remove(key);
        return std::nullopt;
    }
    if (envelope.schemaVersion != kSchemaVersion || envelope.providerVersion != kProviderVersion ||
        envelope.code != code) {
        store_.remove(key);
        return std::nullopt;
    }
    const bool fresh = cache::isFreshAt(now_(), envelope.fetchedAtEpochMs, kFreshForMs);
    return Loaded{std::move(envelope.schedule), envelope.fetchedAtEpochMs, fresh};
}

void FundFeeDiskCache::save(const std::string& code, const ledger::FeeSchedule& schedule, std::int64_t fetchedAtEpochMs)
{
    if (!infrastructure::isSafeFileNamePart(code))
        throw std::invalid_argument("基金代码不能用作文件名：" + code);
    const Envelope envelope{kSchemaVersion, kProviderVersion, code, schedule, fetchedAtEpochMs};
    const std::string key = cacheKey(code);
    if (!store_.write(key, cache::bytesOf(model::writeJsonText(envelope))))
        throw std::runtime_error("费率文件写入失败：" + key);
}

} // namespace lkx::marketdata::repository
