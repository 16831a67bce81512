#include "marketdata/repository/dailyhistory/DailyRangeDiskV1.h"

#include "core/common/DoubleText.h"
#include "marketdata/model/MarketDataJson.h"

#include <cmath>
#include <stdexcept>

namespace lkx::marketdata::repository::dailyhistory {
namespace {

void appendNumber(std::string& out, double value)
{
    if (!std::isfinite(value))
        throw std::invalid_argument("non-finite number in a daily range");
    out += common::formatDouble(value);
}

template <class T> void appendOptional(std::string& out, const std::optional<T>& value)
{
    if (!value) {
        out += "null";
    } else if constexpr (std::is_same_v<T, double>) {
        appendNumber(out, *value);
    } else {
        out += common::formatInt(*value);
    }
}

void appendKey(std::string& out, std::string_view key)
{
    if (out.size() > 1)
        out.push_back(',');
    out.push_back('"');
    out += key;
    out += "\":";
}

} // namespace

DailyRangeDiskV1 DailyRangeDiskV1::from(const model::StockDailyHistoryRangeResult& result)
{
    DailyRangeDiskV1 disk;
    disk.requestedFrom = result.requestedFrom;
    disk.requestedTo = result.requestedTo;
    disk.completeFrom = result.completeFrom;
    disk.completeThrough = result.completeThrough;
    disk.lastPricedEpochDay = result.lastPricedEpochDay;
    disk.leadingAnchorClose = result.leadingAnchorClose;
    disk.isAuthoritativeComplete = result.isAuthoritativeComplete;
    disk.source = result.source;
    disk.fetchedAt = result.fetchedAt;
    disk.marketDays = result.marketDays;
    disk.points.reserve(result.points.size());
    for (const auto& point : result.points)
        disk.points.push_back({point.epochDay, point.close});
    if (result.executionNormalization) {
        // The map is ordered by day already.
        std::vector<TransformRow> rows;
        for (const auto& [day, transform] : result.executionNormalization->transforms)
            rows.push_back({day, transform.multiplier, transform.offset});
        disk.normalizationTransforms = std::move(rows);
    }
    return disk;
}

model::StockDailyHistoryRangeResult DailyRangeDiskV1::toResult() const
{
    model::StockDailyHistoryRangeResult result;
    result.points.reserve(points.size());
    for (const auto& row : points)
        result.points.push_back({row.epochDay, row.close});
    if (normalizationTransforms) {
        model::StockExecutionNormalization normalization;
        for (const auto& row : *normalizationTransforms)
            normalization.transforms.insert_or_assign(
                row.epochDay, model::StockExecutionNormalization::PriceTransform{row.multiplier, row.offset});
        result.executionNormalization = std::move(normalization);
    }
    result.priceSeriesFingerprint = model::computeStockPriceSeriesFingerprint(result.points, model::ADJUSTMENT_MODE_QFQ,
                                                                              source, result.executionNormalization);
    result.marketDays = marketDays;
    result.requestedFrom = requestedFrom;
    result.requestedTo = requestedTo;
    result.completeFrom = completeFrom;
    result.completeThrough = completeThrough;
    result.lastPricedEpochDay = lastPricedEpochDay;
    result.leadingAnchorClose = leadingAnchorClose;
    result.isAuthoritativeComplete = isAuthoritativeComplete;
    result.source = source;
    result.fetchedAt = fetchedAt;
    return result;
}

std::string DailyRangeDiskV1::toJsonText() const
{
    std::string out = "{";
    appendKey(out, "requestedFrom");
    out += common::formatInt(requestedFrom);
    appendKey(out, "requestedTo");
    out += common::formatInt(requestedTo);
    appendKey(out, "completeFrom");
    appendOptional(out, completeFrom);
    appendKey(out, "completeThrough");
    appendOptional(out, completeThrough);
    appendKey(out, "lastPricedEpochDay");
    appendOptional(out, lastPricedEpochDay);
    appendKey(out, "leadingAnchorClose");
    appendOptional(out, leadingAnchorClose);
    appendKey(out, "isAuthoritativeComplete");
    out += isAuthoritativeComplete ? "true" : "false";
    appendKey(out, "source");
    try {
        out += model::Json(source).dump();
    } catch (const nlohmann::json::exception&) {
        throw std::invalid_argument("source text is not UTF-8");
    }
    appendKey(out, "fetchedAt");
    out += common::formatInt(fetchedAt);
    appendKey(out, "marketDays");
    out.push_back('[');
    for (std::size_t i = 0; i < marketDays.size(); ++i) {
        if (i)
            out.push_back(',');
        out += common::formatInt(marketDays[i]);
    }
    out.push_back(']');
    appendKey(out, "points");
    out.push_back('[');
    for (std::size_t i = 0; i < points.size(); ++i) {
        out += i ? ",{\"epochDay\":" : "{\"epochDay\":";
        out += common::formatInt(points[i].epochDay);
        out += ",\"close\":";
        appendNumber(out, points[i].close);
        out.push_back('}');
    }
    out.push_back(']');
    if (normalizationTransforms) {
        appendKey(out, "normalizationTransforms");
        out.push_back('[');
        for (std::size_t i = 0; i < normalizationTransforms->size(); ++i) {
            const auto& row = (*normalizationTransforms)[i];
            out += i ? ",{\"epochDay\":" : "{\"epochDay\":";
            out += common::formatInt(row.epochDay);
            out += ",\"multiplier\":";
            appendNumber(out, row.multiplier);
            out += ",\"offset\":";
            appendNumber(out, row.offset);
            out.push_back('}');
        }
        out.push_back(']');
    }
    out.push_back('}');
    return out;
}

DailyRangeDiskV1 DailyRangeDiskV1::fromJsonText(std::string_view text)
{
    return model::readJsonText<DailyRangeDiskV1>(text, {.ignoreUnknownKeys = true});
}

} // namespace lkx::marketdata::repository::dailyhistory
