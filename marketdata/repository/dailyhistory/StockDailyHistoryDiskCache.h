#pragma once

#include "marketdata/infrastructure/FileStore.h"
#include "marketdata/model/StockDailyHistory.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace lkx::marketdata::repository::dailyhistory {

// Finished daily ranges on disk, one `DailyRangeDiskV1` file per range in the cache folder's own
// subfolders: "stock-daily-n/" (with execution normalisation) or "stock-daily/" (without) +
// secid + "/" + from + ".." + to + ".json". Only secids that pass the shared file-name check
// reach the store. Writes are atomic (the store's temp file, sync and rename).
//
// A security keeps its latest `MAX_RANGES_PER_SECURITY` ranges per folder: a moving window asks
// a new range every day, and the ranges it has moved past are removed when a newer one is saved
// (the folder's "ranges.json" lists them in the order they were saved). Every failure is quiet.
class StockDailyHistoryDiskCache {
  public:
    static constexpr std::size_t MAX_RANGES_PER_SECURITY = 16;

    // `store` may not be null.
    explicit StockDailyHistoryDiskCache(std::shared_ptr<infrastructure::FileStore> store);

    // The relative path of a range, or nothing for a secid that may not name a folder.
    static std::optional<std::string> file(const std::string& secid, std::int64_t from, std::int64_t to,
                                           bool withExecutionNormalization);

    // The range stored under the name, whatever range its content records; nothing when there is
    // no readable, well-formed file.
    std::optional<model::StockDailyHistoryRangeResult> load(const std::string& secid, std::int64_t from,
                                                            std::int64_t to, bool withExecutionNormalization) const;
    // Stores the result under its recorded range; never fails.
    void save(const std::string& secid, const model::StockDailyHistoryRangeResult& result,
              bool withExecutionNormalization);

  private:
    std::shared_ptr<infrastructure::FileStore> store_;
};

} // namespace lkx::marketdata::repository::dailyhistory
