// Answers of the mobile allocation endpoint are outside input: reading them either gives a
// profile or nothing, or fails with the allocation text; nothing else may escape.
#include "marketdata/error/MarketDataError.h"
#include "marketdata/provider/EastMoneyFundAssetProfileProvider.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace lkx::marketdata;
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    try {
        const auto profile =
            provider::EastMoneyFundAssetProfileProvider::parseAllocation("110011", body, [] { return 1; });
        if (profile) {
            for (const auto& figure :
                 {profile->stockPercent, profile->bondPercent, profile->cashPercent, profile->netAsset})
                if (figure && !std::isfinite(*figure))
                    std::abort();
        }
    } catch (const error::MarketDataError::ParseFailed& e) {
        if (e.context() != "资产配置响应解析失败")
            std::abort();
    }
    return 0;
}
