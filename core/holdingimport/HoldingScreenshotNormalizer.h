#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lkx::holdingimport {

// A value read out of recognised text; `corrected` when a letter (O, I, L in either case) had to
// be read as a digit. Nothing found: no value and not corrected.
struct ExtractedValue {
    std::optional<std::string> value{};
    bool corrected = false;

    friend bool operator==(const ExtractedValue&, const ExtractedValue&) = default;
};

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

    // The first six-character code of the text once spaces are gone: digits or O/I/L look-alikes,
    // with no digit directly before or after (letters around it do not matter).
    static ExtractedValue assetCode(std::string_view raw);

    // The first number of the text as plain decimal text, thousands separators dropped and a
    // leading "+" removed; never from a text with a percent sign, never one that touches a digit
    // or a point on either side, never one too long for a double.
    static ExtractedValue decimal(std::string_view raw);
};

// Which app a screenshot came from, told by marker texts anywhere in its lines.
struct HoldingImportProfiles {
    static constexpr std::string_view EASTMONEY = "eastmoney";
    static constexpr std::string_view JD_FINANCE = "jd_finance";
    static constexpr std::string_view GENERIC = "generic";

    // The lines are joined with one space, so a marker split over two lines is not found.
    static std::string identify(const std::vector<std::string>& texts);
};

} // namespace lkx::holdingimport
