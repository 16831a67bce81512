#include "marketdata/bridge/MarketPayloads.h"

#include "marketdata/bridge/PayloadConversion.h"
#include "marketdata/repository/TrendDataRepository.h"

namespace lkx::marketdata::bridge {

StockQuotePayload toPayload(const model::StockQuote& q)
{
    return {.secid = q.secid,
            .name = q.name,
            .latest = q.latest,
            .previousClose = q.previousClose,
            .changeRate = q.changeRate,
            .changeAmount = q.changeAmount,
            .changePoint = q.changePoint,
            .open = q.open,
            .high = q.high,
            .low = q.low,
            .volume = q.volume,
            .amount = q.amount,
            .turnoverRate = q.turnoverRate,
            .volumeRatio = q.volumeRatio,
            .avgPrice = q.avgPrice,
            .limitUp = q.limitUp,
            .limitDown = q.limitDown,
            .inner = q.inner,
            .outer = q.outer,
            .market = q.market,
            .quoteTimeMillis = epochMillisOf(q.quoteTime)};
}

model::StockQuote toDomain(const StockQuotePayload& q)
{
    return {.secid = q.secid,
            .name = q.name,
            .latest = q.latest,
            .previousClose = q.previousClose,
            .changeRate = q.changeRate,
            .changeAmount = q.changeAmount,
            .changePoint = q.changePoint,
            .open = q.open,
            .high = q.high,
            .low = q.low,
            .volume = q.volume,
            .amount = q.amount,
            .turnoverRate = q.turnoverRate,
            .volumeRatio = q.volumeRatio,
            .avgPrice = q.avgPrice,
            .limitUp = q.limitUp,
            .limitDown = q.limitDown,
            .inner = q.inner,
            .outer = q.outer,
            .market = q.market,
            .quoteTime = instantOfEpochMillis(q.quoteTimeMillis)};
}

TrendDataPayload toPayload(const model::TrendData& t)
{
    TrendDataPayload out{
        .secid = t.secid, .period = std::string(repository::TrendDataRepository::storageValue(t.period)), .items = {}};
    out.items.reserve(t.items.size());
    for (const auto& i : t.items)
        out.items.push_back({.timeMillis = epochMillisOf(i.time),
                             .open = i.open,
                             .high = i.high,
                             .low = i.low,
                             .close = i.close,
                             .volume = i.volume,
                             .average = i.average});
    return out;
}

std::optional<model::TrendPeriod> trendPeriodOfStorageText(std::string_view text)
{
    for (auto period : common::enumValues<model::TrendPeriod>())
        if (repository::TrendDataRepository::storageValue(period) == text)
            return period;
    return std::nullopt;
}

SectorQuotePayload toPayload(const model::SectorQuote& s)
{
    return {.code = s.code, .name = s.name, .changeRate = s.changeRate};
}

SectorFundFlowPayload toPayload(const model::SectorFundFlow& f)
{
    return {.code = f.code, .name = f.name, .mainNetIn = f.mainNetIn};
}

RateQuotePayload toPayload(const model::RateQuote& r)
{
    return {.code = r.code,
            .name = r.name,
            .price = r.price,
            .changeRate = r.changeRate,
            .quoteTimeEpochMs = r.quoteTimeEpochMs};
}

LimitPoolStatsPayload toPayload(const model::LimitPoolStats& s)
{
    return {.count = s.count, .date = s.date};
}

NorthBoundInfoPayload toPayload(const model::NorthBoundInfo& n)
{
    return {.shNetIn = n.shNetIn, .szNetIn = n.szNetIn};
}

MarketStatsPayload toPayload(const model::MarketStats& s)
{
    return {.up = s.up, .down = s.down, .flat = s.flat};
}

} // namespace lkx::marketdata::bridge
