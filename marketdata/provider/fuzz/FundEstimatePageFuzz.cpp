// Estimate pages are outside GB18030 HTML: any body gives a page, never a failure, and every
// accepted row passed the row checks.
#include "marketdata/infrastructure/TextDecoder.h"
#include "marketdata/provider/EastMoneyFundEstimatePageProvider.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace lkx::marketdata;
    using provider::EastMoneyFundEstimatePageProvider;
    static const auto decoder = infrastructure::createPlatformTextDecoder();
    const auto check = [](const provider::ParsedEstimatePage& page) {
        if (!page.pageAvailable && (!page.rows.empty() || page.estimateEpochDay || page.skippedRowCount != 0))
            std::abort();
        for (const auto& row : page.rows)
            if (row.code.size() != 6 || !(row.referenceNAV > 0) || !std::isfinite(row.referenceNAV) ||
                !(std::fabs(row.referenceChangeRate) <= 20) || row.dataEpochDay != page.estimateEpochDay)
                std::abort();
    };
    check(EastMoneyFundEstimatePageProvider::parsePage(std::string_view(reinterpret_cast<const char*>(data), size)));
    check(EastMoneyFundEstimatePageProvider::parsePage(
        decoder->decode(std::span<const std::uint8_t>(data, size), infrastructure::TextEncoding::GB18030)));
    return 0;
}
