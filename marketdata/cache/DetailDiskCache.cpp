#include "marketdata/cache/DetailDiskCache.h"

#include "marketdata/cache/JsonFiles.h"
#include "marketdata/model/MarketDataJson.h"

namespace lkx::marketdata::cache {
namespace {

std::optional<std::string> keyOf(std::string_view code)
{
    if (!infrastructure::isSafeFileNamePart(code))
        return std::nullopt;
    return "fund-detail/" + std::string(code) + ".json";
}

} // namespace

DetailDiskCache::DetailDiskCache(infrastructure::FileStore& store) : store_(store) {}

std::optional<model::FundDetail> DetailDiskCache::load(std::string_view code) const
{
    const auto key = keyOf(code);
    if (!key)
        return std::nullopt;
    const auto bytes = store_.read(*key);
    if (!bytes)
        return std::nullopt;
    try {
        return model::readJsonText<model::FundDetail>(utf8TextOf(*bytes), {.ignoreUnknownKeys = true});
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool DetailDiskCache::save(const model::FundDetail& detail, std::string_view code)
{
    const auto key = keyOf(code);
    if (!key)
        return false;
    return store_.write(*key, bytesOf(model::writeJsonText(detail)));
}

} // namespace lkx::marketdata::cache
