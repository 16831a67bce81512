#include "core/marketdata/UnicodeText.h"

#include <gtest/gtest.h>

using namespace lkx::marketdata;

TEST(UnicodeText, TrimsEveryWhiteSpaceCharacterAtBothEndsOnly)
{
    EXPECT_EQ(trimWhiteSpace(" \t000001\n"), "000001");
    EXPECT_EQ(trimWhiteSpace("\u3000000001\u00a0\u2003"), "000001"); // ideographic, no-break, em space
    EXPECT_EQ(trimWhiteSpace("a b"), "a b");
    EXPECT_EQ(trimWhiteSpace(" \u3000 "), "");
    EXPECT_EQ(trimWhiteSpace(""), "");
    EXPECT_EQ(trimWhiteSpace("\xff 1 "), "\xff 1"); // a broken byte is content, not space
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
