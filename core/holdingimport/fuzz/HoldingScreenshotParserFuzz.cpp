// Recognised screenshot text is outside input. Each input line is four box bytes and the text;
// parsing must never crash, and whatever it answers must keep the draft's own promises.
#include "core/common/DoubleText.h"
#include "core/holdingimport/HoldingScreenshotNormalizer.h"
#include "core/holdingimport/HoldingScreenshotParser.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace lkx::holdingimport;

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

void checkText(std::string_view raw)
{
    const auto once = HoldingScreenshotNormalizer::text(raw);
    check(HoldingScreenshotNormalizer::text(once) == once);
    const auto code = HoldingScreenshotNormalizer::assetCode(raw);
    check(!code.value || (code.value->size() == 6 && std::all_of(code.value->begin(), code.value->end(),
                                                                 [](char c) { return c >= '0' && c <= '9'; })));
    const auto number = HoldingScreenshotNormalizer::decimal(raw);
    check(!number.value || lkx::common::parseDouble(*number.value).has_value());
    check(number.value || !number.corrected);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<OcrLine> lines;
    std::size_t start = 0;
    while (start < input.size()) {
        auto end = input.find('\n', start);
        if (end == std::string_view::npos)
            end = input.size();
        std::string_view chunk = input.substr(start, end - start);
        start = end + 1;
        if (chunk.size() < 4)
            continue;
        const auto unit = [&](std::size_t i) { return static_cast<std::uint8_t>(chunk[i]) / 255.0; };
        const double l = std::min(unit(0), unit(2)), r = std::max(unit(0), unit(2));
        const double t = std::min(unit(1), unit(3)), b = std::max(unit(1), unit(3));
        const auto text = chunk.substr(4);
        checkText(text);
        lines.emplace_back(std::string(text), NormalizedBounds(l, t, r, b));
    }
    const auto draft = HoldingScreenshotParser::parse(OcrDocument(1, 1, std::move(lines)));
    (void)draft.canReview();
    if (draft.pageType == HoldingScreenshotPageType::SINGLE_HOLDING_DETAIL) {
        const auto shares = lkx::common::parseDouble(draft.shares.value.value_or(""));
        check(shares && *shares > 0 && *shares <= 999999999.0);
    } else {
        for (const auto* f : {&draft.assetName, &draft.assetCode, &draft.shares, &draft.unitCost})
            check(*f == HoldingImportField::missing());
    }
    return 0;
}
