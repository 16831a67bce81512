#pragma once

#include "core/common/Record.h"
#include "core/holdingimport/HoldingImportEnums.h"

#include <optional>
#include <string>

namespace lkx::holdingimport {

// One field of a draft: a name, a six-digit code or a plain decimal number as normalised text.
struct HoldingImportField {
    std::optional<std::string> value{};
    HoldingImportConfidence confidence = HoldingImportConfidence::MISSING;
    std::optional<HoldingImportFieldSource> source{};

    // The field with no value, confidence MISSING and no source; a default-built field equals it.
    static const HoldingImportField& missing();

    static constexpr std::string_view kTypeName = "HoldingImportField";
    static constexpr auto fields()
    {
        using common::field;
        using R = HoldingImportField;
        return lkx::common::FieldList{field("value", &R::value), field("confidence", &R::confidence),
                                      field("source", &R::source)};
    }
    LKX_RECORD(HoldingImportField)
};

inline const HoldingImportField& HoldingImportField::missing()
{
    static const HoldingImportField instance{};
    return instance;
}

// The holding proposed from one screenshot.
struct HoldingImportDraft {
    HoldingScreenshotPageType pageType = HoldingScreenshotPageType::UNSUPPORTED;
    HoldingImportField assetName{};
    HoldingImportField assetCode{};
    HoldingImportField shares{};
    HoldingImportField unitCost{};
    // The source profile the parser recognised.
    std::string profile = "generic";

    // Whether the draft is worth offering for review: a single-holding page with a positive
    // share count and a code or a name. Confidences play no part.
    bool canReview() const;

    static constexpr std::string_view kTypeName = "HoldingImportDraft";
    static constexpr auto fields()
    {
        using common::field;
        using common::required;
        using R = HoldingImportDraft;
        return lkx::common::FieldList{required("pageType", &R::pageType), field("assetName", &R::assetName),
                                      field("assetCode", &R::assetCode),  field("shares", &R::shares),
                                      field("unitCost", &R::unitCost),    field("profile", &R::profile)};
    }
    LKX_RECORD(HoldingImportDraft)
};

} // namespace lkx::holdingimport
