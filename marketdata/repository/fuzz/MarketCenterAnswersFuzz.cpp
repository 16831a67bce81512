// The market centre's answers are outside text: Eastmoney's sector, quote, limit-pool,
// north-bound and breadth JSON and Sina's rate lines. Each reader gives its rows or a failure of
// its own kind, never anything else, and the rates are always five.
#include "core/common/Json.h"
#include "marketdata/error/MarketDataError.h"
#include "marketdata/repository/MarketCenterSources.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace lkx::marketdata;
using repository::EastMoneyMarketCenterSource;
using repository::SinaExchangeRateSource;

namespace {

template <class Read> void expectRowsOrFailure(Read read)
{
    try {
        read();
    } catch (const error::MarketDataError::ParseFailed&) {
    } catch (const lkx::common::JsonDecodeError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    expectRowsOrFailure([&] { (void)EastMoneyMarketCenterSource::parseSectorList(text); });
    expectRowsOrFailure([&] { (void)EastMoneyMarketCenterSource::parseGlobalQuotes(text); });
    expectRowsOrFailure([&] { (void)EastMoneyMarketCenterSource::parseLimitPool(text); });
    expectRowsOrFailure([&] { (void)EastMoneyMarketCenterSource::parseNorthBound(text); });
    expectRowsOrFailure([&] { (void)EastMoneyMarketCenterSource::parseBreadth(text); });
    try {
        const auto rates = SinaExchangeRateSource::parseRates(text);
        if (rates.size() != 5)
            std::abort();
        for (const auto& rate : rates)
            if (rate.price && !(*rate.price > 0.0 && std::isfinite(*rate.price)))
                std::abort();
    } catch (const error::MarketDataError::ParseFailed&) {
    }
    return 0;
}
