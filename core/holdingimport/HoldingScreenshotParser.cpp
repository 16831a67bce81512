#include "core/holdingimport/HoldingScreenshotParser.h"

#include "core/common/DoubleText.h"
#include "core/common/Regex.h"
#include "core/common/Text.h"
#include "core/holdingimport/HoldingScreenshotNormalizer.h"
#include "core/holdingimport/LabeledValueSearch.h"

#include <algorithm>
#include <cmath>

namespace lkx::holdingimport {

namespace {

using common::Regex;
using Words = std::vector<std::string_view>;

// Simplified and traditional forms side by side, and the misreadings recognisers are known for
// (戌 for 成, 內 for 内).
const Words kShareLabels{"持有份额", "持有份額", "持仓份额", "持倉份額",
                         "当前份额", "當前份額", "全部份额", "全部份額"};
const Words kUnitCostLabels{"持仓成本单价", "持倉成本單價", "持仓成本价", "持倉成本價", "持仓戌本价",
                            "平均成本",     "单位成本",     "單位成本",   "成本价",     "成本價"};
const Words kCodeLabels{"基金代码", "产品代码", "证券代码", "代码"};
const Words kListPageMarkers{"持仓收益",      "持有收益",  "收益率",    "全部持仓", "我的持仓", "场内基金/市值",
                             "场內基金/市值", "持仓/可用", "现价/成本", "持仓盈亏", "批量加仓", "批量卖出"};
const Words kNameExclusionWords{"基金详情", "持仓详情", "资产详情", "交易记录", "天天基金", "东方财富",
                                "京东金融", "支付宝",   "基金代码", "产品代码", "证券代码"};
const Words kFundNameWords{"基金", "混合", "债券", "指数", "股票", "联接", "货币", "精选", "成长", "收益"};

bool containsAny(std::string_view text, const Words& words)
{
    return std::any_of(words.begin(), words.end(),
                       [&](std::string_view w) { return text.find(w) != std::string_view::npos; });
}

bool sharesInBounds(const std::string& value)
{
    const auto v = common::parseDouble(value);
    return v && *v > 0.0 && *v <= 999999999.0;
}

bool unitCostInBounds(const std::string& value)
{
    const auto v = common::parseDouble(value);
    if (!v || *v < 0.0001 || *v > 99999.9999)
        return false;
    const auto point = value.find('.');
    return point == std::string::npos || value.size() - point - 1 <= 4;
}

HoldingImportField boundedOrMissing(HoldingImportField field, bool (*inBounds)(const std::string&))
{
    if (field.value && !inBounds(*field.value))
        return HoldingImportField::missing();
    return field;
}

HoldingImportConfidence confidenceOf(const ExtractedValue& code)
{
    return code.corrected ? HoldingImportConfidence::REVIEW : HoldingImportConfidence::VERIFIED;
}

HoldingImportField findCode(const std::vector<ParsedLine>& lines)
{
    for (const auto& line : lines) {
        if (!containsAny(line.text, kCodeLabels))
            continue;
        const auto code = HoldingScreenshotNormalizer::assetCode(line.text);
        if (code.value)
            return {code.value, confidenceOf(code), HoldingImportFieldSource::EXPLICIT_LABEL};
    }
    std::vector<ExtractedValue> distinct;
    for (const auto& line : lines) {
        auto code = HoldingScreenshotNormalizer::assetCode(line.text);
        if (code.value && std::none_of(distinct.begin(), distinct.end(),
                                       [&](const ExtractedValue& d) { return d.value == code.value; }))
            distinct.push_back(std::move(code));
    }
    if (distinct.size() != 1)
        return HoldingImportField::missing();
    return {distinct.front().value, confidenceOf(distinct.front()), HoldingImportFieldSource::CODE_PATTERN};
}

std::string trimNameEdges(std::string_view text)
{
    const auto trimmable = [](std::string_view rest) -> std::size_t {
        for (std::string_view mark : {" ", "-", "·", "|"})
            if (rest.starts_with(mark))
                return mark.size();
        return 0;
    };
    const auto trailing = [](std::string_view rest) -> std::size_t {
        for (std::string_view mark : {" ", "-", "·", "|"})
            if (rest.ends_with(mark))
                return mark.size();
        return 0;
    };
    while (const auto n = trimmable(text))
        text.remove_prefix(n);
    while (const auto n = trailing(text))
        text.remove_suffix(n);
    return std::string(text);
}

HoldingImportField findName(const std::vector<ParsedLine>& lines, const HoldingImportField& code)
{
    static const Regex codeWithBrackets(R"([（(]?\s*[0-9OIl]{6}\s*[）)]?)", {.caseless = true});
    static const Regex codeRun(R"([0-9OIl]{6})", {.caseless = true});

    std::optional<std::size_t> codeLine;
    if (code.value) {
        for (std::size_t i = 0; i < lines.size() && !codeLine; ++i)
            if (HoldingScreenshotNormalizer::assetCode(lines[i].text).value == code.value)
                codeLine = i;
    }
    if (codeLine) {
        const std::string& text = lines[*codeLine].text;
        std::string rest;
        std::size_t from = 0;
        for (const auto& m : codeWithBrackets.findAll(text)) {
            rest.append(text, from, m.begin() - from);
            from = m.end();
        }
        rest.append(text, from);
        const std::string sameLine = trimNameEdges(rest);

        // A code at the very start of its line is a list-like layout: the name stands elsewhere.
        const auto run = codeRun.search(text);
        const bool codeLeads = run && common::utf16Length(std::string_view(text).substr(0, run->begin())) <= 2;
        if (!codeLeads && HoldingScreenshotParser::looksLikeFundName(sameLine))
            return {sameLine, HoldingImportConfidence::VERIFIED, HoldingImportFieldSource::NEAR_CODE};

        const double codeY = lines[*codeLine].line.bounds().centerY();
        std::optional<std::size_t> nearest;
        double nearestDistance = 0.0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (i == *codeLine || !HoldingScreenshotParser::looksLikeFundName(lines[i].text) ||
                std::abs(lines[i].line.bounds().centerY() - codeY) > 0.08)
                continue;
            const double d = LabeledValueSearch::distance(lines[*codeLine], lines[i]);
            if (!nearest || d < nearestDistance) {
                nearest = i;
                nearestDistance = d;
            }
        }
        if (nearest)
            return {lines[*nearest].text, HoldingImportConfidence::VERIFIED, HoldingImportFieldSource::NEAR_CODE};
    }

    std::optional<std::size_t> only;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!HoldingScreenshotParser::looksLikeFundName(lines[i].text))
            continue;
        if (only)
            return HoldingImportField::missing();
        only = i;
    }
    if (!only)
        return HoldingImportField::missing();
    return {lines[*only].text, HoldingImportConfidence::REVIEW, HoldingImportFieldSource::NAME_PATTERN};
}

HoldingScreenshotPageType pageTypeOf(const std::vector<std::string>& texts, std::size_t distinctCodes, bool haveShares)
{
    if (distinctCodes >= 2)
        return HoldingScreenshotPageType::HOLDING_LIST;
    if (haveShares)
        return HoldingScreenshotPageType::SINGLE_HOLDING_DETAIL;
    const auto markerLines = std::count_if(texts.begin(), texts.end(),
                                           [](const std::string& t) { return containsAny(t, kListPageMarkers); });
    const auto percentLines = std::count_if(texts.begin(), texts.end(),
                                            [](const std::string& t) { return t.find('%') != std::string::npos; });
    if (markerLines >= 2 || (markerLines == 1 && percentLines >= 2))
        return HoldingScreenshotPageType::HOLDING_LIST;
    return HoldingScreenshotPageType::UNSUPPORTED;
}

} // namespace

bool HoldingScreenshotParser::looksLikeFundName(std::string_view text)
{
    const auto length = common::utf16Length(text);
    if (length < 4 || length > 40)
        return false;
    if (containsAny(text, kNameExclusionWords) || !containsAny(text, kFundNameWords))
        return false;
    return !HoldingScreenshotNormalizer::decimal(text).value && text.find('%') == std::string_view::npos;
}

HoldingImportDraft HoldingScreenshotParser::parse(const OcrDocument& document)
{
    std::vector<ParsedLine> lines;
    lines.reserve(document.lines().size());
    for (const auto& line : document.lines()) {
        auto text = HoldingScreenshotNormalizer::text(line.text());
        if (!text.empty())
            lines.push_back({line, std::move(text)});
    }
    if (lines.empty())
        return {.pageType = HoldingScreenshotPageType::UNSUPPORTED};

    std::vector<std::string> texts;
    texts.reserve(lines.size());
    for (const auto& line : lines)
        texts.push_back(line.text);
    std::string profile = HoldingImportProfiles::identify(texts);

    const auto shares = boundedOrMissing(LabeledValueSearch::findLabeledDecimal(lines, kShareLabels), sharesInBounds);

    std::vector<std::string> codes;
    for (const auto& text : texts) {
        auto code = HoldingScreenshotNormalizer::assetCode(text).value;
        if (code && std::find(codes.begin(), codes.end(), *code) == codes.end())
            codes.push_back(std::move(*code));
    }

    const auto pageType = pageTypeOf(texts, codes.size(), shares.value.has_value());
    if (pageType != HoldingScreenshotPageType::SINGLE_HOLDING_DETAIL)
        return {.pageType = pageType, .profile = std::move(profile)};

    // A cost amount line ("持有成本 12,345.67") carries the total, not the price per share.
    const auto notCostAmount = [](std::string_view text) {
        return text.find("持有成本") == std::string_view::npos && text.find("成本金额") == std::string_view::npos;
    };
    const auto unitCost = boundedOrMissing(
        LabeledValueSearch::findLabeledDecimal(lines, kUnitCostLabels, notCostAmount), unitCostInBounds);
    const auto code = findCode(lines);
    return {.pageType = pageType,
            .assetName = findName(lines, code),
            .assetCode = code,
            .shares = shares,
            .unitCost = unitCost,
            .profile = std::move(profile)};
}

} // namespace lkx::holdingimport
