#include "marketdata/repository/TrendDataRepository.h"

#include "core/common/Days.h"
#include "core/common/Text.h"
#include "core/quotes/UnicodeText.h"
#include "marketdata/error/MarketDataError.h"
#include "marketdata/infrastructure/OperationCancelled.h"

#include <date/date.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <new>
#include <stdexcept>
#include <utility>

namespace lkx::marketdata::repository {
namespace {

using error::MarketDataError;
using model::TrendItem;
using model::TrendPeriod;

// Full-width digits, Latin letters and the full stop (U+FF10-FF19, U+FF21-FF3A, U+FF41-FF5A,
// U+FF0E) as ASCII, so a code typed with an input method reads like the same code typed plainly.
std::string foldFullWidthAlphanumerics(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        if (b0 == 0xEF && i + 2 < text.size()) {
            const auto b1 = static_cast<unsigned char>(text[i + 1]);
            const auto b2 = static_cast<unsigned char>(text[i + 2]);
            if ((b1 == 0xBC || b1 == 0xBD) && b2 >= 0x80 && b2 <= 0xBF) {
                const unsigned codePoint = 0xFF00u + ((b1 - 0xBCu) << 6) + (b2 - 0x80u);
                const bool alphanumeric = codePoint == 0xFF0E || (codePoint >= 0xFF10 && codePoint <= 0xFF19) ||
                                          (codePoint >= 0xFF21 && codePoint <= 0xFF3A) ||
                                          (codePoint >= 0xFF41 && codePoint <= 0xFF5A);
                if (alphanumeric) {
                    out.push_back(static_cast<char>(codePoint - 0xFEE0));
                    i += 2;
                    continue;
                }
            }
        }
        out.push_back(static_cast<char>(b0));
    }
    return out;
}

// A market prefix followed by nothing names no security.
std::string afterPrefix(const std::string& market, const std::string& rest)
{
    return rest.empty() ? std::string() : market + rest;
}

std::int64_t shanghaiEpochDay(const model::Instant& time)
{
    return common::chinaEpochDay(time.toEpochMilli());
}

// ISO week of an epoch day, as the epoch day of its Monday.
std::int64_t mondayOf(std::int64_t epochDay)
{
    std::int64_t mod = (epochDay + 3) % 7;
    if (mod < 0)
        mod += 7;
    return epochDay - mod;
}

std::int64_t monthOf(std::int64_t epochDay)
{
    const date::year_month_day ymd{date::sys_days{date::days{epochDay}}};
    return static_cast<std::int64_t>(static_cast<int>(ymd.year())) * 12 + static_cast<unsigned>(ymd.month());
}

// Larger of two values where a NaN wins, so a NaN high or low shows in the bar.
double nanMax(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::nan("");
    return std::max(a, b);
}

double nanMin(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::nan("");
    return std::min(a, b);
}

} // namespace

TrendDataRepository::TrendDataRepository(std::shared_ptr<provider::TrendDataProviding> source,
                                         std::shared_ptr<cache::MarketDataCache> cache)
    : source_(std::move(source)), cache_(std::move(cache))
{
    if (!source_ || !cache_)
        throw std::invalid_argument("TrendDataRepository needs a trend source and a cache");
}

std::string_view TrendDataRepository::storageValue(TrendPeriod period)
{
    switch (period) {
    case TrendPeriod::INTRADAY:
        return "intraday";
    case TrendPeriod::DAY_K:
        return "dayK";
    case TrendPeriod::WEEK_K:
        return "weekK";
    case TrendPeriod::MONTH_K:
        return "monthK";
    }
    return "intraday";
}

std::int64_t TrendDataRepository::cacheAgeSeconds(TrendPeriod period)
{
    switch (period) {
    case TrendPeriod::INTRADAY:
        return 60;
    case TrendPeriod::DAY_K:
        return 86'400;
    case TrendPeriod::WEEK_K:
    case TrendPeriod::MONTH_K:
        return 604'800;
    }
    return 60;
}

model::TrendData TrendDataRepository::fetchTrend(const std::string& secid, TrendPeriod period, std::stop_token stop)
{
    const std::string norm = normalizeSecid(secid);
    if (norm.empty())
        throw MarketDataError::ParseFailed("走势代码为空");
    const std::string key = cache::cacheKey("trend", std::string(storageValue(period)) + "-" + norm);
    const std::int64_t age = cacheAgeSeconds(period);
    if (auto cached = cache_->value<model::TrendData>(key, age))
        return *cached;

    return flights_.run(
        key,
        [&](std::stop_token fetchStop) {
            // A fetch that ended just before this one started has stored its answer.
            if (auto cached = cache_->value<model::TrendData>(key, age))
                return *cached;
            model::TrendData data = fetchWithAggregateFallback(norm, period, fetchStop);
            if (data.items.empty())
                throw MarketDataError::ParseFailed("走势数据为空: " + norm + " " + std::string(storageValue(period)));
            cache_->set(key, data);
            return data;
        },
        stop);
}

model::TrendData TrendDataRepository::fetchWithAggregateFallback(const std::string& secid, TrendPeriod period,
                                                                 std::stop_token stop)
{
    try {
        return source_->fetchTrend(secid, period, stop);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        infrastructure::throwIfStopRequested(stop);
        if (period != TrendPeriod::WEEK_K && period != TrendPeriod::MONTH_K)
            throw;
        const std::exception_ptr first = std::current_exception();
        // The day K line goes through its own key, so it is cached for later day K requests.
        const model::TrendData day = fetchTrend(secid, TrendPeriod::DAY_K, stop);
        std::vector<TrendItem> items = aggregateDaily(day.items, period);
        if (items.empty())
            std::rethrow_exception(first);
        return model::TrendData{secid, period, std::move(items)};
    }
}

std::vector<TrendItem> TrendDataRepository::aggregateDaily(const std::vector<TrendItem>& items, TrendPeriod period)
{
    if (period != TrendPeriod::WEEK_K && period != TrendPeriod::MONTH_K)
        return {};
    std::vector<const TrendItem*> dated;
    for (const auto& item : items)
        if (item.time)
            dated.push_back(&item);
    std::stable_sort(dated.begin(), dated.end(),
                     [](const TrendItem* a, const TrendItem* b) { return *a->time < *b->time; });

    std::vector<TrendItem> bars;
    std::map<std::int64_t, std::size_t> barOfGroup;
    for (const TrendItem* item : dated) {
        const std::int64_t day = shanghaiEpochDay(*item->time);
        const std::int64_t group = period == TrendPeriod::WEEK_K ? mondayOf(day) : monthOf(day);
        const double high = item->high.value_or(item->close);
        const double low = item->low.value_or(item->close);
        auto [it, isNew] = barOfGroup.try_emplace(group, bars.size());
        if (isNew) {
            TrendItem bar;
            bar.time = item->time;
            bar.open = item->open.value_or(item->close);
            bar.high = high;
            bar.low = low;
            bar.close = item->close;
            bar.volume = item->volume.value_or(0.0);
            bars.push_back(bar);
            continue;
        }
        TrendItem& bar = bars[it->second];
        bar.time = item->time;
        bar.high = nanMax(*bar.high, high);
        bar.low = nanMin(*bar.low, low);
        bar.close = item->close;
        bar.volume = *bar.volume + item->volume.value_or(0.0);
    }
    return bars;
}

std::string TrendDataRepository::normalizeSecid(std::string_view raw)
{
    const std::string trimmed = common::trimUnicodeWhiteSpace(foldFullWidthAlphanumerics(raw));
    const std::string upper = quotes::toUpperCase(trimmed);

    const auto dot = upper.find('.');
    if (dot != std::string::npos) {
        const std::string left = upper.substr(0, dot);
        const std::string right = upper.substr(dot + 1);
        if (left == "0" || left == "1" || left == "116" || left == "100")
            return right.empty() ? std::string() : upper;
        if (right == "SH" || right == "SSE")
            return afterPrefix("1.", left);
        if (right == "SZ" || right == "SZSE")
            return afterPrefix("0.", left);
        if (right == "HK")
            return afterPrefix("116.", left);
        return trimmed;
    }
    if (upper.starts_with("SH"))
        return afterPrefix("1.", upper.substr(2));
    if (upper.starts_with("SZ"))
        return afterPrefix("0.", upper.substr(2));
    if (upper.starts_with("HK"))
        return afterPrefix("116.", upper.substr(2));
    if (quotes::isDecimalDigits(upper, 6))
        return (upper.starts_with("6") ? "1." : "0.") + upper;
    return trimmed;
}

} // namespace lkx::marketdata::repository
