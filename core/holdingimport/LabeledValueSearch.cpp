#include "core/holdingimport/LabeledValueSearch.h"

#include "core/common/DoubleText.h"
#include "core/common/Regex.h"
#include "core/common/Text.h"
#include "core/holdingimport/HoldingScreenshotNormalizer.h"

#include <algorithm>
#include <cmath>

namespace lkx::holdingimport {

namespace {

using common::Regex;

bool isNumberOnlyLine(const std::string& text)
{
    static const Regex dateLike(R"(^[0-9]{1,4}[-/][0-9]{1,2}(?:[-/][0-9]{1,2})?)");
    static const Regex numberFirst(R"(^[¥￥]?\s*[+-]?[0-9OIl]+(?:\.[0-9OIl]+)?(?:元|份)?(?:\s|$))", {.caseless = true});
    if (!HoldingScreenshotNormalizer::decimal(text).value)
        return false;
    const std::string plain = common::replaceAll(text, ",", "");
    return !dateLike.contains(plain) && numberFirst.contains(plain);
}

bool isPositive(const std::string& value)
{
    const auto v = common::parseDouble(value);
    return v && *v > 0.0;
}

} // namespace

double LabeledValueSearch::distance(const ParsedLine& a, const ParsedLine& b)
{
    const auto& A = a.line.bounds();
    const auto& B = b.line.bounds();
    return std::abs(A.centerX() - B.centerX()) + 1.5 * std::abs(A.centerY() - B.centerY());
}

std::optional<std::size_t> LabeledValueSearch::nearestNumericLine(const std::vector<ParsedLine>& lines,
                                                                  std::size_t labelIndex)
{
    const auto& label = lines.at(labelIndex);
    const auto& tb = label.line.bounds();
    std::optional<std::size_t> best;
    int bestRank = 2;
    double bestDistance = 0.0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i == labelIndex || !isNumberOnlyLine(lines[i].text))
            continue;
        const auto& cb = lines[i].line.bounds();
        int rank = 2;
        if (std::abs(cb.centerY() - tb.centerY()) <= 0.9 * std::max(cb.height(), tb.height()) &&
            cb.left() >= tb.left()) {
            rank = 0;
        } else {
            const double narrower = std::min(tb.width(), cb.width());
            const double overlap = std::min(tb.right(), cb.right()) - std::max(tb.left(), cb.left());
            if (cb.top() >= tb.bottom() - 0.01 && cb.top() - tb.bottom() <= 0.1 &&
                overlap / (narrower < 0.001 ? 0.001 : narrower) > 0.25)
                rank = 1;
        }
        if (rank == 2)
            continue;
        const double d = distance(label, lines[i]);
        if (!best || rank < bestRank || (rank == bestRank && d < bestDistance)) {
            best = i;
            bestRank = rank;
            bestDistance = d;
        }
    }
    return best;
}

HoldingImportField LabeledValueSearch::findLabeledDecimal(const std::vector<ParsedLine>& lines,
                                                          const std::vector<std::string_view>& labels,
                                                          const Accept& accept)
{
    std::vector<ValueMatch> matches;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& text = lines[i].text;
        std::size_t at = std::string::npos;
        std::string_view label;
        for (const auto candidate : labels) {
            at = text.find(candidate);
            if (at != std::string::npos) {
                label = candidate;
                break;
            }
        }
        if (at == std::string::npos || (accept && !accept(text)))
            continue;
        // A number before the label belongs to something else.
        const auto own = HoldingScreenshotNormalizer::decimal(std::string_view(text).substr(at + label.size()));
        if (own.value) {
            matches.push_back({*own.value, own.corrected, 0.0});
            continue;
        }
        if (const auto near = nearestNumericLine(lines, i)) {
            const auto found = HoldingScreenshotNormalizer::decimal(lines[*near].text);
            matches.push_back({*found.value, found.corrected, distance(lines[i], lines[*near])});
        }
    }
    std::erase_if(matches, [](const ValueMatch& m) { return !isPositive(m.value); });
    if (matches.empty())
        return HoldingImportField::missing();
    std::stable_sort(matches.begin(), matches.end(),
                     [](const ValueMatch& a, const ValueMatch& b) { return a.distance < b.distance; });

    const ValueMatch& best = matches.front();
    const bool rival = std::any_of(matches.begin() + 1, matches.end(), [&](const ValueMatch& m) {
        return m.value != best.value && m.distance <= best.distance + 0.03;
    });
    const auto confidence =
        rival || best.corrected ? HoldingImportConfidence::REVIEW : HoldingImportConfidence::VERIFIED;
    return {best.value, confidence, HoldingImportFieldSource::EXPLICIT_LABEL};
}

} // namespace lkx::holdingimport
