#include "marketdata/cache/DetailDiskCache.h"

#include "marketdata/cache/CacheFile.h"

namespace lkx::marketdata::cache {
namespace {

std::optional<std::string> keyOf(std::string_view code)
{
    return codeFileKey("fund-detail", code);
}

} // namespace

DetailDiskCache::DetailDiskCache(infrastructure::FileStore& store) : store_(store) {}

std::optional<model::FundDetail> DetailDiskCache::load(std::string_view code) const
{
    const auto key = keyOf(code);
    return key ? readRecordFile<model::FundDetail>(store_, *key) : std::nullopt;
}

bool DetailDiskCache::save(const model::FundDetail& detail, std::string_view code)
{
    const auto key = keyOf(code);
    return key && writeRecordFile(store_, *key, detail);
}

} // namespace lkx::marketdata::cache
