#include "app/domain/HexColor.h"

namespace larkspur::domain {

namespace {

bool isAsciiAlnum(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Other bytes (UTF-8 of letters outside ASCII) count as letters and stay.
bool isTrimmed(char c)
{
    return static_cast<unsigned char>(c) < 0x80 && !isAsciiAlnum(c);
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

HexColor hexColor(std::string_view text)
{
    while (!text.empty() && isTrimmed(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isTrimmed(text.back()))
        text.remove_suffix(1);
    const HexColor black{};
    if (text.size() != 3 && text.size() != 6 && text.size() != 8)
        return black;
    std::uint32_t number = 0;
    for (char c : text) {
        const int digit = hexDigit(c);
        if (digit < 0)
            return black;
        number = number << 4 | static_cast<std::uint32_t>(digit);
    }
    const auto byte = [&](int shift) { return static_cast<std::uint8_t>(number >> shift & 0xFF); };
    switch (text.size()) {
    case 3:
        return {static_cast<std::uint8_t>((number >> 8) * 17), static_cast<std::uint8_t>((number >> 4 & 15) * 17),
                static_cast<std::uint8_t>((number & 15) * 17), 255};
    case 6:
        return {byte(16), byte(8), byte(0), 255};
    default:
        return {byte(16), byte(8), byte(0), byte(24)};
    }
}

} // namespace larkspur::domain
