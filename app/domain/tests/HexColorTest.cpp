#include "app/domain/HexColor.h"

#include <gtest/gtest.h>

namespace {

using larkspur::domain::HexColor;
using larkspur::domain::hexColor;

TEST(HexColor, ReadsThreeSixAndEightDigits)
{
    const struct {
        const char* text;
        HexColor expected;
    } cases[] = {
        {"#FFF", {255, 255, 255, 255}},       {"F80", {255, 136, 0, 255}},    {"#007AFF", {0, 122, 255, 255}},
        {"#34c759", {0x34, 0xC7, 0x59, 255}}, {"80FF0000", {255, 0, 0, 128}}, {"  #ff9500;", {255, 0x95, 0, 255}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hexColor(c.text), c.expected) << c.text;
}

TEST(HexColor, MalformedTextIsOpaqueBlack)
{
    const HexColor black{0, 0, 0, 255};
    for (const char* text : {"", "#", "#12345", "1234", "#1234567", "#123456789", "12xyzw", "#GGG", "#12 456",
                             "#0x1234", "é12", "#FFFFFFFFF"})
        EXPECT_EQ(hexColor(text), black) << text;
}

} // namespace
