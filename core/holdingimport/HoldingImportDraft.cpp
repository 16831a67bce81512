#include "core/holdingimport/HoldingImportDraft.h"

#include "core/common/DoubleText.h"

namespace lkx::holdingimport {

bool HoldingImportDraft::canReview() const
{
    if (pageType != HoldingScreenshotPageType::SINGLE_HOLDING_DETAIL || !shares.value)
        return false;
    const auto count = common::parseDouble(*shares.value);
    if (!count || !(*count > 0.0))
        return false;
    return assetCode.value.has_value() || assetName.value.has_value();
}

} // namespace lkx::holdingimport
