#include "marketdata/provider/NavHistoryPageReader.h"

#include "core/common/Json.h"

#include <gtest/gtest.h>

namespace lkx::marketdata::provider {
namespace {

NavHistoryPage read(std::string_view text)
{
    return NavHistoryPageReader::read(text);
}

TEST(NavHistoryPageReader, ReadsRowsAndCountPassingOverEverythingElse)
{
    const auto page =
        read("\xEF\xBB\xBF {\"Extra\":{\"a\":[1,-2.5e3,true,null,{\"b\":\"}\"}]},\"Data\":{\"FundType\":\"002\","
             "\"LSJZList\":[{\"FSRQ\":\"2024-01-02\",\"DWJZ\":\"1.0010\",\"LJJZ\":null,\"SGZT\":\"\\u5f00\\u653e\","
             "\"JZZZL\":\"\\ud83d\\ude00\\\"\\/\"},{}]},\"TotalCount\":45,\"PageSize\":20}\r\n");
    EXPECT_TRUE(page.hasData);
    EXPECT_EQ(page.totalCount, 45);
    ASSERT_TRUE(page.rows);
    ASSERT_EQ(page.rows->size(), 2u);
    EXPECT_EQ((*page.rows)[0], (NavHistoryPageRow{"2024-01-02", "1.0010", std::nullopt, "😀\"/"}));
    EXPECT_EQ((*page.rows)[1], NavHistoryPageRow{});
}

TEST(NavHistoryPageReader, NullBlocksAndMissingKeysReadAsAbsent)
{
    EXPECT_EQ(read(R"({"Data":null,"TotalCount":0})"), NavHistoryPage{});
    EXPECT_EQ(read(R"({"Data":{"LSJZList":null}})"), (NavHistoryPage{true, std::nullopt, 0}));
    EXPECT_EQ(read(R"({"Data":{}})"), (NavHistoryPage{true, std::nullopt, 0}));
    EXPECT_EQ(read("{}"), NavHistoryPage{});
    // As for the document reader, a NUL byte after the value ends the text.
    EXPECT_EQ(read(std::string_view("{\"TotalCount\":2}\0 x", 19)).totalCount, 2);
    // A repeated key's last value counts, its type included.
    EXPECT_EQ(read(R"({"TotalCount":"x","TotalCount":3,"Data":5,"Data":null})"), (NavHistoryPage{false, {}, 3}));
}

// The page as the document reader sees it, for comparison.
struct CountOnly {
    std::int32_t totalCount = 0;
    static constexpr std::string_view kTypeName = "LsjzResponse";
    static constexpr auto fields()
    {
        return lkx::common::FieldList{common::field("TotalCount", &CountOnly::totalCount)};
    }
};

// Fuzzing once found the fast reader skipping a number beyond a double's range that the
// document reader refused; both now skip it under a key they do not read, and both refuse it
// where they do.
TEST(NavHistoryPageReader, OverflowingNumbersAreSkippedWhereUnusedLikeTheDocumentReader)
{
    for (const std::string text : {R"({"":6e668})", R"({"X":[-1e999,{"y":6e668}],"TotalCount":3})"}) {
        EXPECT_EQ(read(text).totalCount, common::fromJsonText<CountOnly>(text, {.ignoreUnknownKeys = true}).totalCount)
            << text;
    }
    EXPECT_THROW(read(R"({"TotalCount":6e668})"), common::JsonDecodeError);
    EXPECT_THROW(common::fromJsonText<CountOnly>(R"({"TotalCount":6e668})", {.ignoreUnknownKeys = true}),
                 common::JsonDecodeError);
}

TEST(NavHistoryPageReader, MalformedTextOrWrongTypesFail)
{
    for (const std::string text : {"",
                                   " ",
                                   "[]",
                                   "null",
                                   "{",
                                   R"({"Data":{"LSJZList":[]})",
                                   R"({"Data":{"LSJZList":[]}} x)",
                                   R"({"TotalCount":null})",
                                   R"({"TotalCount":45.0})",
                                   R"({"TotalCount":1e2})",
                                   R"({"TotalCount":2147483648})",
                                   R"({"TotalCount":01})",
                                   R"({"Data":"x"})",
                                   R"({"Data":{"LSJZList":{}}})",
                                   R"({"Data":{"LSJZList":[null]}})",
                                   R"({"Data":{"LSJZList":[{"DWJZ":1.0}]}})",
                                   R"({"Data":{"LSJZList":[{"FSRQ":"a
b"}]}})",
                                   R"({"Data":{"LSJZList":[{"FSRQ":"\x"}]}})",
                                   R"({"Data":{"LSJZList":[{"FSRQ":"\ud800"}]}})",
                                   "{\"Data\":{\"LSJZList\":[{\"FSRQ\":\"\xC0\xAF\"}]}}",
                                   "{\"Data\":{\"LSJZList\":[{\"FSRQ\":\"\xED\xA0\x80\"}]}}",
                                   R"({"X":[1,],"Data":null})",
                                   R"({"X":{"a":1,},"Data":null})",
                                   R"({"X":tru,"Data":null})",
                                   R"({"X":-,"Data":null})",
                                   R"({"X":1.,"Data":null})",
                                   R"({"X":[[[[]]],"Data":null})",
                                   R"({"Data":null,})",
                                   R"({'Data':null})",
                                   "{\"Data\":null}/*c*/"}) {
        EXPECT_THROW(read(text), common::JsonDecodeError) << text;
    }
}

TEST(NavHistoryPageReader, DeepNestingInSkippedValuesIsWalkedWithoutRecursion)
{
    const std::string deep = std::string(200'000, '[') + std::string(200'000, ']');
    EXPECT_EQ(read("{\"X\":" + deep + ",\"TotalCount\":1}").totalCount, 1);
    EXPECT_THROW(read("{\"X\":" + std::string(200'000, '[') + "}"), common::JsonDecodeError);
}

} // namespace
} // namespace lkx::marketdata::provider
