#include "core/holdingimport/OcrDocument.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace lkx::holdingimport;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string failureOf(const std::function<void()>& build)
{
    try {
        build();
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST(OcrDocument, BoundsChecksRangeBeforeOrder)
{
    const std::string range = "OCR bounds must be normalized to 0..1";
    const std::string inverted = "OCR bounds must not be inverted";
    struct Case {
        double l, t, r, b;
        std::string expected;
    };
    const Case cases[] = {
        {0, 0, 0, 0, ""},
        {0, 0, 1, 1, ""},
        {0.3, 0.2, 0.3, 0.9, ""},
        {0, 0, 1.0000001, 1, range},
        {-0.0000001, 0, 1, 1, range},
        {0, kNaN, 1, 1, range},
        {0, 0, 1, std::numeric_limits<double>::infinity(), range},
        {0.6, 0, 0.4, 1, inverted},
        {0, 0.5, 1, 0.4, inverted},
        {2, 0, 0.5, 1, range},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureOf([&] { NormalizedBounds(c.l, c.t, c.r, c.b); }), c.expected)
            << c.l << " " << c.t << " " << c.r << " " << c.b;
}

TEST(OcrDocument, BoundsDerivedValues)
{
    const NormalizedBounds point(0, 0, 0, 0);
    EXPECT_EQ(point.width(), 0.0);
    EXPECT_EQ(point.height(), 0.0);
    const NormalizedBounds whole(0, 0, 1, 1);
    EXPECT_EQ(whole.centerX(), 0.5);
    EXPECT_EQ(whole.centerY(), 0.5);
    // A copy with a changed edge is a new construction and is checked again.
    EXPECT_EQ(failureOf([&] { NormalizedBounds(whole.left() + 0.7, whole.top(), 0.5, whole.bottom()); }),
              "OCR bounds must not be inverted");
}

TEST(OcrDocument, LineConfidenceAndImageSize)
{
    const NormalizedBounds box(0, 0, 1, 1);
    struct Case {
        std::optional<double> confidence;
        bool valid;
    };
    const Case cases[] = {{0.0, true}, {1.0, true}, {std::nullopt, true}, {1.01, false}, {-0.01, false}, {kNaN, false}};
    for (const auto& c : cases)
        EXPECT_EQ(failureOf([&] { OcrLine("x", box, c.confidence); }), c.valid ? "" : "OCR confidence must be in 0..1")
            << c.confidence.value_or(-99);

    const std::string size = "OCR image dimensions must be positive";
    EXPECT_EQ(failureOf([] { OcrDocument(0, 10, {}); }), size);
    EXPECT_EQ(failureOf([] { OcrDocument(10, -1, {}); }), size);
    const OcrDocument smallest(1, 1, {});
    EXPECT_TRUE(smallest.lines().empty());
}

TEST(OcrDocument, RecordsCompareByValue)
{
    const OcrLine a("基金", NormalizedBounds(0.1, 0.2, 0.3, 0.4), 0.9);
    EXPECT_EQ(a, OcrLine("基金", NormalizedBounds(0.1, 0.2, 0.3, 0.4), 0.9));
    EXPECT_NE(a, OcrLine("基金", NormalizedBounds(0.1, 0.2, 0.3, 0.4)));
    EXPECT_NE(OcrDocument(1, 2, {a}), OcrDocument(1, 2, {}));
    EXPECT_EQ(std::hash<OcrDocument>{}(OcrDocument(1, 2, {a})), std::hash<OcrDocument>{}(OcrDocument(1, 2, {a})));
    EXPECT_EQ(NormalizedBounds(0, 0, 1, 1).toString(), "NormalizedBounds(left=0.0, top=0.0, right=1.0, bottom=1.0)");
}
