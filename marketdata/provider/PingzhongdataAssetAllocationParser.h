#pragma once

#include "core/common/Record.h"

#include <optional>
#include <string>
#include <string_view>

namespace lkx::marketdata::provider {

// The asset mix of one reported period: shares per cent of net assets, net assets in 亿元.
struct PingzhongdataAllocation {
    std::optional<double> stockPercent{};
    std::optional<double> bondPercent{};
    std::optional<double> cashPercent{};
    std::optional<double> netAsset{};
    std::optional<std::string> quarter{};

    static constexpr std::string_view kTypeName = "PingzhongdataAllocation";
    static constexpr auto fields()
    {
        using common::field;
        using A = PingzhongdataAllocation;
        return lkx::common::FieldList{field("stockPercent", &A::stockPercent), field("bondPercent", &A::bondPercent),
                                      field("cashPercent", &A::cashPercent), field("netAsset", &A::netAsset),
                                      field("quarter", &A::quarter)};
    }
    LKX_RECORD(PingzhongdataAllocation)
};

// Reads the value of the detail script's "Data_assetAllocation" variable and picks the last
// period that the period labels and the non-empty share series have in common.
class PingzhongdataAssetAllocationParser {
  public:
    // Nothing for no text, unreadable JSON or no period labels; never throws on content.
    static std::optional<PingzhongdataAllocation> parse(std::optional<std::string_view> value);
};

} // namespace lkx::marketdata::provider
