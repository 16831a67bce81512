#include "core/quotes/UnicodeText.h"

#include "core/common/Text.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

using namespace lkx::quotes;

TEST(UnicodeText, CommonWhiteSpaceRuleIsIcusWhiteSpaceProperty)
{
    // The text module decides Unicode white space without ICU; it must answer as ICU does.
    for (UChar32 c = 0; c <= 0x10FFFF; ++c)
        ASSERT_EQ(lkx::common::isUnicodeWhiteSpace(static_cast<char32_t>(c)), static_cast<bool>(u_isUWhiteSpace(c)))
            << c;
}

TEST(UnicodeText, DigitsIncludeFullWidthAndCountCharacters)
{
    EXPECT_TRUE(isDecimalDigits("600000", 6));
    EXPECT_TRUE(isDecimalDigits("６００００１", 6));
    EXPECT_FALSE(isDecimalDigits("60000", 6));
    EXPECT_FALSE(isDecimalDigits("60000a", 6));
    EXPECT_FALSE(isDecimalDigits("６０\xff", 3));
    EXPECT_EQ(characterCount("封闭A"), 3u);
}

TEST(UnicodeText, UpperCasesWithoutLocale)
{
    EXPECT_EQ(toUpperCase("sh600000"), "SH600000");
    EXPECT_EQ(toUpperCase("reit基金"), "REIT基金");
    EXPECT_EQ(toUpperCase("straße"), "STRASSE");
    EXPECT_TRUE(containsIgnoringCase("公募Reits", "REIT"));
    EXPECT_FALSE(containsIgnoringCase("货币", "REIT"));
}
