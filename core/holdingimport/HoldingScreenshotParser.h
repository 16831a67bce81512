#pragma once

#include "core/holdingimport/HoldingImportDraft.h"
#include "core/holdingimport/OcrDocument.h"

namespace lkx::holdingimport {

// Turns the recognised text of one screenshot of an investment app into a holding draft: the kind
// of page, and on a single holding's detail page its name, code, shares and unit cost, each with
// how far it can be trusted and which rule found it. Reads only the lines' texts and boxes; a
// value outside its plausible range is dropped. Pure, never fails, safe from any thread.
struct HoldingScreenshotParser {
    static HoldingImportDraft parse(const OcrDocument& document);

    // A line that reads like a fund's name: 4 to 40 UTF-16 units, a fund word, no app or page
    // words, and no number or percent sign in it.
    static bool looksLikeFundName(std::string_view text);
};

} // namespace lkx::holdingimport
