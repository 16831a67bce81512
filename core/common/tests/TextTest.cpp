#include "core/common/Text.h"

#include <gtest/gtest.h>

namespace lkx::common {
namespace {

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

} // namespace
} // namespace lkx::common
