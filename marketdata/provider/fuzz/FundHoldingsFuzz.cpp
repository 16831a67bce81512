// The holdings document is outside script text: reading it gives holdings whose stocks each
// came from one id, name and weight, or fails with a ParseFailed.
#include "marketdata/error/MarketDataError.h"
#include "marketdata/provider/EastMoneyHoldingsProvider.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace lkx::marketdata;
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    try {
        const auto holdings = provider::EastMoneyHoldingsProvider::parseHoldings("110011", body);
        for (const auto& stock : holdings.stocks)
            if (!std::isfinite(stock.weight) || stock.weight < 0)
                std::abort();
    } catch (const error::MarketDataError::ParseFailed&) {
    }
    return 0;
}
