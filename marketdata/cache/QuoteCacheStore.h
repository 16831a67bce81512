#pragma once

#include "marketdata/infrastructure/FileStore.h"
#include "marketdata/model/FundQuote.h"
#include "marketdata/model/StockQuote.h"

#include <cstdint>
#include <map>
#include <string>

namespace lkx::marketdata::cache {

// One saved snapshot of fund and stock quotes.
struct QuotesCache {
    std::map<std::string, model::FundQuote> fundQuotes{};
    std::map<std::string, model::StockQuote> stockQuotes{};
    std::int64_t savedAtEpochMs = 0;

    static constexpr std::string_view kTypeName = "QuotesCache";
    static constexpr auto fields()
    {
        using common::field;
        return lkx::common::FieldList{field("fundQuotes", &QuotesCache::fundQuotes),
                                      field("stockQuotes", &QuotesCache::stockQuotes),
                                      field("savedAtEpochMs", &QuotesCache::savedAtEpochMs)};
    }
    LKX_RECORD(QuotesCache)
};

// Keeps one quotes snapshot in one JSON file of the file store. Every member is written,
// defaults included; a missing, unreadable or foreign file loads as the empty snapshot and is
// left for the next save to replace.
class QuoteCacheStore {
  public:
    QuoteCacheStore(infrastructure::FileStore& disk, std::string path);

    QuotesCache load() const;
    // Figures and times without a JSON form are left out of the stored quotes. False when the
    // file could not be written (the old snapshot stays); never throws for a quote's content.
    bool save(const QuotesCache& cache);

  private:
    infrastructure::FileStore& disk_;
    std::string path_;
};

} // namespace lkx::marketdata::cache
