#include "marketdata/repository/dailyhistory/StockDailyHistoryDiskCache.h"

#include "core/common/DoubleText.h"
#include "marketdata/cache/JsonFiles.h"
#include "marketdata/model/MarketDataJson.h"
#include "marketdata/repository/dailyhistory/DailyRangeDiskV1.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

namespace lkx::marketdata::repository::dailyhistory {
namespace {

constexpr std::string_view kIndexName = "ranges.json";

std::string folderOf(const std::string& secid, bool withExecutionNormalization)
{
    return std::string(withExecutionNormalization ? "stock-daily-n/" : "stock-daily/") + secid + "/";
}

using Range = std::pair<std::int64_t, std::int64_t>;

// The saved ranges of a folder, oldest first; a missing or unreadable list is empty.
std::vector<Range> readIndex(const infrastructure::FileStore& store, const std::string& path)
{
    std::vector<Range> ranges;
    const auto bytes = store.read(path);
    if (!bytes)
        return ranges;
    try {
        const auto json = model::Json::parse(cache::utf8TextOf(*bytes));
        if (!json.is_array())
            return {};
        for (const auto& entry : json) {
            if (!entry.is_array() || entry.size() != 2 || !entry[0].is_number_integer() ||
                !entry[1].is_number_integer())
                continue;
            ranges.emplace_back(entry[0].get<std::int64_t>(), entry[1].get<std::int64_t>());
        }
    } catch (const nlohmann::json::exception&) {
        return {};
    }
    return ranges;
}

std::string indexText(const std::vector<Range>& ranges)
{
    std::string out = "[";
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        if (i)
            out.push_back(',');
        out.push_back('[');
        common::appendInt(out, ranges[i].first);
        out.push_back(',');
        common::appendInt(out, ranges[i].second);
        out.push_back(']');
    }
    out.push_back(']');
    return out;
}

} // namespace

StockDailyHistoryDiskCache::StockDailyHistoryDiskCache(std::shared_ptr<infrastructure::FileStore> store)
    : store_(std::move(store))
{
    if (!store_)
        throw std::invalid_argument("StockDailyHistoryDiskCache needs a file store");
}

std::optional<std::string> StockDailyHistoryDiskCache::file(const std::string& secid, std::int64_t from,
                                                            std::int64_t to, bool withExecutionNormalization)
{
    // A secid names one folder: the shared file-name rule keeps ".", ".." and separators out.
    if (!infrastructure::isSafeFileNamePart(secid))
        return std::nullopt;
    return folderOf(secid, withExecutionNormalization) + common::formatInt(from) + ".." + common::formatInt(to) +
           ".json";
}

std::optional<model::StockDailyHistoryRangeResult>
StockDailyHistoryDiskCache::load(const std::string& secid, std::int64_t from, std::int64_t to,
                                 bool withExecutionNormalization) const
{
    const auto path = file(secid, from, to, withExecutionNormalization);
    if (!path)
        return std::nullopt;
    const auto bytes = store_->read(*path);
    if (!bytes)
        return std::nullopt;
    try {
        return DailyRangeDiskV1::fromJsonText(cache::utf8TextOf(*bytes)).toResult();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void StockDailyHistoryDiskCache::save(const std::string& secid, const model::StockDailyHistoryRangeResult& result,
                                      bool withExecutionNormalization)
{
    const auto path = file(secid, result.requestedFrom, result.requestedTo, withExecutionNormalization);
    if (!path)
        return;
    std::string text;
    try {
        text = DailyRangeDiskV1::from(result).toJsonText();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return;
    }
    if (!store_->write(*path, cache::bytesOf(text)))
        return;

    // The list of saved ranges, this one last; ranges beyond the bound are removed oldest first.
    const std::string indexPath = folderOf(secid, withExecutionNormalization) + std::string(kIndexName);
    std::vector<Range> ranges = readIndex(*store_, indexPath);
    const Range saved{result.requestedFrom, result.requestedTo};
    ranges.erase(std::remove(ranges.begin(), ranges.end(), saved), ranges.end());
    ranges.push_back(saved);
    while (ranges.size() > MAX_RANGES_PER_SECURITY) {
        if (auto old = file(secid, ranges.front().first, ranges.front().second, withExecutionNormalization))
            store_->remove(*old);
        ranges.erase(ranges.begin());
    }
    const std::string index = indexText(ranges);
    store_->write(indexPath, cache::bytesOf(index));
}

} // namespace lkx::marketdata::repository::dailyhistory
