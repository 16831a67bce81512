#include "core/holdingimport/HoldingScreenshotParser.h"

#include <gtest/gtest.h>

using namespace lkx::holdingimport;

namespace {

using Page = HoldingScreenshotPageType;
using Confidence = HoldingImportConfidence;
using Source = HoldingImportFieldSource;

struct Text {
    std::string text;
    double centerY = -1; // stacked by position when not given
    double left = 0.05;
};

OcrDocument document(const std::vector<Text>& texts)
{
    std::vector<OcrLine> lines;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const double y = texts[i].centerY >= 0 ? texts[i].centerY : 0.05 + 0.06 * static_cast<double>(i);
        lines.emplace_back(texts[i].text, NormalizedBounds(texts[i].left, y - 0.01, texts[i].left + 0.4, y + 0.01),
                           0.9);
    }
    return OcrDocument(1080, 2340, std::move(lines));
}

HoldingImportField field(std::string value, Confidence confidence, Source source)
{
    return {std::move(value), confidence, source};
}

} // namespace

TEST(HoldingScreenshotParser, PageTypes)
{
    struct Case {
        const char* what;
        std::vector<Text> lines;
        Page expected;
    };
    const Case cases[] = {
        {"no lines", {}, Page::UNSUPPORTED},
        {"blank lines only", {{"  "}, {"\u3000\u200B"}}, Page::UNSUPPORTED},
        {"two codes on two lines", {{"000001"}, {"持有份额 100"}, {"110011"}}, Page::HOLDING_LIST},
        {"two codes on one line count once", {{"000001/110011"}}, Page::UNSUPPORTED},
        {"codes joined by a space count as none", {{"000001 110011"}}, Page::UNSUPPORTED},
        {"the same code twice", {{"000001"}, {"000001"}, {"持有份额 100"}}, Page::SINGLE_HOLDING_DETAIL},
        {"one marker and two percentages", {{"我的持仓"}, {"+1.20%"}, {"-0.35%"}}, Page::HOLDING_LIST},
        {"one marker and one percentage", {{"我的持仓"}, {"+1.20%"}}, Page::UNSUPPORTED},
        {"two markers", {{"持仓收益"}, {"全部持仓"}}, Page::HOLDING_LIST},
        {"shares out of bounds fall to the marker rule", {{"持有份额 1,000,000,000.00"}}, Page::UNSUPPORTED},
        {"largest accepted shares", {{"持有份额 999,999,999"}}, Page::SINGLE_HOLDING_DETAIL},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HoldingScreenshotParser::parse(document(c.lines)).pageType, c.expected) << c.what;
}

TEST(HoldingScreenshotParser, PagesOtherThanDetailKeepOnlyTheProfile)
{
    const auto list = HoldingScreenshotParser::parse(document({{"东方财富"}, {"000001"}, {"110011"}, {"持有份额 5"}}));
    EXPECT_EQ(list, (HoldingImportDraft{.pageType = Page::HOLDING_LIST, .profile = "eastmoney"}));
    EXPECT_EQ(HoldingScreenshotParser::parse(document({})), HoldingImportDraft{.pageType = Page::UNSUPPORTED});
}

TEST(HoldingScreenshotParser, DetailPageFields)
{
    struct Case {
        const char* what;
        std::vector<Text> lines;
        HoldingImportDraft expected;
    };
    const auto missing = HoldingImportField::missing();
    const auto shares = field("1000.00", Confidence::VERIFIED, Source::EXPLICIT_LABEL);
    const Case cases[] = {
        {"eastmoney detail page",
         {{"天天基金"}, {"示例成长混合(123456)"}, {"持有份额 1,000.00"}, {"成本价 1.2345"}},
         {Page::SINGLE_HOLDING_DETAIL, field("示例成长混合", Confidence::VERIFIED, Source::NEAR_CODE),
          field("123456", Confidence::VERIFIED, Source::CODE_PATTERN), shares,
          field("1.2345", Confidence::VERIFIED, Source::EXPLICIT_LABEL), "eastmoney"}},
        {"labelled repaired code, no fund name",
         {{"基金代码 OO1234"}, {"持有份额 1,000.00"}},
         {Page::SINGLE_HOLDING_DETAIL, missing, field("001234", Confidence::REVIEW, Source::EXPLICIT_LABEL), shares,
          missing, "generic"}},
        {"cost amount line passed over",
         {{"持有份额 1,000.00"}, {"持有成本 12,345.67 成本价 1.2345"}, {"成本价 2.5"}},
         {Page::SINGLE_HOLDING_DETAIL, missing, missing, shares,
          field("2.5", Confidence::VERIFIED, Source::EXPLICIT_LABEL), "generic"}},
        {"code leading its line leaves the name to a level line",
         {{"123456 示例成长混合", 0.20}, {"示例价值混合", 0.22, 0.5}, {"持有份额 1,000.00", 0.5}},
         {Page::SINGLE_HOLDING_DETAIL, field("示例价值混合", Confidence::VERIFIED, Source::NEAR_CODE),
          field("123456", Confidence::VERIFIED, Source::CODE_PATTERN), shares, missing, "generic"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HoldingScreenshotParser::parse(document(c.lines)), c.expected) << c.what;
}

TEST(HoldingScreenshotParser, UnitCostBounds)
{
    struct Case {
        const char* cost;
        bool kept;
    };
    const Case cases[] = {{"1.2345", true},   {"99999.9999", true}, {"0.0001", true},
                          {"1.23456", false}, {"0.00009", false},   {"100000", false}};
    for (const auto& c : cases) {
        const auto draft =
            HoldingScreenshotParser::parse(document({{"持有份额 10"}, {std::string("成本价 ") + c.cost}}));
        EXPECT_EQ(draft.unitCost.value.has_value(), c.kept) << c.cost;
    }
}

TEST(HoldingScreenshotParser, NameNearTheCodeOrAlone)
{
    struct Case {
        const char* what;
        std::vector<Text> lines;
        HoldingImportField expected;
    };
    const Case cases[] = {
        {"level with the code line",
         {{"123456", 0.20}, {"示例成长混合", 0.25}, {"持有份额 10", 0.6}},
         field("示例成长混合", Confidence::VERIFIED, Source::NEAR_CODE)},
        {"too far below: the one fund name of the page",
         {{"123456", 0.20}, {"示例成长混合", 0.30}, {"持有份额 10", 0.6}},
         field("示例成长混合", Confidence::REVIEW, Source::NAME_PATTERN)},
        {"two fund names far away",
         {{"123456", 0.20}, {"示例成长混合", 0.30}, {"持有份额 10", 0.6}, {"示例债券基金", 0.8}},
         HoldingImportField::missing()},
        {"nearest of two level lines",
         {{"123456", 0.20, 0.05}, {"示例债券基金", 0.21, 0.55}, {"示例成长混合", 0.21, 0.30}, {"持有份额 10", 0.6}},
         field("示例成长混合", Confidence::VERIFIED, Source::NEAR_CODE)},
        {"no code: the one fund name",
         {{"示例成长混合"}, {"持有份额 10"}},
         field("示例成长混合", Confidence::REVIEW, Source::NAME_PATTERN)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HoldingScreenshotParser::parse(document(c.lines)).assetName, c.expected) << c.what;
}

TEST(HoldingScreenshotParser, FundNameShape)
{
    struct Case {
        const char* text;
        bool expected;
    };
    const Case cases[] = {
        {"示例成长混合", true}, {"示例50ETF联接A", false},  {"天天基金 基金详情", false}, {"示例金", false},
        {"示例基金", true},     {"示例收益率 3.2%", false}, {"示例股票 TOOL", false}, // look-alike letters read as a
                                                                                      // number
    };
    for (const auto& c : cases)
        EXPECT_EQ(HoldingScreenshotParser::looksLikeFundName(c.text), c.expected) << c.text;
}

TEST(HoldingScreenshotParser, RecogniserConfidenceAndImageSizePlayNoPart)
{
    const OcrLine a("持有份额 10", NormalizedBounds(0, 0.1, 0.5, 0.12), 0.3);
    const OcrLine b("持有份额 10", NormalizedBounds(0, 0.1, 0.5, 0.12));
    EXPECT_EQ(HoldingScreenshotParser::parse(OcrDocument(1, 1, {a})),
              HoldingScreenshotParser::parse(OcrDocument(800, 600, {b})));
}
