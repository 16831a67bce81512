#pragma once

#include "core/common/Record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the host's text recognition found on one screenshot. Each record checks itself when built
// (std::invalid_argument with a fixed message), so a parser never sees a box outside the image.
namespace lkx::holdingimport {

// A line's box in image-normalised coordinates: 0 is the left or top edge, 1 the right or bottom
// edge, y grows downwards. Zero width or height is fine.
class NormalizedBounds {
  public:
    NormalizedBounds(double left, double top, double right, double bottom);

    double left() const { return left_; }
    double top() const { return top_; }
    double right() const { return right_; }
    double bottom() const { return bottom_; }
    double centerX() const { return (left_ + right_) * 0.5; }
    double centerY() const { return (top_ + bottom_) * 0.5; }
    double width() const { return right_ - left_; }
    double height() const { return bottom_ - top_; }

    static constexpr std::string_view kTypeName = "NormalizedBounds";
    static constexpr auto fields()
    {
        using common::field;
        using R = NormalizedBounds;
        return lkx::common::FieldList{field("left", &R::left_), field("top", &R::top_), field("right", &R::right_),
                                      field("bottom", &R::bottom_)};
    }
    LKX_RECORD(NormalizedBounds)

  private:
    double left_;
    double top_;
    double right_;
    double bottom_;
};

// One recognised line, its text as the recogniser delivered it (not normalised).
class OcrLine {
  public:
    OcrLine(std::string text, NormalizedBounds bounds, std::optional<double> confidence = std::nullopt);

    const std::string& text() const { return text_; }
    const NormalizedBounds& bounds() const { return bounds_; }
    const std::optional<double>& confidence() const { return confidence_; }

    static constexpr std::string_view kTypeName = "OcrLine";
    static constexpr auto fields()
    {
        using common::field;
        using R = OcrLine;
        return lkx::common::FieldList{field("text", &R::text_), field("bounds", &R::bounds_),
                                      field("confidence", &R::confidence_)};
    }
    LKX_RECORD(OcrLine)

  private:
    std::string text_;
    NormalizedBounds bounds_;
    std::optional<double> confidence_;
};

// The recognition result of one screenshot; the lines in the recogniser's order, possibly none.
class OcrDocument {
  public:
    OcrDocument(std::int32_t imageWidth, std::int32_t imageHeight, std::vector<OcrLine> lines);

    std::int32_t imageWidth() const { return imageWidth_; }
    std::int32_t imageHeight() const { return imageHeight_; }
    const std::vector<OcrLine>& lines() const { return lines_; }

    static constexpr std::string_view kTypeName = "OcrDocument";
    static constexpr auto fields()
    {
        using common::field;
        using R = OcrDocument;
        return lkx::common::FieldList{field("imageWidth", &R::imageWidth_), field("imageHeight", &R::imageHeight_),
                                      field("lines", &R::lines_)};
    }
    LKX_RECORD(OcrDocument)

  private:
    std::int32_t imageWidth_;
    std::int32_t imageHeight_;
    std::vector<OcrLine> lines_;
};

} // namespace lkx::holdingimport
