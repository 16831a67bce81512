#include "marketdata/repository/dailyhistory/StockDailyHistoryCoordinator.h"

#include "core/common/Clock.h"
#include "core/common/Days.h"
#include "core/common/DoubleText.h"

#include <stdexcept>
#include <utility>

namespace lkx::marketdata::repository::dailyhistory {
namespace {

using Result = model::StockDailyHistoryRangeResult;

// Partial results live beside the complete ones, under a kind of their own.
std::string partialKey(const std::string& memoryKey)
{
    return cache::cacheKey("daily-range-partial", memoryKey);
}

bool isFinal(const Result& result, std::int64_t today)
{
    return result.completeThrough && today - *result.completeThrough >= StockDailyHistoryCoordinator::FINAL_AGE_DAYS;
}

} // namespace

StockDailyHistoryCoordinator::StockDailyHistoryCoordinator(std::shared_ptr<DailyRangeFetching> fetcher,
                                                           std::shared_ptr<cache::MarketDataCache> memory,
                                                           Clock nowEpochMs,
                                                           std::shared_ptr<StockDailyHistoryDiskCache> disk)
    : fetcher_(std::move(fetcher)), memory_(std::move(memory)), now_(std::move(nowEpochMs)), disk_(std::move(disk))
{
    if (!fetcher_ || !memory_)
        throw std::invalid_argument("StockDailyHistoryCoordinator needs a range fetcher and a memory cache");
    if (!now_)
        now_ = common::systemEpochMillis;
}

std::string StockDailyHistoryCoordinator::memoryKey(const std::string& secid, std::int64_t from, std::int64_t to,
                                                    bool withExecutionNormalization)
{
    return cache::cacheKey(withExecutionNormalization ? cache::CacheKind("daily-range-n")
                                                      : cache::CacheKind("daily-range"),
                           secid + "|" + common::formatInt(from) + ".." + common::formatInt(to));
}

std::optional<Result> StockDailyHistoryCoordinator::cachedResult(const std::string& secid, std::int64_t from,
                                                                 std::int64_t to, bool flag, std::int64_t today)
{
    const std::string key = memoryKey(secid, from, to, flag);
    if (auto hit = memory_->value<Result>(key, MEMORY_AGE_SECONDS))
        return hit;
    if (disk_) {
        if (auto loaded = disk_->load(secid, from, to, flag)) {
            memory_->set(key, *loaded);
            if (!loaded->completeThrough || isFinal(*loaded, today))
                return loaded;
        }
    }
    return memory_->value<Result>(partialKey(key), PARTIAL_AGE_SECONDS);
}

Result StockDailyHistoryCoordinator::fetchRange(const std::string& secid, std::int64_t fromEpochDay,
                                                std::int64_t toEpochDay, bool withExecutionNormalization,
                                                std::stop_token stop)
{
    const std::int64_t today = common::utcEpochDay(now_());
    if (auto cached = cachedResult(secid, fromEpochDay, toEpochDay, withExecutionNormalization, today))
        return *cached;

    const std::string key = memoryKey(secid, fromEpochDay, toEpochDay, withExecutionNormalization);
    return flights_.run(
        key,
        [&](std::stop_token fetchStop) {
            Result result =
                fetcher_->fetchRange(secid, fromEpochDay, toEpochDay, withExecutionNormalization, fetchStop);
            if (!result.isAuthoritativeComplete) {
                memory_->set(partialKey(key), result);
                return result;
            }
            memory_->set(key, result);
            memory_->remove(partialKey(key));
            if (disk_ && isFinal(result, today))
                disk_->save(secid, result, withExecutionNormalization);
            return result;
        },
        stop);
}

} // namespace lkx::marketdata::repository::dailyhistory
