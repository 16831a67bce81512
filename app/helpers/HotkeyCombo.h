#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace larkspur {

// One key combination: a key code and modifier bits in the form the stored preferences and
// backups carry ("modifiers:keyCode", e.g. "256:15"). The bits keep their historical names:
// Command is the Ctrl key here, Option is Alt and Control is Meta (Super).
struct HotkeyCombo {
    static constexpr std::uint32_t kCommand = 0x100;
    static constexpr std::uint32_t kShift = 0x200;
    static constexpr std::uint32_t kOption = 0x800;
    static constexpr std::uint32_t kControl = 0x1000;
    static constexpr std::uint32_t kModifierMask = kCommand | kShift | kOption | kControl;

    std::uint32_t keyCode = 0;
    std::uint32_t modifiers = 0;

    // Nothing unless the text holds exactly two unsigned 32-bit decimals around ":" (empty pieces
    // between colons are dropped, a leading "+" is tolerated).
    static std::optional<HotkeyCombo> parse(std::string_view text);

    std::string serialized() const;
    // "Ctrl + Alt + Shift + Meta + R" for the modifiers that are set, then the key's name.
    std::string displayString() const;
    bool hasModifier() const { return (modifiers & kModifierMask) != 0; }

    // The key's name, or "键" and the code when the table has none.
    static std::string keyName(std::uint32_t keyCode);

    friend bool operator==(const HotkeyCombo&, const HotkeyCombo&) = default;
};

// The keys a combination can name, with what the toolkit and the X server call them.
struct KeyInfo {
    std::uint32_t keyCode;
    const char* name;
    int qtKey;
    unsigned long x11Keysym;
};

const KeyInfo* keyInfoByCode(std::uint32_t keyCode);
const KeyInfo* keyInfoByQtKey(int qtKey);

} // namespace larkspur
