// Sina's day K-line answer is outside JSON: reading it gives points with a time and finite values,
// or a parse failure. The portal date-time reader sees the same bytes.
#include "marketdata/error/MarketDataError.h"
#include "marketdata/model/MarketDataJson.h"
#include "marketdata/provider/QuoteFallbackSupport.h"
#include "marketdata/provider/SinaTrendProvider.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace lkx::marketdata;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    try {
        const auto trend = provider::SinaTrendProvider::parse(body, "1.600000");
        for (const auto& item : trend.items)
            if (!item.time)
                std::abort();
        (void)model::writeJsonText(trend);
    } catch (const error::MarketDataError::ParseFailed&) {
    }
    if (const auto t = provider::QuoteFallbackSupport::parseLocalDateTime(body); t && !t->hasIsoText())
        std::abort();
    if (const auto s = provider::QuoteFallbackSupport::portalSymbol(body, true, true);
        s && !provider::QuoteFallbackSupport::isSafeSecid(body))
        std::abort();
    return 0;
}
