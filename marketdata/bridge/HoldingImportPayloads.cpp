#include "marketdata/bridge/HoldingImportPayloads.h"

#include "core/holdingimport/HoldingScreenshotParser.h"
#include "marketdata/bridge/PayloadConversion.h"

namespace lkx::marketdata::bridge {

HoldingImportDraftPayload toPayload(const holdingimport::HoldingImportDraft& d)
{
    return {.pageType = entryName(d.pageType),
            .assetName = d.assetName.value,
            .assetNameConfidence = entryName(d.assetName.confidence),
            .assetCode = d.assetCode.value,
            .assetCodeConfidence = entryName(d.assetCode.confidence),
            .shares = d.shares.value,
            .sharesConfidence = entryName(d.shares.confidence),
            .unitCost = d.unitCost.value,
            .unitCostConfidence = entryName(d.unitCost.confidence),
            .profile = d.profile,
            .canReview = d.canReview()};
}

HoldingImportDraftPayload parseHoldingImportPayload(std::int32_t imageWidth, std::int32_t imageHeight,
                                                    const std::vector<HoldingImportOcrLinePayload>& lines)
{
    using namespace holdingimport;
    std::vector<OcrLine> ocrLines;
    ocrLines.reserve(lines.size());
    for (const auto& l : lines)
        ocrLines.emplace_back(l.text, NormalizedBounds(l.left, l.top, l.right, l.bottom), l.confidence);
    return toPayload(HoldingScreenshotParser::parse(OcrDocument(imageWidth, imageHeight, std::move(ocrLines))));
}

HoldingImportResolutionPayload toPayload(const repository::HoldingImportResolution& r)
{
    HoldingImportResolutionPayload out{
        .status = entryName(r.status), .selected = {}, .candidates = {}, .reason = r.reason};
    if (r.selected)
        out.selected = toPayload(*r.selected);
    out.candidates.reserve(r.candidates.size());
    for (const auto& hit : r.candidates)
        out.candidates.push_back(toPayload(hit));
    return out;
}

} // namespace lkx::marketdata::bridge
