#include "app/domain/SharedMarketDataAdapter.h"
#include "marketdata/facade/MarketDataFacade.h"

#include <utility>

namespace larkspur::domain {

namespace bridge = lkx::marketdata::bridge;
namespace model = lkx::marketdata::model;

// ---- stock quotes, trends, daily ranges ------------------------------------------------------

ZuzuroVaroDar::StockQuote SharedMarketDataAdapter::stockQuote(const bridge::StockQuotePayload& p)
{
    return {p.secid,         p.name,        p.latest,
            p.previousClose, p.changeRate,  p.changeAmount,
            p.changePoint,   p.open,        p.high,
            p.low,           p.volume,      p.amount,
            p.turnoverRate,  p.volumeRatio, p.avgPrice,
            p.limitUp,       p.limitDown,   p.inner,
            p.outer,         p.market,      instantOfEpochMillis(p.quoteTimeMillis)};
}

bridge::StockQuotePayload SharedMarketDataAdapter::stockQuotePayload(const ZuzuroVaroDar::StockQuote& q)
{
    return {q.secid,    q.name,    q.latest,    q.previousClose, q.changeRate, q.changeAmount, q.changePoint,
            q.open,     q.high,    q.low,       q.volume,        q.amount,     q.turnoverRate, q.volumeRatio,
            q.avgPrice, q.limitUp, q.limitDown, q.inner,         q.outer,      q.market,       q.quoteTime};
}

std::map<std::string, ZuzuroVaroDar::StockQuote>
SharedMarketDataAdapter::fetchStockQuotes(const std::vector<std::string>& secids, double maxAge, std::stop_token stop)
{
    std::map<std::string, ZuzuroVaroDar::StockQuote> quotes;
    try {
        const std::int64_t age = maxAgeSeconds(maxAge);
        syncPreferredDataSource();
        // The core answers each secid at most once; should it ever repeat one, the first stays.
        for (const auto& p : facade_->fetchStockQuotePayloads(secids, age, stop))
            quotes.emplace(p.secid, stockQuote(p));
    } catch (const std::exception& e) {
        logInfo(std::string("公共模块批量股票行情失败: ") + e.what());
        quotes.clear();
    }
    return quotes;
}

ZuzuroVaroDar::StockQuote SharedMarketDataAdapter::fetchStockQuote(const std::string& secid, double maxAge,
                                                                   std::stop_token stop)
{
    const std::int64_t age = maxAgeSeconds(maxAge);
    syncPreferredDataSource();
    return stockQuote(facade_->fetchStockQuotePayload(secid, age, stop));
}

ZuzuroVaroDar::StockQuote SharedMarketDataAdapter::fetchMarketCenterStockQuote(const std::string& secid,
                                                                               std::stop_token stop)
{
    syncPreferredDataSource();
    return stockQuote(facade_->fetchMarketCenterStockQuotePayload(secid, stop));
}

SharedTrendData SharedMarketDataAdapter::fetchTrend(const std::string& secid, const std::string& period,
                                                    std::stop_token stop)
{
    return trendData(facade_->fetchTrendPayload(secid, period, stop));
}

SharedTrendData SharedMarketDataAdapter::trendData(const bridge::TrendDataPayload& payload)
{
    SharedTrendData trend{payload.secid, {}};
    trend.points.reserve(payload.items.size());
    for (const auto& item : payload.items)
        if (item.timeMillis)
            trend.points.push_back(
                {*item.timeMillis, item.open, item.high, item.low, item.close, item.volume, item.average});
    return trend;
}

StockDailyRange StockDailyRange::incomplete(std::string fingerprint)
{
    StockDailyRange range;
    range.priceSeriesFingerprint = std::move(fingerprint);
    range.source = "none";
    return range;
}

StockRangeFetchPayload StockRangeFetchPayload::incomplete(std::string fingerprint)
{
    return {StockDailyRange::incomplete(std::move(fingerprint)), {}};
}

StockRangeFetchPayload SharedMarketDataAdapter::stockRangeFetchPayload(const model::StockDailyHistoryRangeResult& r)
{
    StockRangeFetchPayload out;
    out.range.points.reserve(r.points.size());
    for (const auto& p : r.points)
        out.range.points.push_back({p.epochDay, p.close});
    out.range.marketDays = r.marketDays;
    out.range.leadingAnchorClose = r.leadingAnchorClose;
    out.range.lastPricedEpochDay = r.lastPricedEpochDay;
    out.range.isAuthoritativeComplete = r.isAuthoritativeComplete;
    out.range.priceSeriesFingerprint = r.priceSeriesFingerprint;
    out.range.source = r.source;
    if (r.executionNormalization)
        out.normalizeExecutionPrice = [normalization = *r.executionNormalization](std::int64_t day, double raw) {
            return normalization.normalizeExecutionPrice(day, raw);
        };
    return out;
}

StockRangeFetchPayload SharedMarketDataAdapter::fetchStockDailyHistoryRange(const std::string& normalizedSecid,
                                                                            std::int64_t fromEpochDay,
                                                                            std::int64_t toEpochDay,
                                                                            bool withExecutionNormalization,
                                                                            std::stop_token stop)
{
    return stockRangeFetchPayload(facade_->fetchStockDailyHistoryRange(normalizedSecid, fromEpochDay, toEpochDay,
                                                                       withExecutionNormalization, stop));
}

std::string SharedMarketDataAdapter::normalizeTrendSecid(const std::string& secid) const
{
    return facade_->normalizeTrendSecid(secid);
}

std::optional<std::string> SharedMarketDataAdapter::normalizeReplayStockSecid(const std::string& raw) const
{
    return facade_->normalizeReplayStockSecid(raw);
}

// ---- market centre and search ----------------------------------------------------------------

namespace {

std::string sectorTypeText(ZuzuroVaroDar::SectorType type)
{
    return type == ZuzuroVaroDar::SectorType::industry ? "industry" : "concept";
}

std::string sectorSortText(ZuzuroVaroDar::SectorSort order)
{
    return order == ZuzuroVaroDar::SectorSort::desc ? "desc" : "asc";
}

} // namespace

std::vector<ZuzuroVaroDar::StockQuote>
SharedMarketDataAdapter::fetchGlobalQuotes(const std::vector<std::string>& secids, std::stop_token stop)
{
    std::vector<ZuzuroVaroDar::StockQuote> quotes;
    for (const auto& p : facade_->fetchGlobalQuotePayloads(secids, stop))
        quotes.push_back(stockQuote(p));
    return quotes;
}

std::vector<ZuzuroVaroDar::SectorQuote> SharedMarketDataAdapter::fetchSectorQuotes(ZuzuroVaroDar::SectorType type,
                                                                                   ZuzuroVaroDar::SectorSort order,
                                                                                   std::stop_token stop)
{
    std::vector<ZuzuroVaroDar::SectorQuote> sectors;
    for (const auto& p : facade_->fetchSectorQuotePayloads(sectorTypeText(type), sectorSortText(order), stop))
        sectors.push_back({p.code, p.name, p.changeRate});
    return sectors;
}

std::vector<ZuzuroVaroDar::SectorFundFlow> SharedMarketDataAdapter::fetchSectorFundFlow(ZuzuroVaroDar::SectorType type,
                                                                                        ZuzuroVaroDar::SectorSort order,
                                                                                        std::stop_token stop)
{
    std::vector<ZuzuroVaroDar::SectorFundFlow> flows;
    for (const auto& p : facade_->fetchSectorFundFlowPayloads(sectorTypeText(type), sectorSortText(order), stop))
        flows.push_back({p.code, p.name, p.mainNetIn});
    return flows;
}

std::vector<ZuzuroVaroDar::RateQuote> SharedMarketDataAdapter::fetchRates(std::stop_token stop)
{
    std::vector<ZuzuroVaroDar::RateQuote> rates;
    for (const auto& p : facade_->fetchRateQuotePayloads(stop))
        rates.push_back({p.code, p.name, p.price, p.changeRate});
    return rates;
}

ZuzuroVaroDar::LimitPoolStats SharedMarketDataAdapter::fetchLimitPool(const std::string& kind, std::stop_token stop)
{
    const auto p = facade_->fetchLimitPoolPayload(kind, stop);
    return {p.count, p.date};
}

ZuzuroVaroDar::MarketStats SharedMarketDataAdapter::fetchMarketStats(std::stop_token stop)
{
    const auto p = facade_->fetchMarketStatsPayload(stop);
    return {p.up, p.down, p.flat};
}

std::vector<ZuzuroVaroDar::SearchResult>
SharedMarketDataAdapter::searchResults(const std::vector<bridge::SearchResultPayload>& payloads)
{
    std::vector<ZuzuroVaroDar::SearchResult> results;
    for (const auto& p : payloads) {
        std::string kind = p.kind;
        // ASCII only, whatever the process locale.
        for (char& c : kind)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        if (auto k = ZuzuroVaroDar::holdingKindFromRaw(kind))
            results.push_back(ZuzuroVaroDar::SearchResult::make(*k, p.code, p.name));
    }
    return results;
}

std::vector<ZuzuroVaroDar::SearchResult> SharedMarketDataAdapter::search(const std::string& keyword,
                                                                         std::stop_token stop)
{
    return searchResults(facade_->searchPayloads(keyword, stop));
}

std::vector<ZuzuroVaroDar::SearchResult> SharedMarketDataAdapter::searchIndexes(const std::string& keyword,
                                                                                std::stop_token stop)
{
    return searchResults(facade_->searchIndexPayloads(keyword, stop));
}

} // namespace larkspur::domain
