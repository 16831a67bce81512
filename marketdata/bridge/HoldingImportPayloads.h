#pragma once

#include "core/common/Record.h"
#include "core/holdingimport/HoldingImportDraft.h"
#include "marketdata/bridge/FundPayloads.h"
#include "marketdata/repository/HoldingImportResolver.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The flat records of a holding read from a screenshot and of the fund it resolves to.
namespace lkx::marketdata::bridge {

// One recognised text line as the host hands it in: edges as fractions of the image (0 to 1) and
// the recogniser's confidence (0 to 1) when it gives one.
struct HoldingImportOcrLinePayload {
    std::string text{};
    double left = 0.0;
    double top = 0.0;
    double right = 0.0;
    double bottom = 0.0;
    std::optional<double> confidence{};

    static constexpr std::string_view kTypeName = "HoldingImportOcrLinePayload";
    static constexpr auto fields()
    {
        using common::field;
        using R = HoldingImportOcrLinePayload;
        return lkx::common::FieldList{field("text", &R::text),     field("left", &R::left),
                                      field("top", &R::top),       field("right", &R::right),
                                      field("bottom", &R::bottom), field("confidence", &R::confidence)};
    }
    LKX_RECORD(HoldingImportOcrLinePayload)
};

// Each draft field spread into its value and its confidence ("VERIFIED", "REVIEW", "MISSING");
// the parser rule that found a value is not carried.
struct HoldingImportDraftPayload {
    std::string pageType{};
    std::optional<std::string> assetName{};
    std::string assetNameConfidence{};
    std::optional<std::string> assetCode{};
    std::string assetCodeConfidence{};
    std::optional<std::string> shares{};
    std::string sharesConfidence{};
    std::optional<std::string> unitCost{};
    std::string unitCostConfidence{};
    std::string profile{};
    bool canReview = false;

    static constexpr std::string_view kTypeName = "HoldingImportDraftPayload";
    static constexpr auto fields()
    {
        using common::field;
        using R = HoldingImportDraftPayload;
        return lkx::common::FieldList{field("pageType", &R::pageType),
                                      field("assetName", &R::assetName),
                                      field("assetNameConfidence", &R::assetNameConfidence),
                                      field("assetCode", &R::assetCode),
                                      field("assetCodeConfidence", &R::assetCodeConfidence),
                                      field("shares", &R::shares),
                                      field("sharesConfidence", &R::sharesConfidence),
                                      field("unitCost", &R::unitCost),
                                      field("unitCostConfidence", &R::unitCostConfidence),
                                      field("profile", &R::profile),
                                      field("canReview", &R::canReview)};
    }
    LKX_RECORD(HoldingImportDraftPayload)
};

struct HoldingImportResolutionPayload {
    // "UNIQUE", "NEEDS_SELECTION", "NO_MATCH", "CONFLICT" or "NETWORK_ERROR".
    std::string status{};
    std::optional<SearchResultPayload> selected{};
    std::vector<SearchResultPayload> candidates{};
    // The match policy's reason, or the resolver's "NO_IDENTITY" / "SEARCH_FAILED".
    std::string reason{};

    static constexpr std::string_view kTypeName = "HoldingImportResolutionPayload";
    static constexpr auto fields()
    {
        using common::field;
        using R = HoldingImportResolutionPayload;
        return lkx::common::FieldList{field("status", &R::status), field("selected", &R::selected),
                                      field("candidates", &R::candidates), field("reason", &R::reason)};
    }
    LKX_RECORD(HoldingImportResolutionPayload)
};

HoldingImportDraftPayload toPayload(const holdingimport::HoldingImportDraft& draft);

// Builds the recognised document (line by line: bounds range, bounds order, confidence; the image
// size last) and parses it. The first failed check is a std::invalid_argument with its fixed
// message ("OCR bounds must be normalized to 0..1", "OCR bounds must not be inverted",
// "OCR confidence must be in 0..1", "OCR image dimensions must be positive").
HoldingImportDraftPayload parseHoldingImportPayload(std::int32_t imageWidth, std::int32_t imageHeight,
                                                    const std::vector<HoldingImportOcrLinePayload>& lines);
HoldingImportResolutionPayload toPayload(const repository::HoldingImportResolution& resolution);

} // namespace lkx::marketdata::bridge
