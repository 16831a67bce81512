// A Sina quote answer is outside text: reading it, raw or as GB18030, in any of the three layouts
// must only ever give a quote with a usable price or a parse failure.
#include "marketdata/error/MarketDataError.h"
#include "marketdata/infrastructure/TextDecoder.h"
#include "marketdata/model/MarketDataJson.h"
#include "marketdata/provider/QuotePayload.h"
#include "marketdata/provider/SinaStockProvider.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace lkx::marketdata;

namespace {

void readAnswer(std::string_view text, bool decoded)
{
    const std::pair<const char*, const char*> layouts[] = {
        {"1.600519", "sh600519"}, {"116.00700", "hk00700"}, {"100.DJI", "gb_$dji"}};
    for (const auto& [secid, symbol] : layouts) {
        const auto line = provider::findSymbolLine(text, symbol);
        if (!line)
            continue;
        try {
            const model::StockQuote q = provider::SinaStockProvider::parse(*line, secid);
            if (q.secid != secid || !q.latest || !(std::isfinite(*q.latest) && *q.latest > 0.0))
                std::abort();
            if (q.previousClose && !(*q.previousClose > 0.0))
                std::abort();
            if (decoded)
                (void)model::writeJsonText(q); // decoded text is UTF-8, so every value has a JSON form
        } catch (const error::MarketDataError::ParseFailed&) {
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    readAnswer(std::string_view(reinterpret_cast<const char*>(data), size), false);
    static const auto decoder = infrastructure::createPlatformTextDecoder();
    readAnswer(decoder->decode({data, size}, infrastructure::TextEncoding::GB18030), true);
    return 0;
}
