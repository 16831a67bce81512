#include "marketdata/infrastructure/TextDecoder.h"

#include <gtest/gtest.h>

namespace lkx::marketdata::infrastructure {
namespace {

std::vector<std::uint8_t> bytesOf(std::string_view s)
{
    return {s.begin(), s.end()};
}

TEST(TextDecoder, DecodesGb18030IncludingFourByteSequences)
{
    const auto decoder = createPlatformTextDecoder();
    EXPECT_EQ(decoder->decode(bytesOf("\xD6\xD0\xCE\xC4"), TextEncoding::GB18030), "中文");
    EXPECT_EQ(decoder->decode(bytesOf("\x95\x32\x82\x36"), TextEncoding::GB18030), "\xF0\xA0\x80\x80"); // U+20000
    EXPECT_EQ(decoder->decode(bytesOf("abc,1.23"), TextEncoding::GB18030), "abc,1.23");
    EXPECT_EQ(decoder->decode(bytesOf("净值"), TextEncoding::UTF8), "净值");
}

TEST(TextDecoder, InvalidOrEmptyInputGivesEmptyTextNeverAPart)
{
    const auto decoder = createPlatformTextDecoder();
    struct Case {
        const char* what;
        std::string bytes;
        TextEncoding encoding;
    };
    const Case cases[] = {
        {"empty gb18030", "", TextEncoding::GB18030},
        {"empty utf8", "", TextEncoding::UTF8},
        {"lone 0xFF",
         "ab\xFF"
         "cd",
         TextEncoding::GB18030},
        {"bad trail byte", "\xD6\x20", TextEncoding::GB18030},
        {"truncated at the end", "\xD6\xD0\xCE", TextEncoding::GB18030},
        {"utf8 lone continuation", "a\x80", TextEncoding::UTF8},
        {"utf8 overlong", "\xC0\xAF", TextEncoding::UTF8},
        {"utf8 surrogate", "\xED\xA0\x80", TextEncoding::UTF8},
        {"utf8 truncated", "\xE4\xB8", TextEncoding::UTF8},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decoder->decode(bytesOf(c.bytes), c.encoding), "") << c.what;
}

TEST(TextDecoder, CharsetOfContentType)
{
    EXPECT_EQ(charsetOf("text/html; charset=GBK"), "gbk");
    EXPECT_EQ(charsetOf("text/html;Charset=\"utf-8\""), "utf-8");
    EXPECT_EQ(charsetOf("application/json; foo=bar; charset=gb2312"), "gb2312");
    EXPECT_EQ(charsetOf("application/json"), std::nullopt);
    EXPECT_EQ(charsetOf(""), std::nullopt);
}

TEST(TextDecoder, ResponseTextIsLenient)
{
    EXPECT_EQ(decodeCharset(bytesOf("\xD6\xD0\xFF"), "gb18030"), "中\xEF\xBF\xBD");
    EXPECT_EQ(decodeCharset(bytesOf("a\x80z"), std::nullopt), "a\xEF\xBF\xBDz");
    EXPECT_EQ(decodeCharset(bytesOf("净"), "unknown-charset"), "净");
}

} // namespace
} // namespace lkx::marketdata::infrastructure
