// The fund detail script is outside text: reading it never fails, and the asset allocation,
// when there is one, always names its period.
#include "marketdata/provider/EastMoneyFundDetailProvider.h"
#include "marketdata/provider/PingzhongdataAssetAllocationParser.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace lkx::marketdata::provider;
    const std::string_view script(reinterpret_cast<const char*>(data), size);
    const auto detail = EastMoneyFundDetailProvider::parseFundDetail("000001", script);
    if (detail.code != "000001" || (detail.assetAllocation && !detail.assetAllocation->quarter))
        std::abort();
    for (const auto& point : detail.navTrend)
        if (!point.date)
            std::abort();
    const auto allocation = PingzhongdataAssetAllocationParser::parse(script);
    if (allocation && !allocation->quarter)
        std::abort();
    return 0;
}
