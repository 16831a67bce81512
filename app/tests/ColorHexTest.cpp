#include "app/helpers/ColorHex.h"

#include <gtest/gtest.h>

using larkspur::colorFromHex;

TEST(ColorHex, GivesSrgbColoursAndBlackForMalformedText)
{
    EXPECT_EQ(colorFromHex(u"#FF9500"), QColor::fromRgb(255, 0x95, 0, 255));
    EXPECT_EQ(colorFromHex(u"80FF0000"), QColor::fromRgb(255, 0, 0, 128));
    EXPECT_EQ(colorFromHex(u"＃12"), QColor::fromRgb(0, 0, 0, 255));
    EXPECT_EQ(colorFromHex(u"12ZZZZ"), QColor::fromRgb(0, 0, 0, 255));
    EXPECT_EQ(colorFromHex(u"#FFF").spec(), QColor::Rgb);
}
