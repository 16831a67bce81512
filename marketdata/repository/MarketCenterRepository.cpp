#include "marketdata/repository/MarketCenterRepository.h"

#include "core/common/Clock.h"
#include "core/common/Days.h"
#include "core/common/DoubleText.h"
#include "core/common/Enum.h"
#include "core/common/Text.h"
#include "core/quotes/UnicodeText.h"
#include "marketdata/error/MarketDataError.h"
#include "marketdata/infrastructure/OperationCancelled.h"
#include "marketdata/model/Temporal.h"
#include "marketdata/provider/QuoteFallbackSupport.h"
#include "marketdata/time/TradingSessionClock.h"

#include <cstdint>
#include <new>
#include <stdexcept>
#include <utility>

namespace lkx::marketdata::repository {
namespace {

using model::SectorSort;
using model::SectorType;

// Board filters of Eastmoney's sector lists.
std::string_view boardFilter(SectorType type)
{
    return type == SectorType::INDUSTRY ? "m:90+t:2" : "m:90+t:3";
}

std::int32_t sortOrder(SectorSort sort)
{
    return sort == SectorSort::DESC ? 1 : 0;
}

std::string sectorKey(cache::CacheKind kind, SectorType type, SectorSort sort)
{
    return cache::cacheKey(kind, std::string(common::serialName(type)) + "-" + std::string(common::serialName(sort)));
}

// yyyyMMdd of the Shanghai date of an instant.
std::string shanghaiDateDigits(std::int64_t epochMs)
{
    std::string text = model::LocalDate::ofEpochDay(common::chinaEpochDay(epochMs)).toString();
    std::string digits;
    for (char c : text)
        if (c != '-')
            digits.push_back(c);
    return digits;
}

} // namespace

const std::set<std::string>& MarketCenterRepository::supportedLimitPoolKinds()
{
    static const std::set<std::string> kinds{"ZT", "DT", "ZB"};
    return kinds;
}

MarketCenterRepository::MarketCenterRepository(std::shared_ptr<MarketCenterQuoteProviding> eastMoney,
                                               std::shared_ptr<ExchangeRateProviding> rates,
                                               std::shared_ptr<cache::MarketDataCache> cache, Clock nowEpochMs,
                                               std::function<std::int64_t()> maxAgeSecondsOverride)
    : eastMoney_(std::move(eastMoney)), rates_(std::move(rates)), cache_(std::move(cache)), now_(std::move(nowEpochMs)),
      maxAgeOverride_(std::move(maxAgeSecondsOverride))
{
    if (!eastMoney_ || !rates_ || !cache_)
        throw std::invalid_argument("MarketCenterRepository needs its two sources and a cache");
    if (!now_)
        now_ = common::systemEpochMillis;
}

std::int64_t MarketCenterRepository::currentMaxAgeSeconds() const
{
    if (maxAgeOverride_)
        return maxAgeOverride_();
    const std::int64_t nowMs = now_();
    const std::int64_t day = common::chinaEpochDay(nowMs);
    const std::int32_t minute = common::chinaMinuteOfDay(nowMs);
    const bool trading =
        time::TradingSessionClock::shared().isTradingAt(day, minute, time::TradingSessionClock::noOffDays);
    return config::MarketDataConfig::marketCenterTTL(trading);
}

template <class T, class Fetch>
T MarketCenterRepository::cachedFetch(const std::string& key, bool forceRefresh, Fetch fetch, std::stop_token stop)
{
    auto previous = cache_->aged<T>(key);
    if (!forceRefresh && previous && cache::MarketDataCache::isFresh(previous->ageMs, currentMaxAgeSeconds()))
        return std::move(previous->value);
    infrastructure::throwIfStopRequested(stop);
    try {
        T value = fetch(stop);
        cache_->set(key, value);
        return value;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        if (stop.stop_requested())
            throw infrastructure::OperationCancelled{};
        // The last answer is better than none; it is not stored again, so it keeps its age.
        if (previous)
            return std::move(previous->value);
        throw;
    }
}

std::vector<model::SectorQuote> MarketCenterRepository::fetchSectorQuotes(SectorType type, SectorSort sort,
                                                                          bool forceRefresh, std::stop_token stop)
{
    return cachedFetch<std::vector<model::SectorQuote>>(
        sectorKey("sector", type, sort), forceRefresh,
        [&](std::stop_token s) {
            std::vector<model::SectorQuote> out;
            for (auto& row : eastMoney_->sectorList(boardFilter(type), "f3", sortOrder(sort), s))
                if (row.name)
                    out.push_back({row.code.value_or(""), std::move(*row.name), row.changeRate});
            return out;
        },
        stop);
}

std::vector<model::SectorFundFlow> MarketCenterRepository::fetchSectorFundFlow(SectorType type, SectorSort sort,
                                                                               bool forceRefresh, std::stop_token stop)
{
    return cachedFetch<std::vector<model::SectorFundFlow>>(
        sectorKey("sector-fund", type, sort), forceRefresh,
        [&](std::stop_token s) {
            std::vector<model::SectorFundFlow> out;
            for (auto& row : eastMoney_->sectorList(boardFilter(type), "f62", sortOrder(sort), s))
                if (row.name)
                    out.push_back({row.code.value_or(""), std::move(*row.name), row.mainNetIn});
            return out;
        },
        stop);
}

std::vector<model::StockQuote> MarketCenterRepository::fetchGlobalQuotes(const std::vector<std::string>& secids,
                                                                         bool forceRefresh, std::stop_token stop)
{
    // Only secids that can be asked for take part, so no text can stretch the key into another.
    std::vector<std::string> wanted;
    std::set<std::string> seen;
    for (const auto& secid : secids)
        if (provider::QuoteFallbackSupport::isSafeSecid(secid) && seen.insert(secid).second)
            wanted.push_back(secid);
    if (wanted.empty())
        return {};
    std::string ids;
    for (std::size_t i = 0; i < wanted.size(); ++i)
        ids += (i ? "," : "") + wanted[i];
    const std::string key = cache::cacheKey("global", ids);

    return cachedFetch<std::vector<model::StockQuote>>(
        key, forceRefresh,
        [&](std::stop_token s) {
            std::vector<model::StockQuote> out;
            for (auto& row : eastMoney_->globalQuotes(wanted, s)) {
                if (!row.code || !row.market)
                    continue;
                std::string secid = common::formatInt(*row.market) + "." + *row.code;
                if (!seen.contains(secid))
                    continue;
                model::StockQuote quote;
                quote.secid = std::move(secid);
                quote.name = row.name;
                quote.latest = row.latest;
                quote.previousClose = row.previousClose;
                quote.changeRate = row.changeRate;
                quote.changeAmount = row.changeAmount;
                quote.open = row.open;
                quote.high = row.high;
                quote.low = row.low;
                quote.volume = row.volume;
                quote.amount = row.amount;
                quote.market = row.market;
                out.push_back(std::move(quote));
            }
            return out;
        },
        stop);
}

std::vector<model::RateQuote> MarketCenterRepository::fetchRates(bool forceRefresh, std::stop_token stop)
{
    return cachedFetch<std::vector<model::RateQuote>>(
        cache::cacheKey("rates", ""), forceRefresh, [&](std::stop_token s) { return rates_->fetchRates(s); }, stop);
}

model::LimitPoolStats MarketCenterRepository::fetchLimitPool(const std::string& kind, std::stop_token stop)
{
    const std::string k = quotes::toUpperCase(common::trimUnicodeWhiteSpace(kind));
    if (!supportedLimitPoolKinds().contains(k))
        throw std::invalid_argument("Unsupported limit pool kind: " + kind);
    const std::string date = shanghaiDateDigits(now_());
    return cachedFetch<model::LimitPoolStats>(
        cache::cacheKey("limit-pool", k + "-" + date), false,
        [&](std::stop_token s) {
            return model::LimitPoolStats{eastMoney_->limitPoolCount(k, date, s), date};
        },
        stop);
}

model::NorthBoundInfo MarketCenterRepository::fetchNorthBound(std::stop_token stop)
{
    infrastructure::throwIfStopRequested(stop);
    return eastMoney_->northBound(stop);
}

model::MarketStats MarketCenterRepository::fetchMarketStats(bool forceRefresh, std::stop_token stop)
{
    return cachedFetch<model::MarketStats>(
        cache::cacheKey("market-stats", ""), forceRefresh,
        [&](std::stop_token s) {
            std::int64_t up = 0;
            std::int64_t down = 0;
            std::int64_t flat = 0;
            for (const auto& row : eastMoney_->breadth({"1.000001", "0.399001"}, s)) {
                up += row.up.value_or(0);
                down += row.down.value_or(0);
                flat += row.flat.value_or(0);
            }
            const auto narrow = [](std::int64_t count) {
                if (count < INT32_MIN || count > INT32_MAX)
                    throw error::MarketDataError::ParseFailed("涨跌家数超出范围");
                return static_cast<std::int32_t>(count);
            };
            return model::MarketStats{narrow(up), narrow(down), narrow(flat)};
        },
        stop);
}

} // namespace lkx::marketdata::repository
