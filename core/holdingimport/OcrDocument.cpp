#include "core/holdingimport/OcrDocument.h"

#include <stdexcept>

namespace lkx::holdingimport {

namespace {

// NaN fails too: every comparison with it is false.
bool inUnitRange(double v)
{
    return v >= 0.0 && v <= 1.0;
}

} // namespace

NormalizedBounds::NormalizedBounds(double left, double top, double right, double bottom)
    : left_(left), top_(top), right_(right), bottom_(bottom)
{
    if (!inUnitRange(left) || !inUnitRange(top) || !inUnitRange(right) || !inUnitRange(bottom))
        throw std::invalid_argument("OCR bounds must be normalized to 0..1");
    if (left > right || top > bottom)
        throw std::invalid_argument("OCR bounds must not be inverted");
}

OcrLine::OcrLine(std::string text, NormalizedBounds bounds, std::optional<double> confidence)
    : text_(std::move(text)), bounds_(bounds), confidence_(confidence)
{
    if (confidence && !inUnitRange(*confidence))
        throw std::invalid_argument("OCR confidence must be in 0..1");
}

OcrDocument::OcrDocument(std::int32_t imageWidth, std::int32_t imageHeight, std::vector<OcrLine> lines)
    : imageWidth_(imageWidth), imageHeight_(imageHeight), lines_(std::move(lines))
{
    if (imageWidth < 1 || imageHeight < 1)
        throw std::invalid_argument("OCR image dimensions must be positive");
}

} // namespace lkx::holdingimport
