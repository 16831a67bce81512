#include "core/common/Regex.h"

#include <gtest/gtest.h>

namespace lkx::common {
namespace {

TEST(Regex, SearchGivesGroupsAndUnsetGroups)
{
    const Regex re(R"re(var\s+(\w+)\s*=\s*"([^"]*)"(;)?)re");
    const std::string subject = R"(x; var fS_name = "华夏成长混合" ;)";
    auto m = re.search(subject);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->group(1), "fS_name");
    EXPECT_EQ((*m)[2], "华夏成长混合");
    EXPECT_FALSE(m->matched(3));
    EXPECT_EQ(m->group(3), std::nullopt);
    EXPECT_EQ(m->begin(), 3u);
    EXPECT_FALSE(re.search(subject, 4));
}

TEST(Regex, FindAllWalksEveryMatchIncludingEmptyOnes)
{
    const Regex digits(R"(\d+)");
    auto all = digits.findAll("a1b22c333");
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[2][0], "333");

    const Regex empty("x*");
    EXPECT_EQ(empty.findAll("中a").size(), 3u); // before 中, before a, at the end
}

TEST(Regex, OptionsAndFullMatch)
{
    EXPECT_TRUE(Regex("abc", {.caseless = true}).fullMatch("ABC"));
    EXPECT_FALSE(Regex("abc").fullMatch("abcd"));
    EXPECT_TRUE(Regex("a.b", {.dotAll = true}).contains("a\nb"));
    EXPECT_FALSE(Regex("a.b").contains("a\nb"));
    EXPECT_TRUE(Regex("^b$", {.multiline = true}).contains("a\nb\nc"));
    EXPECT_TRUE(Regex(R"(^\d{6}$)").fullMatch("000001"));
}

TEST(Regex, InvalidPatternIsAnErrorAndInvalidUtf8SubjectIsNoMatch)
{
    EXPECT_THROW(Regex("(unclosed"), RegexError);
    const Regex re("b");
    EXPECT_TRUE(re.contains(std::string("a\xFF"
                                        "b")));
    EXPECT_FALSE(re.contains(std::string("a\xFF")));
}

TEST(Regex, FullMatchNeedsTheWholeSubjectAsValidUtf8)
{
    const Regex code(R"(\d{6})");
    const Regex anything("(?s).*");
    const std::string invalid = "\xFF";
    const std::string truncated = "\xE4\xB8"; // the first two bytes of a three-byte character
    for (const std::string& subject : {invalid + "000001" + invalid, "000001" + invalid, invalid + "000001",
                                       truncated + "000001", "a" + invalid + "b"}) {
        EXPECT_FALSE(code.fullMatch(subject));
        EXPECT_FALSE(anything.fullMatch(subject));
    }
    EXPECT_TRUE(anything.fullMatch("代码000001"));
    EXPECT_TRUE(anything.fullMatch(""));
    // The character classes stay ASCII.
    EXPECT_FALSE(Regex(R"(\w+)").fullMatch("中文"));
}

TEST(Regex, LongSubjectsDoNotExhaustTheStack)
{
    // A backtracking engine that recurses per repetition overflows here.
    const std::string page(300'000, 'a');
    EXPECT_TRUE(Regex("(a|b)*").fullMatch(page));
    const std::string row = "<tr><td>" + page + "</td></tr>";
    auto m = Regex("<td>((?:a|b)*)</td>").search(row);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->group(1)->size(), page.size());
}

} // namespace
} // namespace lkx::common
