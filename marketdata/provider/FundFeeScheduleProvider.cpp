#include "marketdata/provider/FundFeeScheduleProvider.h"

#include "core/common/Regex.h"
#include "core/common/Text.h"
#include "marketdata/error/MarketDataError.h"
#include "marketdata/provider/FundSourceText.h"
#include "marketdata/provider/HtmlTableReader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace lkx::marketdata::provider {
namespace {

using common::Regex;
using ledger::PurchaseFeeRule;
using ledger::RedemptionFeeRule;

constexpr std::int64_t kDaysPerMonth = 30;
constexpr std::int64_t kDaysPerYear = 365;

bool contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

std::string joined(const std::vector<std::string>& cells, std::string_view separator)
{
    std::string out;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i)
            out += separator;
        out += cells[i];
    }
    return out;
}

// The first header cell that names `label`, if any.
std::optional<std::size_t> columnOf(const std::vector<std::string>& header, std::string_view label)
{
    for (std::size_t i = 0; i < header.size(); ++i)
        if (contains(header[i], label))
            return i;
    return std::nullopt;
}

// ---- holding periods ----------------------------------------------------------------------

// How the holding period X relates to a bound N.
enum class Relation { AtLeast, MoreThan, AtMost, LessThan };

struct Comparison {
    std::string_view text;
    Relation relation; // as "X <text> N"
};

// Longer spellings first, so "大于等于" is never read as "大于".
constexpr std::array<Comparison, 10> kComparisons = {{{"大于等于", Relation::AtLeast},
                                                      {"小于等于", Relation::AtMost},
                                                      {">=", Relation::AtLeast},
                                                      {"<=", Relation::AtMost},
                                                      {"≥", Relation::AtLeast},
                                                      {"≤", Relation::AtMost},
                                                      {"大于", Relation::MoreThan},
                                                      {"小于", Relation::LessThan},
                                                      {">", Relation::MoreThan},
                                                      {"<", Relation::LessThan}}};

std::vector<Relation> comparisonsIn(std::string_view text)
{
    std::vector<Relation> out;
    std::size_t i = 0;
    while (i < text.size()) {
        bool found = false;
        for (const auto& c : kComparisons) {
            if (text.substr(i, c.text.size()) == c.text) {
                out.push_back(c.relation);
                i += c.text.size();
                found = true;
                break;
            }
        }
        if (!found)
            ++i;
    }
    return out;
}

// "N <op> X" says of X the mirrored relation.
Relation mirrored(Relation r)
{
    switch (r) {
    case Relation::AtLeast:
        return Relation::AtMost;
    case Relation::AtMost:
        return Relation::AtLeast;
    case Relation::MoreThan:
        return Relation::LessThan;
    case Relation::LessThan:
        return Relation::MoreThan;
    }
    return r;
}

struct PeriodBound {
    std::int64_t days = 0;
    std::size_t begin = 0; // the digits
    std::size_t end = 0;   // after the unit
};

// Every number of the period with its unit turned into days; nothing when a number is too large.
std::optional<std::vector<PeriodBound>> periodBounds(std::string_view period)
{
    std::vector<PeriodBound> out;
    std::size_t i = 0;
    while (i < period.size()) {
        if (period[i] < '0' || period[i] > '9') {
            ++i;
            continue;
        }
        PeriodBound b;
        b.begin = i;
        while (i < period.size() && period[i] >= '0' && period[i] <= '9')
            ++i;
        std::int64_t n = 0;
        const auto res = std::from_chars(period.data() + b.begin, period.data() + i, n);
        if (res.ec != std::errc())
            return std::nullopt;
        std::size_t u = i;
        while (u < period.size() && period[u] == ' ')
            ++u;
        std::int64_t factor = 1;
        const std::string_view rest = period.substr(u);
        if (rest.starts_with("个月")) {
            factor = kDaysPerMonth;
            u += std::string_view("个月").size();
        } else if (rest.starts_with("月")) {
            factor = kDaysPerMonth;
            u += std::string_view("月").size();
        } else if (rest.starts_with("年")) {
            factor = kDaysPerYear;
            u += std::string_view("年").size();
        } else if (rest.starts_with("天") || rest.starts_with("日")) {
            u += std::string_view("天").size();
        } else {
            u = i;
        }
        if (n > std::numeric_limits<std::int64_t>::max() / factor)
            return std::nullopt;
        b.days = n * factor;
        b.end = u;
        i = u;
        out.push_back(b);
    }
    return out;
}

struct HoldingRange {
    std::int64_t min = 0;
    std::optional<std::int64_t> max{};
};

// Each bound takes the comparison written just before it ("大于等于7天"); a bound with none
// before it takes the one just after it, mirrored ("7天≤持有期限"). Every bound must have
// one, with at most one lower and one upper bound.
std::optional<HoldingRange> holdingRange(std::string_view period)
{
    const auto bounds = periodBounds(period);
    if (!bounds || bounds->empty())
        return std::nullopt;
    std::optional<std::int64_t> min;
    std::optional<std::int64_t> max;
    for (std::size_t k = 0; k < bounds->size(); ++k) {
        const auto& b = (*bounds)[k];
        const std::size_t before = k == 0 ? 0 : (*bounds)[k - 1].end;
        const std::size_t after = k + 1 < bounds->size() ? (*bounds)[k + 1].begin : period.size();
        std::optional<Relation> relation;
        if (const auto ahead = comparisonsIn(period.substr(before, b.begin - before)); !ahead.empty())
            relation = ahead.back();
        else if (const auto behind = comparisonsIn(period.substr(b.end, after - b.end)); !behind.empty())
            relation = mirrored(behind.front());
        if (!relation)
            return std::nullopt;
        const bool lower = *relation == Relation::AtLeast || *relation == Relation::MoreThan;
        if ((lower && min) || (!lower && max))
            return std::nullopt;
        const bool stepUp = *relation == Relation::MoreThan || *relation == Relation::AtMost;
        if (stepUp && b.days == std::numeric_limits<std::int64_t>::max())
            return std::nullopt;
        const std::int64_t day = stepUp ? b.days + 1 : b.days;
        (lower ? min : max) = day;
    }
    HoldingRange range{min.value_or(0), max};
    if (range.max && *range.max <= range.min)
        return std::nullopt;
    return range;
}

// A rate written as digits with at most one decimal point.
std::optional<double> plainDecimal(std::string_view text)
{
    static const Regex plain(R"([0-9]+(\.[0-9]+)?)");
    const auto m = plain.search(text);
    if (!m || m->begin() != 0 || m->end() != text.size())
        return std::nullopt;
    return fundtext::parseDecimal(text);
}

std::optional<double> firstNumber(std::string_view text)
{
    static const Regex number(R"([0-9]+(?:\.[0-9]+)?)");
    const auto m = number.search(text);
    return m ? fundtext::parseDecimal((*m)[0]) : std::nullopt;
}

// ---- headings -----------------------------------------------------------------------------

struct Heading {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string text{};
};

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::size_t findIgnoringCase(std::string_view text, std::string_view needle, std::size_t from)
{
    if (needle.empty() || text.size() < needle.size())
        return std::string_view::npos;
    for (std::size_t i = from; i + needle.size() <= text.size(); ++i) {
        if (lower(text[i]) != needle[0])
            continue;
        std::size_t k = 1;
        while (k < needle.size() && lower(text[i + k]) == needle[k])
            ++k;
        if (k == needle.size())
            return i;
    }
    return std::string_view::npos;
}

// Every h4 element (any letter case), shortest form, in page order: "<h4", anything up to the
// first ">", then everything up to the first "</h4>".
std::vector<Heading> headings(std::string_view page)
{
    std::vector<Heading> out;
    std::size_t pos = 0;
    while (true) {
        const auto open = findIgnoringCase(page, "<h4", pos);
        if (open == std::string_view::npos)
            break;
        const auto gt = page.find('>', open + 3);
        if (gt == std::string_view::npos)
            break;
        const auto close = findIgnoringCase(page, "</h4>", gt + 1);
        if (close == std::string_view::npos)
            break;
        const auto end = close + 5;
        out.push_back({open, end, fundtext::cleanCellText(page.substr(open, end - open))});
        pos = end;
    }
    return out;
}

std::optional<std::size_t> frontEndPurchaseHeading(const std::vector<Heading>& hs)
{
    for (std::size_t i = 0; i < hs.size(); ++i)
        if (contains(hs[i].text, "申购费率（前端）") || contains(hs[i].text, "申购费率(前端)"))
            return i;
    for (std::size_t i = 0; i < hs.size(); ++i)
        if (hs[i].text == "申购费率")
            return i;
    for (std::size_t i = 0; i < hs.size(); ++i)
        if (contains(hs[i].text, "申购费率") && !contains(hs[i].text, "后端"))
            return i;
    return std::nullopt;
}

} // namespace

FundFeeScheduleProvider::FundFeeScheduleProvider(std::shared_ptr<infrastructure::HttpTransport> transport,
                                                 config::MarketDataConfig config)
    : transport_(std::move(transport)), config_(std::move(config))
{
}

ParsedSchedule FundFeeScheduleProvider::fetchSchedule(const std::string& code, std::stop_token stop) const
{
    return parseSchedule(code, transport_->getText(config_.fundFeeSchedule(code), {}, stop));
}

ParsedSchedule FundFeeScheduleProvider::parseSchedule(const std::string& code, std::string_view page)
{
    auto redemption = parseRedemptionRules(page);
    if (!redemption)
        throw error::MarketDataError::ParseFailed("jjfl 赎回阶梯表未找到：" + code);
    return {parsePurchaseRules(page), std::move(*redemption)};
}

std::vector<std::string_view> FundFeeScheduleProvider::extractTables(std::string_view markup)
{
    return HtmlTableReader::tables(markup);
}

std::vector<std::string_view> FundFeeScheduleProvider::tableRows(std::string_view table)
{
    return HtmlTableReader::rows(table);
}

std::vector<std::string> FundFeeScheduleProvider::cellsOf(std::string_view row)
{
    return HtmlTableReader::cells(row);
}

std::optional<std::vector<RedemptionFeeRule>> FundFeeScheduleProvider::parseRedemptionRules(std::string_view page)
{
    for (const auto table : extractTables(page)) {
        const auto rows = tableRows(table);
        if (rows.empty())
            continue;
        const auto header = cellsOf(rows.front());
        const std::string headerText = joined(header, "|");
        if (!contains(headerText, "适用期限") || !contains(headerText, "赎回费率"))
            continue;
        // Columns by their header, so a leading amount column does not shift them.
        auto periodColumn = columnOf(header, "适用期限").value_or(0);
        auto rateColumn = columnOf(header, "赎回费率").value_or(1);
        if (periodColumn == rateColumn) {
            periodColumn = 0;
            rateColumn = 1;
        }
        std::vector<RedemptionFeeRule> rules;
        for (std::size_t r = 1; r < rows.size(); ++r) {
            const auto cells = cellsOf(rows[r]);
            if (cells.size() < 2 || periodColumn >= cells.size() || rateColumn >= cells.size())
                continue;
            if (auto rule = parseRule(cells[periodColumn], cells[rateColumn]))
                rules.push_back(*rule);
        }
        if (rules.empty())
            continue;
        std::stable_sort(rules.begin(), rules.end(),
                         [](const auto& a, const auto& b) { return a.minHoldingDays < b.minHoldingDays; });
        return rules;
    }
    return std::nullopt;
}

std::optional<RedemptionFeeRule> FundFeeScheduleProvider::parseRule(std::string_view period, std::string_view rate)
{
    const auto range = holdingRange(period);
    if (!range)
        return std::nullopt;
    RedemptionFeeRule rule;
    rule.minHoldingDays = range->min;
    rule.maxHoldingDays = range->max;

    const std::string r = common::trimUnicodeWhiteSpace(rate);
    if (contains(r, "%")) {
        std::string_view number = r;
        if (number.ends_with('%'))
            number.remove_suffix(1);
        rule.percent = plainDecimal(common::trimUnicodeWhiteSpace(number));
        if (!rule.percent)
            return std::nullopt;
    } else if (contains(r, "每笔") || contains(r, "固定")) {
        rule.fixedFee = firstNumber(r);
        if (!rule.fixedFee)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    return rule;
}

std::vector<PurchaseFeeRule> FundFeeScheduleProvider::parsePurchaseRules(std::string_view page)
{
    const auto hs = headings(page);
    const auto chosen = frontEndPurchaseHeading(hs);
    if (!chosen)
        return {};
    const std::size_t from = hs[*chosen].end;
    const std::size_t to = *chosen + 1 < hs.size() ? hs[*chosen + 1].begin : page.size();
    const std::string_view section = page.substr(from, to - from);

    for (const auto table : extractTables(section)) {
        const auto rows = tableRows(table);
        if (rows.empty())
            continue;
        const auto header = cellsOf(rows.front());
        const std::string headerText = joined(header, "|");
        if (!contains(headerText, "适用金额") || !contains(headerText, "费率"))
            continue;
        // The amount column and every rate column by their headers; a table with its
        // undiscounted and discounted rates in two columns reads like one with both in one cell.
        std::size_t amountColumn = columnOf(header, "适用金额").value_or(0);
        std::vector<std::size_t> rateColumns;
        for (std::size_t i = 0; i < header.size(); ++i)
            if (i != amountColumn && contains(header[i], "费率"))
                rateColumns.push_back(i);
        if (rateColumns.empty()) {
            amountColumn = 0;
            rateColumns = {1};
        }
        std::vector<PurchaseFeeRule> rules;
        for (std::size_t r = 1; r < rows.size(); ++r) {
            const auto cells = cellsOf(rows[r]);
            if (cells.size() < 2 || amountColumn >= cells.size())
                continue;
            std::vector<std::string> rateCells;
            for (const auto c : rateColumns)
                if (c < cells.size())
                    rateCells.push_back(cells[c]);
            if (rateCells.empty())
                continue;
            if (auto rule = parsePurchaseRule(cells[amountColumn], joined(rateCells, " ")))
                rules.push_back(*rule);
        }
        if (rules.empty())
            continue;
        std::stable_sort(rules.begin(), rules.end(),
                         [](const auto& a, const auto& b) { return a.minAmount < b.minAmount; });
        return rules;
    }
    return {};
}

std::optional<PurchaseFeeRule> FundFeeScheduleProvider::parsePurchaseRule(std::string_view amount,
                                                                          std::string_view rate)
{
    static const Regex percentPattern(R"(([0-9]+(?:\.[0-9]+)?)\s*%)");
    static const Regex amountPattern(R"(([0-9]+(?:\.[0-9]+)?)\s*(亿|万)?(?:元)?)");

    std::vector<double> percents;
    for (const auto& m : percentPattern.findAll(rate))
        if (const auto v = fundtext::parseDecimal(m[1]))
            percents.push_back(*v);
    std::optional<double> fixedFee;
    if (contains(rate, "每笔") || contains(rate, "固定"))
        fixedFee = firstNumber(rate);
    if (percents.empty() && !fixedFee)
        return std::nullopt;

    std::vector<double> amounts;
    for (const auto& m : amountPattern.findAll(amount)) {
        const auto v = fundtext::parseDecimal(m[1]);
        if (!v)
            return std::nullopt;
        const auto unit = m[2];
        const double yuan = unit == "亿" ? *v * 100'000'000.0 : unit == "万" ? *v * 10'000.0 : *v;
        if (!std::isfinite(yuan))
            return std::nullopt;
        amounts.push_back(yuan);
    }

    PurchaseFeeRule rule;
    if (amounts.empty()) {
        if (common::isUnicodeBlank(amount))
            return std::nullopt;
        rule.minAmount = 0;
    } else {
        const bool ge = contains(amount, "大于等于") || contains(amount, "≥") || contains(amount, "以上");
        const bool le = contains(amount, "小于等于") || contains(amount, "≤") || contains(amount, "以下");
        const bool lt = contains(amount, "小于") || contains(amount, "<");
        if (ge && (le || lt) && amounts.size() >= 2) {
            rule.minAmount = amounts[0];
            rule.maxAmount = amounts[1];
        } else if ((le || lt) && amounts.size() == 1) {
            rule.minAmount = 0;
            rule.maxAmount = amounts[0];
        } else if (ge && amounts.size() == 1) {
            rule.minAmount = amounts[0];
        } else {
            return std::nullopt;
        }
    }
    if (!percents.empty())
        rule.sourcePercent = percents[0];
    if (percents.size() > 1)
        rule.discountedPercent = percents[1];
    rule.fixedFee = fixedFee;
    return rule;
}

} // namespace lkx::marketdata::provider
