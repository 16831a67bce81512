#pragma once

#include "core/common/Enum.h"

namespace lkx::holdingimport {

// The kind of page a screenshot shows.
LKX_ENUM(HoldingScreenshotPageType, SINGLE_HOLDING_DETAIL, HOLDING_LIST, UNSUPPORTED)

// How far a draft field can be trusted: read as is, to be checked by the user, or not found.
LKX_ENUM(HoldingImportConfidence, VERIFIED, REVIEW, MISSING)

// The parser rule that produced a field's value.
LKX_ENUM(HoldingImportFieldSource, EXPLICIT_LABEL, CODE_PATTERN, NEAR_CODE, NAME_PATTERN)

// The kind of a candidate security; an INDEX is never matched.
LKX_ENUM(HoldingImportAssetKind, FUND, STOCK, INDEX)

LKX_ENUM(HoldingImportMatchType, UNIQUE, NEEDS_SELECTION, NO_MATCH, CONFLICT)

LKX_ENUM(HoldingImportMatchReason, CODE_EXACT, NAME_EXACT, MULTIPLE_CODE_MATCHES, MULTIPLE_NAME_MATCHES,
         CODE_NAME_CONFLICT, NO_IDENTITY, NO_CANDIDATE)

} // namespace lkx::holdingimport
