// A dividend page is outside HTML: reading it gives records that keep the reader's promises
// (newest ex-dividend day first, exactly one of plan and raw text, a finite amount) or fails
// with a ParseFailed.
#include "marketdata/error/MarketDataError.h"
#include "marketdata/funddividend/FundDividendProvider.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace lkx::marketdata;
    using funddividend::FundDividendParseStatus;
    const std::string_view page(reinterpret_cast<const char*>(data), size);
    try {
        const auto parsed = funddividend::FundDividendProvider::parse(page, "005827");
        if (parsed.isEmptyNotice && !parsed.records.empty())
            std::abort();
        for (std::size_t i = 0; i < parsed.records.size(); ++i) {
            const auto& r = parsed.records[i];
            if (i > 0 && parsed.records[i - 1].exDividendDate < r.exDividendDate)
                std::abort();
            const bool ok = r.parseStatus == FundDividendParseStatus::PARSED;
            if (ok != r.dividendPlan.has_value() || ok == r.rawPlanText.has_value() || ok != r.perShare.has_value())
                std::abort();
            if (r.perShare && !std::isfinite(*r.perShare))
                std::abort();
        }
    } catch (const error::MarketDataError::ParseFailed&) {
    }
    return 0;
}
