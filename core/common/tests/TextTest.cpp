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
    EXPECT_EQ(fixedDigits("2024", 2, 3), std::nullopt);        // runs past the end
    EXPECT_EQ(fixedDigits("2024", 9, 1), std::nullopt);        // starts past the end
    EXPECT_EQ(fixedDigits("2024", 4, 0), 0);
}

} // namespace
} // namespace lkx::common
