// A Tencent quote answer is outside text: reading it whole (the single quote) or by line (the
// batch) must only ever give a quote with a usable price or a parse failure.
#include "marketdata/error/MarketDataError.h"
#include "marketdata/infrastructure/TextDecoder.h"
#include "marketdata/model/MarketDataJson.h"
#include "marketdata/provider/QuotePayload.h"
#include "marketdata/provider/TencentStockProvider.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace lkx::marketdata;

namespace {

void check(std::string_view text, const std::string& secid, bool decoded)
{
    try {
        const model::StockQuote q = provider::TencentStockProvider::parse(text, secid);
        if (q.secid != secid || !q.latest || !(std::isfinite(*q.latest) && *q.latest > 0.0))
            std::abort();
        if (q.previousClose && !(*q.previousClose > 0.0))
            std::abort();
        if (decoded)
            (void)model::writeJsonText(q); // decoded text is UTF-8, so every value has a JSON form
    } catch (const error::MarketDataError::ParseFailed&) {
    }
}

void readAnswer(std::string_view text, bool decoded)
{
    check(text, "1.600519", decoded);
    const std::pair<const char*, const char*> markets[] = {
        {"1.600519", "sh600519"}, {"116.00700", "hk00700"}, {"100.DJI", "usDJI"}};
    for (const auto& [secid, symbol] : markets)
        if (const auto line = provider::findSymbolLine(text, symbol))
            check(*line, secid, decoded);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    readAnswer(std::string_view(reinterpret_cast<const char*>(data), size), false);
    static const auto decoder = infrastructure::createPlatformTextDecoder();
    readAnswer(decoder->decode({data, size}, infrastructure::TextEncoding::GB18030), true);
    return 0;
}
