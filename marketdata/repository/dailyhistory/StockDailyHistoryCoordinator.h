#pragma once

#include "marketdata/cache/MarketDataCache.h"
#include "marketdata/infrastructure/SingleFlight.h"
#include "marketdata/model/StockDailyHistory.h"
#include "marketdata/repository/dailyhistory/StockDailyHistoryDiskCache.h"
#include "marketdata/repository/dailyhistory/StockDailyHistoryRepository.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

namespace lkx::marketdata::repository::dailyhistory {

// Every request for the daily closes of one range: an authoritative answer is kept in memory for
// an hour, and on disk once it is final (its last close 30 or more days before today, today being
// the UTC day of the clock); requests for one range share one fetch, and no lock is held while a
// fetch runs, so requests for other ranges never wait for it. Ranges are never cut or merged:
// each (secid, from, to, normalisation) is its own entry.
//
// A result that is not authoritative is never written to disk; it is kept in memory for ten
// minutes under its own key, so a range that cannot be completed (such as one older than the
// raw window a normalisation needs) is not fetched again on every call.
class StockDailyHistoryCoordinator {
  public:
    using Clock = std::function<std::int64_t()>;

    static constexpr std::int64_t MEMORY_AGE_SECONDS = 3600;
    static constexpr std::int64_t PARTIAL_AGE_SECONDS = 600;
    static constexpr std::int64_t FINAL_AGE_DAYS = 30;

    // `fetcher` and `memory` may not be null; `disk` is null without a file store. `nowEpochMs`
    // defaults to the system clock.
    StockDailyHistoryCoordinator(std::shared_ptr<DailyRangeFetching> fetcher,
                                 std::shared_ptr<cache::MarketDataCache> memory, Clock nowEpochMs = {},
                                 std::shared_ptr<StockDailyHistoryDiskCache> disk = nullptr);

    // The range from memory, disk or the fetcher; the fetcher's failure passes through unchanged.
    model::StockDailyHistoryRangeResult fetchRange(const std::string& secid, std::int64_t fromEpochDay,
                                                   std::int64_t toEpochDay, bool withExecutionNormalization,
                                                   std::stop_token stop = {});

    // "sdn|" (with normalisation) or "sd|" + secid + "|" + from + ".." + to.
    static std::string memoryKey(const std::string& secid, std::int64_t from, std::int64_t to,
                                 bool withExecutionNormalization);

    std::size_t fetchesInFlight() const { return flights_.inFlight(); }

  private:
    std::optional<model::StockDailyHistoryRangeResult> cachedResult(const std::string& secid, std::int64_t from,
                                                                    std::int64_t to, bool flag, std::int64_t today);

    std::shared_ptr<DailyRangeFetching> fetcher_;
    std::shared_ptr<cache::MarketDataCache> memory_;
    Clock now_;
    std::shared_ptr<StockDailyHistoryDiskCache> disk_;
    infrastructure::SingleFlight<model::StockDailyHistoryRangeResult> flights_;
};

} // namespace lkx::marketdata::repository::dailyhistory
