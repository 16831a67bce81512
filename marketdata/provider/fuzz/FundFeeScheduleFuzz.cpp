// Fee pages are outside HTML: reading one gives tiers or fails with a ParseFailed. Redemption
// tiers are never empty, ascend by their lower bound, each a non-empty day range with exactly
// one of a percent and a fixed fee; purchase tiers ascend by amount.
#include "marketdata/error/MarketDataError.h"
#include "marketdata/provider/FundFeeScheduleProvider.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace lkx::marketdata;
    const std::string_view page(reinterpret_cast<const char*>(data), size);
    try {
        const auto schedule = provider::FundFeeScheduleProvider::parseSchedule("110022", page);
        const auto& red = schedule.redemptionRules;
        if (red.empty())
            std::abort();
        for (std::size_t i = 0; i < red.size(); ++i) {
            const auto& r = red[i];
            if (r.minHoldingDays < 0 || (r.maxHoldingDays && *r.maxHoldingDays <= r.minHoldingDays) ||
                r.percent.has_value() == r.fixedFee.has_value() ||
                (i > 0 && r.minHoldingDays < red[i - 1].minHoldingDays))
                std::abort();
        }
        const auto& pur = schedule.purchaseRules;
        for (std::size_t i = 0; i < pur.size(); ++i)
            if (!std::isfinite(pur[i].minAmount) || (i > 0 && pur[i].minAmount < pur[i - 1].minAmount))
                std::abort();
    } catch (const error::MarketDataError::ParseFailed&) {
    }
    return 0;
}
