#include "marketdata/repository/HoldingImportResolver.h"

#include "core/common/Text.h"
#include "core/holdingimport/HoldingImportMatchPolicy.h"
#include "core/quotes/UnicodeText.h"
#include "marketdata/infrastructure/OperationCancelled.h"

#include <algorithm>
#include <set>

namespace lkx::marketdata::repository {
namespace {

using holdingimport::HoldingImportAssetCandidate;
using holdingimport::HoldingImportAssetKind;
using holdingimport::HoldingImportMatchType;

// The code first, then the name; blank and repeated terms are dropped.
std::vector<std::string> searchTerms(const holdingimport::HoldingImportDraft& draft)
{
    std::vector<std::string> terms;
    for (const auto* value : {&draft.assetCode.value, &draft.assetName.value}) {
        if (!*value)
            continue;
        std::string term = common::trimUnicodeWhiteSpace(**value);
        if (!term.empty() && std::find(terms.begin(), terms.end(), term) == terms.end())
            terms.push_back(std::move(term));
    }
    return terms;
}

HoldingImportResolutionStatus statusOf(HoldingImportMatchType type)
{
    switch (type) {
    case HoldingImportMatchType::UNIQUE:
        return HoldingImportResolutionStatus::UNIQUE;
    case HoldingImportMatchType::NEEDS_SELECTION:
        return HoldingImportResolutionStatus::NEEDS_SELECTION;
    case HoldingImportMatchType::CONFLICT:
        return HoldingImportResolutionStatus::CONFLICT;
    case HoldingImportMatchType::NO_MATCH:
        break;
    }
    return HoldingImportResolutionStatus::NO_MATCH;
}

HoldingImportAssetKind candidateKind(model::HoldingKind kind)
{
    return kind == model::HoldingKind::FUND ? HoldingImportAssetKind::FUND : HoldingImportAssetKind::STOCK;
}

} // namespace

HoldingImportResolver::HoldingImportResolver(Search search) : search_(std::move(search)) {}

HoldingImportResolution HoldingImportResolver::resolve(const holdingimport::HoldingImportDraft& draft,
                                                       std::stop_token stop) const
{
    HoldingImportResolution result;
    const std::vector<std::string> terms = searchTerms(draft);
    if (terms.empty()) {
        result.status = HoldingImportResolutionStatus::NO_MATCH;
        result.reason = std::string(common::enumName(holdingimport::HoldingImportMatchReason::NO_IDENTITY));
        return result;
    }

    bool anySucceeded = false;
    std::vector<model::SearchResult> hits;
    for (const std::string& term : terms) {
        infrastructure::throwIfStopRequested(stop);
        try {
            std::vector<model::SearchResult> found = search_(term, stop);
            anySucceeded = true;
            hits.insert(hits.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
        } catch (const infrastructure::OperationCancelled&) {
            throw;
        } catch (...) {
            // A failure caused by the caller's cancellation is still a cancellation.
            infrastructure::throwIfStopRequested(stop);
        }
    }
    if (!anySucceeded) {
        result.status = HoldingImportResolutionStatus::NETWORK_ERROR;
        result.reason = std::string(SEARCH_FAILED);
        return result;
    }

    std::set<std::string> seenIds;
    std::vector<HoldingImportAssetCandidate> candidates;
    for (auto& hit : hits) {
        if (hit.kind == model::HoldingKind::INDEX || !seenIds.insert(hit.id).second)
            continue;
        candidates.push_back({hit.id, candidateKind(hit.kind), hit.code, hit.name});
        result.candidates.push_back(std::move(hit));
    }

    const auto decision = holdingimport::HoldingImportMatchPolicy::decide(draft, candidates);
    result.status = statusOf(decision.type);
    result.reason = std::string(common::enumName(decision.reason));
    if (decision.selectedId) {
        const auto it = std::find_if(result.candidates.begin(), result.candidates.end(),
                                     [&](const auto& c) { return c.id == *decision.selectedId; });
        if (it != result.candidates.end())
            result.selected = *it;
    }
    return result;
}

} // namespace lkx::marketdata::repository
