#include "core/common/Text.h"
#include "core/quotes/UnicodeText.h"
#include "marketdata/facade/FacadeCall.h"
#include "marketdata/facade/MarketDataFacade.h"
#include "marketdata/repository/TrendDataRepository.h"

#include <set>
#include <stdexcept>

namespace lkx::marketdata::facade {
namespace {

// A text naming an entry by its lower-case wire name, trimmed and in any case.
template <class E> E parseWord(const std::string& text, const char* failurePrefix)
{
    std::string word = common::trimUnicodeWhiteSpace(text);
    for (char& c : word)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    if (auto value = common::fromSerialName<E>(word))
        return *value;
    throw std::invalid_argument(failurePrefix + text);
}

struct SectorChoice {
    model::SectorType type;
    model::SectorSort order;
};

// The type first, so a call with both texts wrong reports the type.
SectorChoice parseSectorChoice(const std::string& type, const std::string& order)
{
    const auto parsedType = parseWord<model::SectorType>(type, "Unsupported sector type: ");
    return {parsedType, parseWord<model::SectorSort>(order, "Unsupported sector sort: ")};
}

} // namespace

// ---- stock quotes --------------------------------------------------------------------------

model::StockQuote MarketDataFacade::fetchStockQuote(const std::string& secid, std::int64_t maxAgeSeconds,
                                                    std::stop_token stop)
{
    return answer(stop, [&](std::stop_token s) { return graph_.stock->fetchStockQuote(secid, maxAgeSeconds, s); });
}

bridge::StockQuotePayload MarketDataFacade::fetchStockQuotePayload(const std::string& secid, std::int64_t maxAgeSeconds,
                                                                   std::stop_token stop)
{
    return bridge::toPayload(fetchStockQuote(secid, maxAgeSeconds, stop));
}

std::vector<model::StockQuote> MarketDataFacade::inRequestOrder(const std::vector<std::string>& secids,
                                                                const std::map<std::string, model::StockQuote>& quotes)
{
    std::vector<model::StockQuote> out;
    std::set<std::string> seen;
    for (const auto& secid : secids) {
        if (!seen.insert(secid).second)
            continue;
        if (auto it = quotes.find(secid); it != quotes.end())
            out.push_back(it->second);
    }
    return out;
}

std::vector<model::StockQuote> MarketDataFacade::fetchStockQuotes(const std::vector<std::string>& secids,
                                                                  std::int64_t maxAgeSeconds, std::stop_token stop)
{
    return answer(stop, [&](std::stop_token s) {
        return inRequestOrder(secids, graph_.stock->fetchStockQuotes(secids, maxAgeSeconds, s));
    });
}

std::vector<bridge::StockQuotePayload> MarketDataFacade::fetchStockQuotePayloads(const std::vector<std::string>& secids,
                                                                                 std::int64_t maxAgeSeconds,
                                                                                 std::stop_token stop)
{
    return bridge::toPayloads(fetchStockQuotes(secids, maxAgeSeconds, stop));
}

std::vector<model::StockQuote> MarketDataFacade::fetchAssociatedIndexQuotes(const std::vector<std::string>& secids,
                                                                            std::int64_t maxAgeSeconds,
                                                                            std::stop_token stop)
{
    return answer(stop, [&](std::stop_token s) {
        return inRequestOrder(secids, graph_.stock->fetchAssociatedIndexQuotes(secids, maxAgeSeconds, s));
    });
}

std::vector<bridge::StockQuotePayload>
MarketDataFacade::fetchAssociatedIndexQuotePayloads(const std::vector<std::string>& secids, std::int64_t maxAgeSeconds,
                                                    std::stop_token stop)
{
    return bridge::toPayloads(fetchAssociatedIndexQuotes(secids, maxAgeSeconds, stop));
}

// ---- trends --------------------------------------------------------------------------------

model::TrendData MarketDataFacade::fetchTrend(const std::string& secid, model::TrendPeriod period, std::stop_token stop)
{
    return answer(stop, [&](std::stop_token s) { return graph_.trend->fetchTrend(secid, period, s); });
}

bridge::TrendDataPayload MarketDataFacade::fetchTrendPayload(const std::string& secid, const std::string& period,
                                                             std::stop_token stop)
{
    const auto parsed = bridge::trendPeriodOfStorageText(period);
    if (!parsed)
        throw std::invalid_argument("Unsupported trend period: " + period);
    return bridge::toPayload(fetchTrend(secid, *parsed, stop));
}

// ---- daily closes --------------------------------------------------------------------------

model::StockDailyHistoryRangeResult MarketDataFacade::fetchStockDailyHistoryRange(const std::string& normalizedSecid,
                                                                                  std::int64_t fromEpochDay,
                                                                                  std::int64_t toEpochDay,
                                                                                  bool withExecutionNormalization,
                                                                                  std::stop_token stop)
{
    return answer(stop, [&](std::stop_token s) {
        return graph_.stockDaily->fetchRange(normalizedSecid, fromEpochDay, toEpochDay, withExecutionNormalization, s);
    });
}

// ---- market centre -------------------------------------------------------------------------

std::vector<model::SectorQuote> MarketDataFacade::fetchSectorQuotes(model::SectorType type, model::SectorSort order,
                                                                    std::stop_token stop)
{
    return answer(stop,
                  [&](std::stop_token s) { return graph_.marketCenter->fetchSectorQuotes(type, order, false, s); });
}

std::vector<model::SectorQuote> MarketDataFacade::refreshSectorQuotes(model::SectorType type, model::SectorSort order,
                                                                      std::stop_token stop)
{
    return answer(stop,
                  [&](std::stop_token s) { return graph_.marketCenter->fetchSectorQuotes(type, order, true, s); });
}

std::vector<bridge::SectorQuotePayload>
MarketDataFacade::fetchSectorQuotePayloads(const std::string& type, const std::string& order, std::stop_token stop)
{
    const auto choice = parseSectorChoice(type, order);
    return bridge::toPayloads(fetchSectorQuotes(choice.type, choice.order, stop));
}

std::vector<model::SectorFundFlow> MarketDataFacade::fetchSectorFundFlow(model::SectorType type,
                                                                         model::SectorSort order, std::stop_token stop)
{
    return answer(stop,
                  [&](std::stop_token s) { return graph_.marketCenter->fetchSectorFundFlow(type, order, false, s); });
}

std::vector<model::SectorFundFlow>
MarketDataFacade::refreshSectorFundFlow(model::SectorType type, model::SectorSort order, std::stop_token stop)
{
    return answer(stop,
                  [&](std::stop_token s) { return graph_.marketCenter->fetchSectorFundFlow(type, order, true, s); });
}

std::vector<bridge::SectorFundFlowPayload>
MarketDataFacade::fetchSectorFundFlowPayloads(const std::string& type, const std::string& order, std::stop_token stop)
{
    const auto choice = parseSectorChoice(type, order);
    return bridge::toPayloads(fetchSectorFundFlow(choice.type, choice.order, stop));
}

std::vector<model::StockQuote> MarketDataFacade::fetchGlobalQuotes(const std::vector<std::string>& secids,
                                                                   std::stop_token stop)
{
    return answer(stop, [&](std::stop_token s) { return graph_.marketCenter->fetchGlobalQuotes(secids, false, s); });
}

std::vector<model::StockQuote> MarketDataFacade::refreshGlobalQuotes(const std::vector<std::string>& secids,
                                                                     std::stop_token stop)
{
    return answer(stop, [&](std::stop_token s) { return graph_.marketCenter->fetchGlobalQuotes(secids, true, s); });
}

std::vector<bridge::StockQuotePayload>
MarketDataFacade::fetchGlobalQuotePayloads(const std::vector<std::string>& secids, std::stop_token stop)
{
    return bridge::toPayloads(fetchGlobalQuotes(secids, stop));
}

std::vector<model::RateQuote> MarketDataFacade::fetchRates(std::stop_token stop)
{
    return answer(stop, [&](std::stop_token s) { return graph_.marketCenter->fetchRates(false, s); });
}

std::vector<model::RateQuote> MarketDataFacade::refreshRates(std::stop_token stop)
{
    return answer(stop, [&](std::stop_token s) { return graph_.marketCenter->fetchRates(true, s); });
}

std::vector<bridge::RateQuotePayload> MarketDataFacade::fetchRateQuotePayloads(std::stop_token stop)
{
    return bridge::toPayloads(fetchRates(stop));
}

model::LimitPoolStats MarketDataFacade::fetchLimitPool(const std::string& kind, std::stop_token stop)
{
    return answer(stop, [&](std::stop_token s) { return graph_.marketCenter->fetchLimitPool(kind, s); });
}

bridge::LimitPoolStatsPayload MarketDataFacade::fetchLimitPoolPayload(const std::string& kind, std::stop_token stop)
{
    return bridge::toPayload(fetchLimitPool(kind, stop));
}

model::NorthBoundInfo MarketDataFacade::fetchNorthBound(std::stop_token stop)
{
    return answer(stop, [&](std::stop_token s) { return graph_.marketCenter->fetchNorthBound(s); });
}

bridge::NorthBoundInfoPayload MarketDataFacade::fetchNorthBoundPayload(std::stop_token stop)
{
    return bridge::toPayload(fetchNorthBound(stop));
}

model::MarketStats MarketDataFacade::fetchMarketStats(std::stop_token stop)
{
    return answer(stop, [&](std::stop_token s) { return graph_.marketCenter->fetchMarketStats(false, s); });
}

model::MarketStats MarketDataFacade::refreshMarketStats(std::stop_token stop)
{
    return answer(stop, [&](std::stop_token s) { return graph_.marketCenter->fetchMarketStats(true, s); });
}

bridge::MarketStatsPayload MarketDataFacade::fetchMarketStatsPayload(std::stop_token stop)
{
    return bridge::toPayload(fetchMarketStats(stop));
}

model::StockQuote MarketDataFacade::fetchMarketCenterStockQuote(const std::string& secid, std::stop_token stop)
{
    return answer(stop, [&](std::stop_token s) {
        return graph_.stock->fetchStockQuote(secid, graph_.marketCenter->currentMaxAgeSeconds(), s);
    });
}

bridge::StockQuotePayload MarketDataFacade::fetchMarketCenterStockQuotePayload(const std::string& secid,
                                                                               std::stop_token stop)
{
    return bridge::toPayload(fetchMarketCenterStockQuote(secid, stop));
}

} // namespace lkx::marketdata::facade
