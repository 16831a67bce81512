#include "marketdata/provider/EastMoneyFundDetailProvider.h"

#include "core/common/Days.h"
#include "core/common/Json.h"
#include "core/common/Text.h"
#include "marketdata/error/MarketDataError.h"
#include "marketdata/provider/FundSourceText.h"
#include "marketdata/provider/PingzhongdataAssetAllocationParser.h"

#include <algorithm>
#include <vector>

namespace lkx::marketdata::provider {
namespace {

struct NavPointDTO {
    std::int64_t x = 0;
    double y = 0.0;
    std::optional<double> equityReturn{};

    static constexpr std::string_view kTypeName = "NavPointDTO";
    static constexpr auto fields()
    {
        using common::field;
        return lkx::common::FieldList{field("x", &NavPointDTO::x), field("y", &NavPointDTO::y),
                                      field("equityReturn", &NavPointDTO::equityReturn)};
    }
    LKX_RECORD(NavPointDTO)
};

struct ScaleSeriesDTO {
    double y = 0.0;
    std::optional<std::string> mom{};

    static constexpr std::string_view kTypeName = "ScaleSeriesDTO";
    static constexpr auto fields()
    {
        return lkx::common::FieldList{common::required("y", &ScaleSeriesDTO::y),
                                      common::field("mom", &ScaleSeriesDTO::mom)};
    }
    LKX_RECORD(ScaleSeriesDTO)
};

struct ScaleDTO {
    std::vector<std::string> categories{};
    std::vector<ScaleSeriesDTO> series{};

    static constexpr std::string_view kTypeName = "ScaleDTO";
    static constexpr auto fields()
    {
        return lkx::common::FieldList{common::field("categories", &ScaleDTO::categories),
                                      common::field("series", &ScaleDTO::series)};
    }
    LKX_RECORD(ScaleDTO)
};

struct ManagerDTO {
    std::string name{};
    std::optional<std::string> workTime{};
    std::optional<std::string> fundSize{};
    std::optional<std::string> pic{};

    static constexpr std::string_view kTypeName = "ManagerDTO";
    static constexpr auto fields()
    {
        using common::field;
        using M = ManagerDTO;
        return lkx::common::FieldList{field("name", &M::name), field("workTime", &M::workTime),
                                      field("fundSize", &M::fundSize), field("pic", &M::pic)};
    }
    LKX_RECORD(ManagerDTO)
};

struct RankDTO {
    std::int64_t x = 0;
    std::int32_t y = 0;
    std::string sc{};

    static constexpr std::string_view kTypeName = "RankDTO";
    static constexpr auto fields()
    {
        using common::field;
        return lkx::common::FieldList{field("x", &RankDTO::x), field("y", &RankDTO::y), field("sc", &RankDTO::sc)};
    }
    LKX_RECORD(RankDTO)
};

const common::JsonReadOptions kReadOptions{.ignoreUnknownKeys = true};

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The variable's value read as T; nothing when it is missing or does not fit T as a whole.
template <class T> std::optional<T> readVariable(std::string_view script, std::string_view name)
{
    const auto text = EastMoneyFundDetailProvider::extractValue(script, name);
    if (!text)
        return std::nullopt;
    try {
        const common::Json json = common::Json::parse(*text);
        T value{};
        common::decodeValue(json, value, kReadOptions, name);
        return value;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::vector<model::NavPoint> navTrendOf(std::string_view script)
{
    std::vector<model::NavPoint> out;
    const auto dtos = readVariable<std::vector<NavPointDTO>>(script, "Data_netWorthTrend");
    if (!dtos)
        return out;
    out.reserve(dtos->size());
    for (const auto& d : *dtos)
        out.push_back({model::LocalDate::ofEpochDay(common::chinaEpochDay(d.x)), d.y, d.equityReturn});
    return out;
}

std::vector<model::ScalePoint> scaleTrendOf(std::string_view script)
{
    std::vector<model::ScalePoint> out;
    const auto dto = readVariable<ScaleDTO>(script, "Data_fluctuationScale");
    if (!dto)
        return out;
    const std::size_t n = std::min(dto->categories.size(), dto->series.size());
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        out.push_back({dto->categories[i], dto->series[i].y, dto->series[i].mom});
    return out;
}

std::vector<model::FundManager> managersOf(std::string_view script)
{
    std::vector<model::FundManager> out;
    const auto dtos = readVariable<std::vector<ManagerDTO>>(script, "Data_currentFundManager");
    if (!dtos)
        return out;
    for (const auto& d : *dtos)
        out.push_back({d.name, d.workTime, d.fundSize, d.pic});
    return out;
}

std::vector<model::RankPoint> ranksOf(std::string_view script)
{
    std::vector<model::RankPoint> out;
    const auto dtos = readVariable<std::vector<RankDTO>>(script, "Data_rateInSimilarType");
    if (!dtos)
        return out;
    out.reserve(dtos->size());
    for (const auto& d : *dtos)
        out.push_back(
            {model::LocalDate::ofEpochDay(common::chinaEpochDay(d.x)), d.y, fundtext::parseInt32(d.sc).value_or(0)});
    return out;
}

} // namespace

EastMoneyFundDetailProvider::EastMoneyFundDetailProvider(std::shared_ptr<infrastructure::HttpTransport> transport,
                                                         config::MarketDataConfig config)
    : transport_(std::move(transport)), config_(std::move(config))
{
}

model::FundDetail EastMoneyFundDetailProvider::fetchFundDetail(const std::string& code, std::stop_token stop) const
{
    const std::string script = transport_->getText(config_.fundDetail(code), {}, stop);
    // An error page declares nothing; read as a script it would pass for a fund without detail.
    if (script.find("var ") == std::string::npos)
        throw error::MarketDataError::ParseFailed("基金详情脚本缺失: " + code);
    return parseFundDetail(code, script);
}

std::optional<std::string_view> EastMoneyFundDetailProvider::extractValue(std::string_view script,
                                                                          std::string_view name)
{
    const std::string declaration = "var " + std::string(name);
    const auto at = script.find(declaration);
    if (at == std::string_view::npos)
        return std::nullopt;
    std::size_t i = at + declaration.size();
    while (i < script.size() && isBlank(script[i]))
        ++i;
    if (i >= script.size() || script[i] != '=')
        return std::nullopt;
    ++i;
    while (i < script.size() && isBlank(script[i]))
        ++i;
    if (i >= script.size())
        return std::nullopt;
    const std::size_t start = i;
    if (script[start] == '"') {
        const auto close = script.find('"', start + 1);
        if (close == std::string_view::npos)
            return std::nullopt;
        return script.substr(start, close + 1 - start);
    }
    // Brackets inside quoted texts do not count; a backslash escapes nothing.
    bool inString = false;
    long depth = 0;
    for (; i < script.size(); ++i) {
        const char c = script[i];
        if (c == '"') {
            inString = !inString;
        } else if (!inString) {
            if (c == '[' || c == '{') {
                ++depth;
            } else if (c == ']' || c == '}') {
                if (--depth == 0)
                    return script.substr(start, i + 1 - start);
            }
        }
    }
    return std::nullopt;
}

std::optional<double> EastMoneyFundDetailProvider::extractQuotedDouble(std::string_view script, std::string_view name)
{
    const auto value = extractValue(script, name);
    if (!value)
        return std::nullopt;
    std::string text = common::trimUnicodeWhiteSpace(*value);
    std::erase(text, '"');
    return fundtext::parseDecimal(text);
}

model::FundDetail EastMoneyFundDetailProvider::parseFundDetail(const std::string& code, std::string_view script)
{
    model::FundDetail detail;
    detail.code = code;

    const std::string_view nameMarker = "var fS_name = \"";
    if (const auto at = script.find(nameMarker); at != std::string_view::npos) {
        const auto from = at + nameMarker.size();
        if (const auto close = script.find('"', from); close != std::string_view::npos)
            detail.name = std::string(script.substr(from, close - from));
    }

    detail.navTrend = navTrendOf(script);
    detail.returns = {extractQuotedDouble(script, "syl_1y"), extractQuotedDouble(script, "syl_3y"),
                      extractQuotedDouble(script, "syl_6y"), extractQuotedDouble(script, "syl_1n")};
    if (const auto allocation = PingzhongdataAssetAllocationParser::parse(extractValue(script, "Data_assetAllocation")))
        detail.assetAllocation =
            model::AssetAllocation{allocation->stockPercent, allocation->bondPercent, allocation->cashPercent,
                                   allocation->netAsset, allocation->quarter};
    detail.scaleTrend = scaleTrendOf(script);
    detail.fundManagers = managersOf(script);
    detail.rateInSimilar = ranksOf(script);
    return detail;
}

} // namespace lkx::marketdata::provider
