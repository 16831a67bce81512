#include "marketdata/provider/EastMoneyHoldingsProvider.h"

#include "core/common/DoubleText.h"
#include "core/common/Regex.h"
#include "marketdata/error/MarketDataError.h"

#include <optional>

namespace lkx::marketdata::provider {
namespace {

using common::Regex;
using error::MarketDataError;

constexpr std::string_view kContentOpen = "content:\"";
constexpr std::string_view kContentClose = "\",arryear:";
constexpr std::string_view kIdListMarker = "id='gpdmList'>";
constexpr std::string_view kIdListStart = "id='gpdmList'";

// A link in a cell of class tol, or of class toc when a style attribute follows in the same tag.
constexpr std::string_view kNamePattern = "class='(?:tol|toc(?=[^>]*style='))[^>]*><a href='[^']*'>([^<]+)</a>";
constexpr std::string_view kWeightPattern = "<td class='(?:tor|toc)'>([\\d.]+)%</td>";
constexpr std::string_view kQuarterPattern = "(\\d{4})年(\\d)季度";

std::vector<std::string> splitNonEmpty(std::string_view text, char separator)
{
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(separator, start), text.size());
        if (end > start)
            pieces.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

std::vector<std::string> securityIds(std::string_view content)
{
    const auto marker = content.find(kIdListMarker);
    if (marker == std::string_view::npos)
        return {};
    const auto from = marker + kIdListMarker.size();
    const auto end = content.find("</div>", from);
    if (end == std::string_view::npos)
        return {};
    return splitNonEmpty(content.substr(from, end - from), ',');
}

} // namespace

EastMoneyHoldingsProvider::EastMoneyHoldingsProvider(std::shared_ptr<infrastructure::HttpTransport> transport,
                                                     config::MarketDataConfig config)
    : transport_(std::move(transport)), config_(std::move(config))
{
}

model::FundHoldings EastMoneyHoldingsProvider::fetchHoldings(const std::string& code, std::stop_token stop) const
{
    const infrastructure::HttpHeaders headers{{"Referer", config_.holdingsReferer(code)}};
    const std::string body = transport_->getText(config_.fundHoldings(code), headers, stop);
    return parseHoldings(code, body);
}

model::FundHoldings EastMoneyHoldingsProvider::parseHoldings(const std::string& code, std::string_view body)
{
    const auto open = body.find(kContentOpen);
    if (open == std::string_view::npos)
        throw MarketDataError::ParseFailed("jjcc content 提取失败");
    const auto from = open + kContentOpen.size();
    const auto close = body.find(kContentClose, from);
    if (close == std::string_view::npos)
        throw MarketDataError::ParseFailed("jjcc content 提取失败");
    const std::string_view content = body.substr(from, close - from);

    model::FundHoldings holdings;
    holdings.fundCode = code;
    if (content.empty())
        return holdings;

    const std::vector<std::string> ids = securityIds(content);
    const std::string_view table = content.substr(0, std::min(content.find(kIdListStart), content.size()));
    const std::vector<std::string> names = matches(table, kNamePattern);
    std::vector<std::optional<double>> weights;
    for (const auto& text : matches(table, kWeightPattern))
        weights.push_back(common::parseDouble(text));

    if (ids.empty() || names.size() != ids.size() || weights.size() != ids.size()) {
        throw MarketDataError::ParseFailed("jjcc 字段数量不匹配: secids=" + common::formatInt(ids.size()) +
                                           " names=" + common::formatInt(names.size()) +
                                           " weights=" + common::formatInt(weights.size()));
    }

    for (std::size_t i = 0; i < ids.size(); ++i) {
        const auto point = ids[i].find('.');
        if (point == std::string::npos || ids[i].find('.', point + 1) != std::string::npos || !weights[i])
            continue;
        model::FundHolding holding;
        holding.market = ids[i].substr(0, point);
        holding.code = ids[i].substr(point + 1);
        holding.name = names[i];
        holding.weight = *weights[i];
        holdings.stocks.push_back(std::move(holding));
    }
    if (holdings.stocks.size() < ids.size())
        throw MarketDataError::ParseFailed("jjcc 权重解析失败");

    static const Regex quarter(kQuarterPattern);
    if (const auto m = quarter.search(content))
        holdings.reportQuarter = std::string((*m)[1]) + "Q" + std::string((*m)[2]);
    return holdings;
}

std::vector<std::string> EastMoneyHoldingsProvider::matches(std::string_view text, std::string_view pattern)
{
    const Regex regex(pattern);
    std::vector<std::string> out;
    for (const auto& m : regex.findAll(text))
        out.emplace_back(m[1]);
    return out;
}

} // namespace lkx::marketdata::provider
