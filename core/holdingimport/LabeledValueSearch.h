#pragma once

#include "core/common/Record.h"
#include "core/holdingimport/HoldingImportDraft.h"
#include "core/holdingimport/OcrDocument.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lkx::holdingimport {

// A recognised line with its normalised text; the parser keeps only lines whose text is not empty.
struct ParsedLine {
    OcrLine line;
    std::string text{};

    static constexpr std::string_view kTypeName = "ParsedLine";
    static constexpr auto fields()
    {
        using common::field;
        using R = ParsedLine;
        return lkx::common::FieldList{field("line", &R::line), field("text", &R::text)};
    }
    LKX_RECORD(ParsedLine)
};

// One value found for a label: 0 away when it stands on the label's own line.
struct ValueMatch {
    std::string value{};
    bool corrected = false;
    double distance = 0.0;

    static constexpr std::string_view kTypeName = "ValueMatch";
    static constexpr auto fields()
    {
        using common::field;
        using R = ValueMatch;
        return lkx::common::FieldList{field("value", &R::value), field("corrected", &R::corrected),
                                      field("distance", &R::distance)};
    }
    LKX_RECORD(ValueMatch)
};

// Reads a figure that apps print beside a label ("持有份额 1,234.56"), or in a number-only line
// to the right of a label standing alone or just below it. Pure; never fails.
struct LabeledValueSearch {
    using Accept = std::function<bool(std::string_view text)>;

    // The nearest positive value over every line carrying one of the labels (the first label of the
    // list a line contains counts). REVIEW when the value was repaired or a different value stands
    // within 0.03 of it; MISSING when nothing positive was found. Lines `accept` rejects yield nothing.
    static HoldingImportField findLabeledDecimal(const std::vector<ParsedLine>& lines,
                                                 const std::vector<std::string_view>& labels,
                                                 const Accept& accept = {});

    // The number-only line for the label line at `labelIndex`: same row to its right first, then
    // just below it overlapping; nearest within a rank, first in order at a tie.
    static std::optional<std::size_t> nearestNumericLine(const std::vector<ParsedLine>& lines, std::size_t labelIndex);

    // Horizontal plus one and a half times vertical distance of the box centres; symmetric.
    static double distance(const ParsedLine& a, const ParsedLine& b);
};

} // namespace lkx::holdingimport
