#pragma once

#include <string>
#include <string_view>

namespace lkx::holdingimport {

// Turns text recognised on a screenshot into comparable values. Text is UTF-8; the rules work on
// UTF-16 code units, as the recognisers deliver them. Stateless.
struct HoldingScreenshotNormalizer {
    // Full-width ASCII forms and the ideographic space become ASCII, zero-width characters go, runs
    // of ASCII white space become one space, and white space at both ends is trimmed. Idempotent.
    static std::string text(std::string_view raw);

    // The form two names are compared in: the normalised text, lower-cased by the locale-independent
    // Unicode rules, without white space, middle dots, bullets, brackets, underscores and hyphens.
    // May be empty.
    static std::string identityName(std::string_view raw);
};

} // namespace lkx::holdingimport
