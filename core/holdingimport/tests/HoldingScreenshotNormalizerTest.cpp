#include "core/holdingimport/HoldingScreenshotNormalizer.h"

#include <gtest/gtest.h>

using lkx::holdingimport::HoldingScreenshotNormalizer;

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
