#pragma once

#include "core/common/Record.h"
#include "core/holdingimport/HoldingImportDraft.h"
#include "marketdata/bridge/FundPayloads.h"
#include "marketdata/repository/HoldingImportResolver.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The flat records of a holding read from a screenshot and of the fund it resolves to.
namespace lkx::marketdata::bridge {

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
        return std::tuple{field("pageType", &R::pageType),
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
        return std::tuple{field("status", &R::status), field("selected", &R::selected),
                          field("candidates", &R::candidates), field("reason", &R::reason)};
    }
    LKX_RECORD(HoldingImportResolutionPayload)
};

HoldingImportDraftPayload toPayload(const holdingimport::HoldingImportDraft& draft);
HoldingImportResolutionPayload toPayload(const repository::HoldingImportResolution& resolution);

} // namespace lkx::marketdata::bridge
