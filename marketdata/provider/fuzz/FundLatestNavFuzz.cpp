// The mobile fund API answer and the detail script are outside text: reading them gives a quote
// or fails with the JSON reader's error or a ParseFailed, and a quote's NAV date always comes
// with its NAV.
#include "core/common/Json.h"
#include "marketdata/error/MarketDataError.h"
#include "marketdata/provider/EastMoneyFundProvider.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace lkx::marketdata;
    using provider::EastMoneyFundProvider;
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    try {
        const auto parsed = EastMoneyFundProvider::parseLatestQuote("000001", body);
        if (!parsed.quote.unitNAV)
            std::abort();
    } catch (const error::MarketDataError::ParseFailed&) {
    } catch (const lkx::common::JsonDecodeError&) {
    }
    try {
        (void)EastMoneyFundProvider::parsePurchaseFeeReference("000001", body, 0);
    } catch (const error::MarketDataError::ParseFailed&) {
    } catch (const lkx::common::JsonDecodeError&) {
    }
    const auto quote = EastMoneyFundProvider::parseScriptQuote("000001", body);
    if (quote.navDate.has_value() != quote.unitNAV.has_value())
        std::abort();
    const auto point = EastMoneyFundProvider::lastCompleteNavPoint(body);
    if (point && (!point->navDate || !point->unitNAV))
        std::abort();
    return 0;
}
