#include "marketdata/repository/dailyhistory/StockDailyHistoryRepository.h"

#include "core/common/Clock.h"
#include "core/common/DoubleText.h"
#include "core/common/Text.h"
#include "core/quotes/UnicodeText.h"
#include "marketdata/error/MarketDataError.h"
#include "marketdata/infrastructure/OperationCancelled.h"
#include "marketdata/provider/QuoteFallbackSupport.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <new>
#include <set>
#include <stdexcept>
#include <utility>

namespace lkx::marketdata::repository::dailyhistory {
namespace {

using error::MarketDataError;
using model::LocalDate;
using model::StockDailyPoint;
using model::StockExecutionNormalization;

std::map<std::int64_t, double> firstCloseByDay(const std::vector<DayClose>& pairs)
{
    std::map<std::int64_t, double> byDay;
    for (const auto& pair : pairs)
        byDay.try_emplace(pair.epochDay, pair.close);
    return byDay;
}

// Only the Shanghai and Shenzhen exchanges keep the calendar of the index the market days come from.
bool tradesOnIndexCalendar(const std::string& secid)
{
    return secid.starts_with("0.") || secid.starts_with("1.");
}

} // namespace

StockDailyHistoryRepository::StockDailyHistoryRepository(std::shared_ptr<EastMoneyDailyKlineProviding> eastMoney,
                                                         std::shared_ptr<TencentDailyKlineProviding> tencent,
                                                         std::shared_ptr<SinaDailyKlineProviding> sina,
                                                         Clock nowEpochMs)
    : eastMoney_(std::move(eastMoney)), tencent_(std::move(tencent)), sina_(std::move(sina)),
      now_(std::move(nowEpochMs))
{
    if (!eastMoney_ || !tencent_ || !sina_)
        throw std::invalid_argument("StockDailyHistoryRepository needs its three sources");
    if (!now_)
        now_ = common::systemEpochMillis;
}

model::StockDailyHistoryRangeResult
StockDailyHistoryRepository::fetchRange(const std::string& secid, std::int64_t fromEpochDay, std::int64_t toEpochDay,
                                        bool withExecutionNormalization, std::stop_token stop)
{
    if (common::isUnicodeBlank(secid))
        throw std::invalid_argument("空 secid");
    if (toEpochDay < fromEpochDay)
        throw std::invalid_argument("区间倒置 " + common::formatInt(fromEpochDay) + " > " +
                                    common::formatInt(toEpochDay));
    if (!provider::QuoteFallbackSupport::isSafeSecid(secid))
        throw std::invalid_argument("非法 secid");
    const LocalDate first = LocalDate::ofEpochDay(fromEpochDay);
    const LocalDate last = LocalDate::ofEpochDay(toEpochDay);

    PointsOutcome outcome = fetchPointsWithFallback(secid, first, last, withExecutionNormalization, stop);
    std::vector<std::int64_t> marketDays = fetchMarketDaysWithFallback(first, last, stop);
    const std::optional<double> anchor = fetchAnchorCloseWithFallback(secid, first, stop);

    model::StockDailyHistoryRangeResult result;
    result.requestedFrom = fromEpochDay;
    result.requestedTo = toEpochDay;
    if (!outcome.points.empty()) {
        result.completeFrom = outcome.points.front().epochDay;
        result.completeThrough = outcome.points.back().epochDay;
        result.lastPricedEpochDay = outcome.points.back().epochDay;
    }
    result.leadingAnchorClose = anchor;
    const bool covered = !tradesOnIndexCalendar(secid) || coversMarketDays(outcome.points, marketDays, toEpochDay);
    result.isAuthoritativeComplete = !marketDays.empty() &&
                                     (!withExecutionNormalization || outcome.normalization.has_value()) &&
                                     !outcome.truncated && covered;
    result.priceSeriesFingerprint = model::computeStockPriceSeriesFingerprint(
        outcome.points, model::ADJUSTMENT_MODE_QFQ, outcome.source, outcome.normalization);
    result.source = std::move(outcome.source);
    result.fetchedAt = now_();
    result.executionNormalization = std::move(outcome.normalization);
    result.points = std::move(outcome.points);
    result.marketDays = std::move(marketDays);
    return result;
}

bool StockDailyHistoryRepository::coversMarketDays(const std::vector<StockDailyPoint>& points,
                                                   const std::vector<std::int64_t>& marketDays, std::int64_t toEpochDay)
{
    if (points.empty())
        return true;
    std::set<std::int64_t> priced;
    for (const auto& point : points)
        priced.insert(point.epochDay);
    const std::int64_t firstPriced = points.front().epochDay;
    return std::all_of(marketDays.begin(), marketDays.end(),
                       [&](std::int64_t day) { return day < firstPriced || day > toEpochDay || priced.contains(day); });
}

StockDailyHistoryRepository::PointsOutcome
StockDailyHistoryRepository::fetchPointsWithFallback(const std::string& secid, LocalDate first, LocalDate last,
                                                     bool withNormalization, std::stop_token stop)
{
    std::optional<PointsOutcome> fallback;

    // The two Eastmoney hosts; a failure of the request or its answer moves on, a cancellation ends all.
    const auto eastMoneyPairs = [&](bool delayed, std::string_view tag) -> std::optional<std::vector<DayClose>> {
        try {
            return DailyKlineParsing::eastMoneyPairs(eastMoney_->klines(secid, first, last, true, delayed, tag, stop));
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception&) {
            infrastructure::throwIfStopRequested(stop);
            return std::nullopt;
        }
    };

    for (const bool delayed : {false, true}) {
        const std::string tag = delayed ? "eastmoneyDelay" : "eastmoney";
        auto pairs = eastMoneyPairs(delayed, tag);
        // An empty list is Eastmoney's answer on its own host only.
        if (!pairs || (delayed && pairs->empty()))
            continue;
        std::optional<StockExecutionNormalization> normalization;
        if (withNormalization)
            normalization = fetchEastMoneyNormalization(secid, first, last, *pairs, delayed, stop);
        PointsOutcome outcome{DailyKlineParsing::points(*pairs), tag, std::move(normalization), false};
        if (outcome.normalization || !withNormalization)
            return outcome;
        if (!fallback)
            fallback = std::move(outcome);
    }

    std::optional<TencentRange> tencent;
    try {
        tencent = fetchTencentRange(secid, first, last, stop);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        infrastructure::throwIfStopRequested(stop);
    }
    if (!tencent || tencent->pairs.empty()) {
        if (fallback)
            return std::move(*fallback);
        throw MarketDataError::ParseFailed("股票日线区间三级降级均失败: " + secid);
    }
    PointsOutcome outcome{DailyKlineParsing::points(tencent->pairs), "tencent", std::nullopt, tencent->truncated};
    if (withNormalization) {
        outcome.normalization = fetchTencentNormalization(secid, first, last, outcome.points, stop);
        if (!outcome.normalization && fallback)
            return std::move(*fallback);
    }
    return outcome;
}

StockDailyHistoryRepository::TencentRange StockDailyHistoryRepository::fetchTencentRange(const std::string& secid,
                                                                                         LocalDate first,
                                                                                         LocalDate last,
                                                                                         std::stop_token stop)
{
    std::map<std::int64_t, double> byDay;
    TencentRange range;
    LocalDate pageEnd = last;
    for (int page = 0; page < TENCENT_MAX_PAGES; ++page) {
        infrastructure::throwIfStopRequested(stop);
        auto rows = tencent_->page(secid, first, pageEnd, stop);
        // An entry without day rows: nothing at all on the first page; later, what was gathered.
        if (!rows || rows->empty())
            break;
        std::int64_t earliest = rows->front().epochDay;
        for (const auto& pair : *rows) {
            byDay.try_emplace(pair.epochDay, pair.close);
            earliest = std::min(earliest, pair.epochDay);
        }
        if (earliest <= first.epochDay())
            break;
        if (page + 1 == TENCENT_MAX_PAGES) {
            // A full last page that still starts after the first day: the range's start is missing.
            range.truncated = rows->size() >= static_cast<std::size_t>(TENCENT_PAGE_BARS);
            break;
        }
        pageEnd = LocalDate::ofEpochDay(earliest - 1);
    }
    range.pairs.reserve(byDay.size());
    for (const auto& [day, close] : byDay)
        range.pairs.push_back({day, close});
    return range;
}

std::optional<StockExecutionNormalization>
StockDailyHistoryRepository::fetchEastMoneyNormalization(const std::string& secid, LocalDate first, LocalDate last,
                                                         const std::vector<DayClose>& adjusted, bool delayedHost,
                                                         std::stop_token stop)
{
    std::vector<DayClose> raw;
    try {
        raw = DailyKlineParsing::eastMoneyPairs(
            eastMoney_->klines(secid, first, last, false, delayedHost, "eastmoneyRaw", stop));
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        infrastructure::throwIfStopRequested(stop);
        return std::nullopt;
    }
    const auto rawByDay = firstCloseByDay(raw);
    std::map<std::int64_t, double> factors;
    for (const auto& pair : adjusted) {
        const auto it = rawByDay.find(pair.epochDay);
        if (it == rawByDay.end())
            return std::nullopt;
        const double factor = pair.close / it->second;
        if (!std::isfinite(factor) || !(factor > 0.0))
            return std::nullopt;
        factors[pair.epochDay] = factor;
    }
    return StockExecutionNormalization::ofFactors(factors);
}

std::optional<StockExecutionNormalization>
StockDailyHistoryRepository::fetchTencentNormalization(const std::string& secid, LocalDate first, LocalDate last,
                                                       const std::vector<StockDailyPoint>& adjusted,
                                                       std::stop_token stop)
{
    std::vector<DayClose> raw;
    try {
        raw = sina_->rawCloses(secid, first, last, stop);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        infrastructure::throwIfStopRequested(stop);
        return std::nullopt;
    }
    const auto rawByDay = firstCloseByDay(raw);
    std::map<std::int64_t, double> offsets;
    for (const auto& point : adjusted) {
        const auto it = rawByDay.find(point.epochDay);
        if (it == rawByDay.end())
            return std::nullopt;
        const double offset = point.close - it->second;
        if (!std::isfinite(offset))
            return std::nullopt;
        offsets[point.epochDay] = offset;
    }
    return StockExecutionNormalization::ofOffsets(offsets);
}

std::vector<std::int64_t> StockDailyHistoryRepository::fetchMarketDaysWithFallback(LocalDate first, LocalDate last,
                                                                                   std::stop_token stop)
{
    const std::string index(INDEX_SECID);
    std::vector<std::int64_t> days;
    try {
        for (const auto& line : eastMoney_->klines(index, first, last, true, false, "eastmoneyIndex", stop)) {
            if (auto date = LocalDate::parse(std::string_view(line).substr(0, line.find(','))))
                days.push_back(date->epochDay());
        }
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        infrastructure::throwIfStopRequested(stop);
        days.clear();
    }
    if (days.empty()) {
        try {
            for (const auto& pair : fetchTencentRange(index, first, last, stop).pairs)
                days.push_back(pair.epochDay);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception&) {
            infrastructure::throwIfStopRequested(stop);
            return {};
        }
    }
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    return days;
}

std::optional<double> StockDailyHistoryRepository::fetchAnchorCloseWithFallback(const std::string& secid,
                                                                                LocalDate first, std::stop_token stop)
{
    const LocalDate windowStart = LocalDate::ofEpochDay(first.epochDay() - 10);
    const LocalDate windowEnd = LocalDate::ofEpochDay(first.epochDay() - 1);
    try {
        const auto outcome = fetchPointsWithFallback(secid, windowStart, windowEnd, false, stop);
        if (outcome.points.empty())
            return std::nullopt;
        return outcome.points.back().close;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        infrastructure::throwIfStopRequested(stop);
        return std::nullopt;
    }
}

} // namespace lkx::marketdata::repository::dailyhistory
