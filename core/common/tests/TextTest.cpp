#include "core/common/Text.h"

#include <gtest/gtest.h>

#include <string_view>

namespace lkx::common {
namespace {

TEST(Text, AsciiLowerTouchesOnlyAsciiLetters)
{
    EXPECT_EQ(lkx::common::asciiLower("0A1B-C2D3-EF"), "0a1b-c2d3-ef");
    EXPECT_EQ(lkx::common::asciiLower("Content-Type"), "content-type");
    EXPECT_EQ(lkx::common::asciiLower("ÄÖ基金Ab"), "ÄÖ基金ab");
    EXPECT_EQ(lkx::common::asciiLower(""), "");
}

TEST(Text, ReplaceAllGoesLeftToRightAndNeverRescansItsOwnOutput)
{
    EXPECT_EQ(replaceAll("a-b-c", "-", "--"), "a--b--c");
    EXPECT_EQ(replaceAll("aaa", "aa", "b"), "ba");
    EXPECT_EQ(replaceAll("abc", "", "x"), "abc");
    EXPECT_EQ(replaceAll("", "a", "b"), "");
}

TEST(Text, FixedDigitsReadsExactlyThatManyDigits)
{
    EXPECT_EQ(fixedDigits("2024-03-01", 0, 4), 2024);
    EXPECT_EQ(fixedDigits("2024-03-01", 5, 2), 3);
    EXPECT_EQ(fixedDigits("2024-03-01", 4, 2), std::nullopt); // "-0"
    EXPECT_EQ(fixedDigits("2024", 2, 3), std::nullopt);       // runs past the end
    EXPECT_EQ(fixedDigits("2024", 9, 1), std::nullopt);       // starts past the end
    EXPECT_EQ(fixedDigits("2024", 4, 0), 0);
}

TEST(Text, Utf16LessOrdersByUtf16CodeUnits)
{
    EXPECT_TRUE(utf16Less("a", "b"));
    EXPECT_TRUE(utf16Less("a", "ab")); // a prefix first
    EXPECT_FALSE(utf16Less("ab", "ab"));
    // U+1F600 is a surrogate pair (D83D DE00) and sorts before U+FF21, unlike in UTF-8 byte order.
    EXPECT_TRUE(utf16Less("\xF0\x9F\x98\x80", "\xEF\xBC\xA1"));
    EXPECT_FALSE(utf16Less("\xEF\xBC\xA1", "\xF0\x9F\x98\x80"));
    // Below U+D800 both orders agree.
    EXPECT_TRUE(utf16Less("\xE4\xB8\x80", "\xF0\x9F\x98\x80"));
}

TEST(Text, Utf16LengthCountsCodeUnits)
{
    EXPECT_EQ(utf16Length(""), 0u);
    EXPECT_EQ(utf16Length("1234"), 4u);
    EXPECT_EQ(utf16Length("\xE4\xB8\x80\xE4\xBA\x8C"), 2u); // two CJK characters
    EXPECT_EQ(utf16Length("\xF0\x9F\x98\x80"), 2u);         // one surrogate pair
    EXPECT_EQ(utf16Length("a\xFF"), 2u);                    // a malformed byte counts one
}

TEST(Text, EachWhiteSpaceRuleTrimsItsOwnCharacters)
{
    struct Case {
        std::string_view text;
        std::string_view ascii;   // isAsciiBlank: "" when blank
        std::string_view unicode; // trimUnicodeWhiteSpace
        std::string_view ledger;  // trimLedgerWhiteSpace
    } cases[] = {
        {"", "", "", ""},
        {" \t000001\n", "x", "000001", "000001"},
        {" \t\r\n\v\f", "", "", ""},
        {"\u3000000001\u00a0\u2003", "x", "000001", "000001"}, // ideographic, no-break, em space
        {" \u3000 ", "x", "", ""},
        {"\u3000买入\u3000", "x", "买入", "买入"},
        {"a b", "x", "a b", "a b"},
        {"\u0085a\u0085", "x", "a", "\u0085a\u0085"}, // NEL is Unicode white space, not the ledger's
        {"\x1c"
         "a\x1f",
         "x",
         "\x1c"
         "a\x1f",
         "a"},                                // information separators: the ledger's only
        {"\u200b", "x", "\u200b", "\u200b"},  // a zero-width space is no white space
        {"\xff 1 ", "x", "\xff 1", "\xff 1"}, // a broken byte is content
        {"x\x80", "x", "x\x80", "x\x80"},
        {"\xe3\x80", "x", "\xe3\x80", "\xe3\x80"}, // a cut-off ideographic space
        {"\xe0\x80\xa0"
         "a",
         "x",
         "\xe0\x80\xa0"
         "a",
         "\xe0\x80\xa0"
         "a"}, // an overlong space is no space
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isAsciiBlank(c.text), c.ascii.empty()) << c.text;
        EXPECT_EQ(trimUnicodeWhiteSpace(c.text), c.unicode) << c.text;
        EXPECT_EQ(isUnicodeBlank(c.text), c.unicode.empty()) << c.text;
        EXPECT_EQ(trimLedgerWhiteSpace(c.text), c.ledger) << c.text;
        EXPECT_EQ(isLedgerBlank(c.text), c.ledger.empty()) << c.text;
    }
    EXPECT_EQ(trimSpacesAndTabs("\t charset=gbk \t"), "charset=gbk");
    EXPECT_EQ(trimSpacesAndTabs("\ngbk\r"), "\ngbk\r");
}

} // namespace
} // namespace lkx::common
