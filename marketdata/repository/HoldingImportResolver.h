#pragma once

#include "core/common/Record.h"
#include "core/holdingimport/HoldingImportDraft.h"
#include "marketdata/model/SearchResult.h"

#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace lkx::marketdata::repository {

LKX_ENUM(HoldingImportResolutionStatus, UNIQUE, NEEDS_SELECTION, NO_MATCH, CONFLICT, NETWORK_ERROR)

// What an imported holding draft names: the chosen hit (when one is certain), every hit offered,
// and why, as the match policy's reason or "SEARCH_FAILED".
struct HoldingImportResolution {
    HoldingImportResolutionStatus status = HoldingImportResolutionStatus::NO_MATCH;
    std::optional<model::SearchResult> selected{};
    std::vector<model::SearchResult> candidates{};
    std::string reason{};

    static constexpr std::string_view kTypeName = "HoldingImportResolution";
    static constexpr auto fields()
    {
        using common::required;
        using R = HoldingImportResolution;
        return lkx::common::FieldList{required("status", &R::status), required("selected", &R::selected),
                                      required("candidates", &R::candidates), required("reason", &R::reason)};
    }
    LKX_RECORD(HoldingImportResolution)
};

// Turns a draft read from a screenshot into the securities it may name: searches with its code
// and then its name, one search after another, and lets the match policy judge the hits.
// Stateless; safe for concurrent calls.
class HoldingImportResolver {
  public:
    // Blocking; throws on failure, OperationCancelled when `stop` fires.
    using Search = std::function<std::vector<model::SearchResult>(const std::string& keyword, std::stop_token)>;

    static constexpr std::string_view SEARCH_FAILED = "SEARCH_FAILED";

    explicit HoldingImportResolver(Search search);

    // Never fails for a failed search: when every search fails the status is NETWORK_ERROR.
    // A cancellation passes through as OperationCancelled.
    HoldingImportResolution resolve(const holdingimport::HoldingImportDraft& draft, std::stop_token stop = {}) const;

  private:
    Search search_;
};

} // namespace lkx::marketdata::repository
