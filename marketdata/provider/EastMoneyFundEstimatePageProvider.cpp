#include "marketdata/provider/EastMoneyFundEstimatePageProvider.h"

#include "core/common/Regex.h"
#include "core/common/Text.h"
#include "marketdata/provider/FundSourceText.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace lkx::marketdata::provider {
namespace {

using common::Regex;

constexpr std::size_t kDateWindowCharacters = 200;
constexpr std::size_t kMinimumCells = 10;
constexpr double kMaxAbsChangePercent = 20.0;
constexpr double kMaxImpliedChangeGap = 0.5;

// Exactly six ASCII digits, checked byte by byte: a pattern match would skip over bytes that
// are not UTF-8.
bool isSixDigitCode(std::string_view text)
{
    return text.size() == 6 && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::int64_t> extractDateEpochDay(std::string_view page, std::string_view id)
{
    static const Regex datePattern(R"(\d{4}-\d{2}-\d{2})");
    const std::string marker = "id=\"" + std::string(id) + "\"";
    const auto at = page.find(marker);
    if (at == std::string_view::npos)
        return std::nullopt;
    std::string_view window = page.substr(at);
    window = window.substr(0, fundtext::prefixBytesOfCharacters(window, kDateWindowCharacters));
    const auto m = datePattern.search(window);
    if (!m)
        return std::nullopt;
    const auto date = model::LocalDate::parse((*m)[0]);
    if (!date)
        return std::nullopt;
    return date->epochDay();
}

std::optional<std::string_view> attributeValue(std::string_view cell)
{
    static const Regex gz(R"re(data-gz\s*=\s*"([^"]*)")re");
    const auto m = gz.search(cell);
    if (!m)
        return std::nullopt;
    return m->group(1);
}

std::optional<std::string_view> tableOf(std::string_view page)
{
    const auto marker = page.find("id=\"tableContent\"");
    if (marker == std::string_view::npos)
        return std::nullopt;
    const auto open = page.rfind("<tbody", marker);
    if (open == std::string_view::npos)
        return std::nullopt;
    const std::string_view closing = "</tbody>";
    const auto close = page.find(closing, open);
    if (close == std::string_view::npos)
        return std::nullopt;
    return page.substr(open, close + closing.size() - open);
}

std::vector<std::string_view> cellsOf(std::string_view row)
{
    std::vector<std::string_view> cells;
    const std::string_view closing = "</td>";
    std::size_t pos = 0;
    while (true) {
        const auto open = row.find("<td", pos);
        if (open == std::string_view::npos)
            break;
        const auto gt = row.find('>', open);
        if (gt == std::string_view::npos)
            break;
        const auto close = row.find(closing, gt);
        if (close == std::string_view::npos)
            break;
        cells.push_back(row.substr(open, close + closing.size() - open));
        pos = close + closing.size();
    }
    return cells;
}

// The row's observation, or nothing when a check fails.
std::optional<model::FundReferenceObservation> readRow(const std::vector<std::string_view>& cells,
                                                       std::int64_t estimateEpochDay)
{
    const std::string code = fundtext::cleanCellText(cells[2]);
    if (!isSixDigitCode(code))
        return std::nullopt;

    const auto navText = attributeValue(cells[4]);
    const auto nav = navText ? fundtext::parseDecimal(*navText) : std::nullopt;
    if (!nav || !std::isfinite(*nav) || *nav <= 0)
        return std::nullopt;

    const auto changeText = attributeValue(cells[5]);
    if (!changeText)
        return std::nullopt;
    std::string change = common::trimUnicodeWhiteSpace(*changeText);
    if (change.ends_with('%'))
        change.pop_back();
    const auto changeRate = fundtext::parseDecimal(change);
    if (!changeRate || std::isnan(*changeRate) || std::fabs(*changeRate) > kMaxAbsChangePercent)
        return std::nullopt;

    // The estimate must agree with the previous official NAV that the page prints beside it.
    const auto previousNav = fundtext::parseDecimal(fundtext::cleanCellText(cells[9]));
    if (previousNav && *previousNav > 0) {
        const double implied = (*nav / *previousNav - 1.0) * 100.0;
        if (!(std::fabs(implied - *changeRate) <= kMaxImpliedChangeGap))
            return std::nullopt;
    }

    model::FundReferenceObservation o;
    o.code = code;
    o.basis = model::ReferenceBasis::EASTMONEY_STATIC_ESTIMATE;
    o.referenceNAV = *nav;
    o.referenceChangeRate = *changeRate;
    o.dataEpochDay = estimateEpochDay;
    o.fetchState = model::ValuationFetchState::FRESH;
    return o;
}

} // namespace

EastMoneyFundEstimatePageProvider::EastMoneyFundEstimatePageProvider(
    std::shared_ptr<infrastructure::HttpTransport> transport,
    std::shared_ptr<const infrastructure::TextDecoder> decoder, config::MarketDataConfig config)
    : transport_(std::move(transport)), decoder_(std::move(decoder)), config_(std::move(config))
{
}

ParsedEstimatePage EastMoneyFundEstimatePageProvider::fetchPage(std::int32_t page, std::stop_token stop) const
{
    const auto bytes = transport_->getBytes(config_.fundEstimatePage(page), config_.fundEstimatePageHeaders(), stop);
    return parsePage(decoder_->decode(bytes, infrastructure::TextEncoding::GB18030));
}

ParsedEstimatePage EastMoneyFundEstimatePageProvider::parsePage(std::string_view text)
{
    const auto estimateDay = extractDateEpochDay(text, "gsdata");
    const auto previousDay = extractDateEpochDay(text, "dwjzdata");
    const auto table = tableOf(text);
    if (!estimateDay || !previousDay || !table)
        return {};

    ParsedEstimatePage page;
    page.estimateEpochDay = estimateDay;
    page.prevNavEpochDay = previousDay;
    page.pageAvailable = true;
    const std::string_view closing = "</tr>";
    std::size_t pos = 0;
    while (true) {
        const auto open = table->find("<tr", pos);
        if (open == std::string_view::npos)
            break;
        const auto close = table->find(closing, open);
        if (close == std::string_view::npos)
            break;
        const auto row = table->substr(open, close + closing.size() - open);
        pos = close + closing.size();
        const auto cells = cellsOf(row);
        if (cells.size() < kMinimumCells)
            continue;
        if (auto observation = readRow(cells, *estimateDay))
            page.rows.push_back(std::move(*observation));
        else
            ++page.skippedRowCount;
    }
    return page;
}

} // namespace lkx::marketdata::provider
