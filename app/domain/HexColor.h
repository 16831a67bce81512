#pragma once

#include <cstdint>
#include <string_view>

namespace larkspur::domain {

// An sRGB colour with 8-bit channels.
struct HexColor {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 255;

    friend bool operator==(const HexColor&, const HexColor&) = default;
};

// A colour written as "#RGB", "#RRGGBB" or "#AARRGGBB" (the "#" and any other leading or trailing
// punctuation optional). Text that is none of these — another length, or a character that is not
// a hex digit — is opaque black, never a colour made of whatever digits happened to come first.
HexColor hexColor(std::string_view text);

} // namespace larkspur::domain
