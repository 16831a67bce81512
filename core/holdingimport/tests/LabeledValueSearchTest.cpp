#include "core/holdingimport/LabeledValueSearch.h"

#include "core/holdingimport/HoldingScreenshotNormalizer.h"

#include <gtest/gtest.h>

using namespace lkx::holdingimport;

namespace {

using Confidence = HoldingImportConfidence;
const std::vector<std::string_view> kShares{"持有份额"};

ParsedLine line(std::string text, double l, double t, double r, double b)
{
    return {OcrLine(text, NormalizedBounds(l, t, r, b)), HoldingScreenshotNormalizer::text(text)};
}

// Lines stacked down the page, each a full-width row of its own.
std::vector<ParsedLine> rows(const std::vector<std::string>& texts)
{
    std::vector<ParsedLine> out;
    for (std::size_t i = 0; i < texts.size(); ++i)
        out.push_back(line(texts[i], 0.05, 0.1 * i, 0.95, 0.1 * i + 0.04));
    return out;
}

HoldingImportField labelled(std::string value, Confidence confidence)
{
    return {std::move(value), confidence, HoldingImportFieldSource::EXPLICIT_LABEL};
}

} // namespace

TEST(LabeledValueSearch, ValuesBesideTheLabel)
{
    struct Case {
        const char* what;
        std::vector<ParsedLine> lines;
        HoldingImportField expected;
    };
    const Case cases[] = {
        {"on the label's line", rows({"持有份额 1,234.56"}), labelled("1234.56", Confidence::VERIFIED)},
        {"repaired reading", rows({"持有份额 1O0.5"}), labelled("100.5", Confidence::REVIEW)},
        {"two different values", rows({"持有份额 100", "持有份额 200"}), labelled("100", Confidence::REVIEW)},
        {"the same value twice", rows({"持有份额 100.00", "持有份额 100.00"}),
         labelled("100.00", Confidence::VERIFIED)},
        {"texts differ though equal", rows({"持有份额 100", "持有份额 100.00"}), labelled("100", Confidence::REVIEW)},
        {"number before the label is not read, the line below is",
         {line("1,234.56 持有份额", 0.1, 0.40, 0.3, 0.42), line("88", 0.1, 0.43, 0.3, 0.45)},
         labelled("88", Confidence::VERIFIED)},
        {"a zero does not fall back to a nearby line",
         {line("持有份额 0.00", 0.1, 0.40, 0.3, 0.42), line("500.00", 0.5, 0.40, 0.7, 0.42)},
         HoldingImportField::missing()},
        {"no label anywhere", rows({"份额", "1,000"}), HoldingImportField::missing()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LabeledValueSearch::findLabeledDecimal(c.lines, kShares), c.expected) << c.what;
    EXPECT_EQ(LabeledValueSearch::findLabeledDecimal(rows({"持有份额 1"}), {}), HoldingImportField::missing());
}

TEST(LabeledValueSearch, RowBeatsNearerLineBelow)
{
    const std::vector<ParsedLine> lines{line("持有份额", 0.10, 0.40, 0.30, 0.42),
                                        line("1234.56", 0.80, 0.40, 0.95, 0.42),
                                        line("99.00", 0.10, 0.425, 0.30, 0.445)};
    EXPECT_EQ(LabeledValueSearch::nearestNumericLine(lines, 0), 1u);
    EXPECT_EQ(LabeledValueSearch::findLabeledDecimal(lines, kShares), labelled("1234.56", Confidence::VERIFIED));
}

TEST(LabeledValueSearch, CandidateLinesByShapeAndPlace)
{
    const auto label = line("持有份额", 0.10, 0.40, 0.30, 0.42);
    struct Case {
        const char* text;
        double l, t, r, b;
        bool candidate;
    };
    const Case cases[] = {
        {"8.5", 0.50, 0.40, 0.70, 0.42, true},           // same row, right
        {"8.5", 0.15, 0.43, 0.35, 0.45, true},           // just below, overlapping
        {"8.5", 0.28, 0.43, 0.60, 0.45, false},          // below, overlap a tenth of the narrower width
        {"8.5", 0.10, 0.53, 0.30, 0.55, false},          // 0.11 below
        {"8.5", 0.00, 0.40, 0.08, 0.42, false},          // same row, left of the label
        {"1234.56份", 0.15, 0.43, 0.35, 0.45, true},     // unit after the number
        {"¥ 12.30", 0.15, 0.43, 0.35, 0.45, true},       // yen sign before it
        {"2024-01-05", 0.15, 0.43, 0.35, 0.45, false},   // a date
        {"12.5%", 0.15, 0.43, 0.35, 0.45, false},        // a percentage
        {"市值 1234.56", 0.15, 0.43, 0.35, 0.45, false}, // words before the number
    };
    for (const auto& c : cases) {
        const std::vector<ParsedLine> lines{label, line(c.text, c.l, c.t, c.r, c.b)};
        EXPECT_EQ(LabeledValueSearch::nearestNumericLine(lines, 0).has_value(), c.candidate)
            << c.text << " at " << c.l << "," << c.t;
    }
}

TEST(LabeledValueSearch, AcceptRejectsOnlyItsLines)
{
    const auto lines = rows({"持有成本 12,345.67 成本价 9.9", "成本价 1.2345"});
    const auto notAmount = [](std::string_view t) { return t.find("持有成本") == std::string_view::npos; };
    EXPECT_EQ(LabeledValueSearch::findLabeledDecimal(lines, {"成本价"}, notAmount),
              labelled("1.2345", Confidence::VERIFIED));
}
