#include "marketdata/provider/PingzhongdataAssetAllocationParser.h"

#include "marketdata/model/MarketDataJson.h"

#include <algorithm>
#include <array>
#include <vector>

namespace lkx::marketdata::provider {
namespace {

struct AssetSeriesDTO {
    std::string name{};
    std::vector<double> data{};

    static constexpr std::string_view kTypeName = "AssetSeriesDTO";
    static constexpr auto fields()
    {
        return lkx::common::FieldList{common::required("name", &AssetSeriesDTO::name),
                                      common::field("data", &AssetSeriesDTO::data)};
    }
    LKX_RECORD(AssetSeriesDTO)
};

struct AssetDTO {
    std::optional<std::vector<std::string>> categories{};
    std::vector<AssetSeriesDTO> series{};

    static constexpr std::string_view kTypeName = "AssetDTO";
    static constexpr auto fields()
    {
        return lkx::common::FieldList{common::field("categories", &AssetDTO::categories),
                                      common::field("series", &AssetDTO::series)};
    }
    LKX_RECORD(AssetDTO)
};

const std::vector<double>& seriesData(const AssetDTO& dto, std::string_view name)
{
    static const std::vector<double> none;
    for (const auto& s : dto.series)
        if (s.name == name)
            return s.data;
    return none;
}

std::optional<double> at(const std::vector<double>& values, std::size_t p)
{
    return p < values.size() ? std::optional<double>(values[p]) : std::nullopt;
}

} // namespace

std::optional<PingzhongdataAllocation> PingzhongdataAssetAllocationParser::parse(std::optional<std::string_view> value)
{
    if (!value)
        return std::nullopt;
    AssetDTO dto;
    try {
        dto = model::readJsonText<AssetDTO>(*value, {.ignoreUnknownKeys = true});
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const std::vector<std::string> labels = dto.categories.value_or(std::vector<std::string>{});
    if (labels.empty())
        return std::nullopt;

    const auto& stocks = seriesData(dto, "股票占净比");
    const auto& bonds = seriesData(dto, "债券占净比");
    const auto& cash = seriesData(dto, "现金占净比");
    const auto& netAssets = seriesData(dto, "净资产");

    // The net-asset series does not decide the period; empty share series do not either.
    std::size_t n = labels.size();
    for (std::size_t count : std::array{stocks.size(), bonds.size(), cash.size()})
        if (count > 0)
            n = std::min(n, count);
    const std::size_t p = n - 1;

    PingzhongdataAllocation out;
    out.stockPercent = at(stocks, p);
    out.bondPercent = at(bonds, p);
    out.cashPercent = at(cash, p);
    out.netAsset = at(netAssets, p);
    out.quarter = labels[p];
    return out;
}

} // namespace lkx::marketdata::provider
