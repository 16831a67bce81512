#include "marketdata/cache/QuoteCacheStore.h"

#include "core/common/Record.h"
#include "marketdata/infrastructure/TextDecoder.h"
#include "marketdata/model/MarketDataJson.h"

#include <cmath>
#include <type_traits>

namespace lkx::marketdata::cache {
namespace {

// The quote as it can be written: a figure or a time without a JSON form (NaN, an infinity, an
// instant beyond the ISO years) is left out, so one bad quote cannot lose the whole snapshot.
template <class Quote> Quote storable(Quote quote)
{
    lkx::common::applyFields(
        [&](const auto&... f) {
            (
                [&] {
                    auto& value = quote.*(f.member);
                    using T = std::remove_cvref_t<decltype(value)>;
                    if constexpr (std::is_same_v<T, std::optional<double>>) {
                        if (value && !std::isfinite(*value))
                            value.reset();
                    } else if constexpr (std::is_same_v<T, std::optional<model::Instant>>) {
                        if (value && !value->hasIsoText())
                            value.reset();
                    }
                }(),
                ...);
        },
        Quote::fields());
    return quote;
}

} // namespace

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
    QuotesCache stored{.savedAtEpochMs = cache.savedAtEpochMs};
    for (const auto& [key, quote] : cache.fundQuotes)
        stored.fundQuotes.emplace(key, storable(quote));
    for (const auto& [key, quote] : cache.stockQuotes)
        stored.stockQuotes.emplace(key, storable(quote));
    std::string text;
    try {
        text = model::writeJsonText(stored, {.encodeDefaults = true});
    } catch (const common::JsonEncodeError&) {
        // Text that is not UTF-8 (a name from a broken answer) has no JSON form either.
        return false;
    }
    return disk_.write(path_, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

} // namespace lkx::marketdata::cache
