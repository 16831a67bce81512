#pragma once

#include "core/holdingimport/HoldingImportAssetCandidate.h"
#include "core/holdingimport/HoldingImportDraft.h"
#include "core/holdingimport/HoldingImportMatchDecision.h"

#include <string>
#include <string_view>
#include <vector>

namespace lkx::holdingimport {

// Decides which candidate security a draft means, from the draft's code and name alone.
// A single code match wins unless the name points only elsewhere; the name decides only when no
// candidate has the code. Index candidates and repeated ids are never considered. Stateless;
// never fails.
struct HoldingImportMatchPolicy {
    static HoldingImportMatchDecision decide(const HoldingImportDraft& draft,
                                             const std::vector<HoldingImportAssetCandidate>& candidates);

    // The comparable form of a code: the part after its last point, its decimal digits of any
    // script, padded on the left with "0" to six characters (never truncated).
    static std::string normalizeCandidateCode(std::string_view code);
};

} // namespace lkx::holdingimport
