#include "marketdata/cache/QuoteCacheStore.h"

#include "marketdata/infrastructure/TextDecoder.h"
#include "marketdata/model/MarketDataJson.h"

namespace lkx::marketdata::cache {

QuoteCacheStore::QuoteCacheStore(infrastructure::FileStore& disk, std::string path)
    : disk_(disk), path_(std::move(path))
{
}

QuotesCache QuoteCacheStore::load() const
{
    const auto bytes = disk_.read(path_);
    if (!bytes)
        return {};
    try {
        // Malformed UTF-8 becomes U+FFFD rather than failing the whole file.
        const std::string text = infrastructure::decodeCharset(*bytes, std::nullopt);
        return model::readJsonText<QuotesCache>(text, {.ignoreUnknownKeys = true});
    } catch (const std::exception&) {
        return {};
    }
}

bool QuoteCacheStore::save(const QuotesCache& cache)
{
    const std::string text = model::writeJsonText(cache, {.encodeDefaults = true});
    return disk_.write(path_, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

} // namespace lkx::marketdata::cache
