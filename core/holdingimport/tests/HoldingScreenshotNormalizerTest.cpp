#include "core/holdingimport/HoldingScreenshotNormalizer.h"

#include <gtest/gtest.h>

using namespace lkx::holdingimport;

namespace lkx::holdingimport {
void PrintTo(const ExtractedValue& v, std::ostream* os)
{
    *os << (v.value ? *v.value : "<none>") << (v.corrected ? " (corrected)" : "");
}
} // namespace lkx::holdingimport

TEST(HoldingScreenshotNormalizer, TextFoldsFullWidthFormsAndSpaces)
{
    struct Case {
        const char* raw;
        const char* expected;
    };
    const Case cases[] = {
        {"\u3000\uFF10\uFF11\uFF12\uFF13\uFF14\uFF15\u200B ", "012345"},
        {"a \t\n b", "a b"},
        {"  ", ""},
        {"", ""},
        {"\uFF08A\uFF09\uFF0C\uFF05", "(A),%"},
        // The yen sign lies outside the full-width ASCII range and stays.
        {"\uFFE5100", "\uFFE5100"},
        {"\uFEFF\u200C\u200D\u00A0x\u2003\u001C", "x"},
        // Only ASCII runs collapse: a no-break space inside the text stays.
        {"a\u00A0\u00A0b", "a\u00A0\u00A0b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HoldingScreenshotNormalizer::text(c.raw), c.expected) << c.raw;
        EXPECT_EQ(HoldingScreenshotNormalizer::text(HoldingScreenshotNormalizer::text(c.raw)), c.expected) << c.raw;
    }
}

TEST(HoldingScreenshotNormalizer, IdentityNameDropsCaseAndSeparators)
{
    struct Case {
        const char* raw;
        const char* expected;
    };
    const Case cases[] = {
        {"示例成长混合（123456）", "示例成长混合123456"},
        {"ABC-Fund_A", "abcfunda"},
        {"【示例】 · 成长", "示例成长"},
        {"Ｅ基金•[Ａ]", "e基金a"},
        {" \u00B7-_ ", ""},
        // Locale-independent full lower-casing: no Turkish dotless i, final sigma by context.
        {"INDEX ΟΔΟΣ", "indexοδος"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HoldingScreenshotNormalizer::identityName(c.raw), c.expected) << c.raw;
}

TEST(HoldingScreenshotNormalizer, AssetCodeRepairsLookAlikeLetters)
{
    struct Case {
        const char* raw;
        ExtractedValue expected;
    };
    const Case cases[] = {
        {"基金代码：005827", {"005827", false}},
        {"OO5827", {"005827", true}},
        {"oo5827", {"005827", true}},
        {"Il5827", {"115827", true}},
        {"00 58 27", {"005827", false}},
        {"１２３４５６", {"123456", false}},
        {"1234567", {}},
        {"A005827B", {"005827", false}},
        {"000001/110011", {"000001", false}},
        {"000001 110011", {}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HoldingScreenshotNormalizer::assetCode(c.raw), c.expected) << c.raw;
}

TEST(HoldingScreenshotNormalizer, DecimalReadsTheFirstStandaloneNumber)
{
    struct Case {
        std::string raw;
        ExtractedValue expected;
    };
    const Case cases[] = {
        {"1,234.56份", {"1234.56", false}},
        {"１，２３４．５", {"1234.5", false}},
        {"+12.50", {"12.50", false}},
        {"-3.2", {"-3.2", false}},
        {"I2.5O", {"12.50", true}},
        {"12.5%", {}},
        {"１２％", {}},
        {"1.2.3", {}},
        {"2024-01-05", {"2024", false}},
        {"", {}},
        {"TOOL 12", {"001", true}},
        {"成本价 0012.30", {"0012.30", false}},
        // Backtracking stops a number short of a look-alike letter rather than at a point.
        {"12O.5.", {"12", false}},
        // Too long for a double.
        {std::string(400, '9'), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HoldingScreenshotNormalizer::decimal(c.raw), c.expected) << c.raw;
}

TEST(HoldingImportProfiles, MarkersInOrder)
{
    using Texts = std::vector<std::string>;
    struct Case {
        Texts texts;
        const char* expected;
    };
    const Case cases[] = {
        {{"我的持仓", "天天基金 基金详情"}, "eastmoney"}, {{"东方财富"}, "eastmoney"},   {{"京东财富"}, "jd_finance"},
        {{"京东金融", "天天基金"}, "eastmoney"},          {{"京东", "金融"}, "generic"}, {{}, "generic"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HoldingImportProfiles::identify(c.texts), c.expected) << c.texts.size();
}
