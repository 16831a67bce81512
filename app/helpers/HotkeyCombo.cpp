#include "app/helpers/HotkeyCombo.h"

#include "core/common/DoubleText.h"

#include <QtCore/qnamespace.h>

#include <X11/keysym.h>
#include <array>
#include <vector>

namespace larkspur {
namespace {

constexpr std::array kKeys = {
    KeyInfo{0, "A", Qt::Key_A, XK_a},
    KeyInfo{1, "S", Qt::Key_S, XK_s},
    KeyInfo{2, "D", Qt::Key_D, XK_d},
    KeyInfo{3, "F", Qt::Key_F, XK_f},
    KeyInfo{4, "H", Qt::Key_H, XK_h},
    KeyInfo{5, "G", Qt::Key_G, XK_g},
    KeyInfo{6, "Z", Qt::Key_Z, XK_z},
    KeyInfo{7, "X", Qt::Key_X, XK_x},
    KeyInfo{8, "C", Qt::Key_C, XK_c},
    KeyInfo{9, "V", Qt::Key_V, XK_v},
    KeyInfo{11, "B", Qt::Key_B, XK_b},
    KeyInfo{12, "Q", Qt::Key_Q, XK_q},
    KeyInfo{13, "W", Qt::Key_W, XK_w},
    KeyInfo{14, "E", Qt::Key_E, XK_e},
    KeyInfo{15, "R", Qt::Key_R, XK_r},
    KeyInfo{16, "Y", Qt::Key_Y, XK_y},
    KeyInfo{17, "T", Qt::Key_T, XK_t},
    KeyInfo{18, "1", Qt::Key_1, XK_1},
    KeyInfo{19, "2", Qt::Key_2, XK_2},
    KeyInfo{20, "3", Qt::Key_3, XK_3},
    KeyInfo{21, "4", Qt::Key_4, XK_4},
    KeyInfo{22, "6", Qt::Key_6, XK_6},
    KeyInfo{23, "5", Qt::Key_5, XK_5},
    KeyInfo{24, "=", Qt::Key_Equal, XK_equal},
    KeyInfo{25, "9", Qt::Key_9, XK_9},
    KeyInfo{26, "7", Qt::Key_7, XK_7},
    KeyInfo{27, "-", Qt::Key_Minus, XK_minus},
    KeyInfo{28, "8", Qt::Key_8, XK_8},
    KeyInfo{29, "0", Qt::Key_0, XK_0},
    KeyInfo{30, "]", Qt::Key_BracketRight, XK_bracketright},
    KeyInfo{31, "O", Qt::Key_O, XK_o},
    KeyInfo{32, "U", Qt::Key_U, XK_u},
    KeyInfo{33, "[", Qt::Key_BracketLeft, XK_bracketleft},
    KeyInfo{34, "I", Qt::Key_I, XK_i},
    KeyInfo{35, "P", Qt::Key_P, XK_p},
    KeyInfo{37, "L", Qt::Key_L, XK_l},
    KeyInfo{38, "J", Qt::Key_J, XK_j},
    KeyInfo{39, "'", Qt::Key_Apostrophe, XK_apostrophe},
    KeyInfo{40, "K", Qt::Key_K, XK_k},
    KeyInfo{41, ";", Qt::Key_Semicolon, XK_semicolon},
    KeyInfo{42, "\\", Qt::Key_Backslash, XK_backslash},
    KeyInfo{43, ",", Qt::Key_Comma, XK_comma},
    KeyInfo{44, "/", Qt::Key_Slash, XK_slash},
    KeyInfo{45, "N", Qt::Key_N, XK_n},
    KeyInfo{46, "M", Qt::Key_M, XK_m},
    KeyInfo{47, ".", Qt::Key_Period, XK_period},
    KeyInfo{49, "Space", Qt::Key_Space, XK_space},
    KeyInfo{53, "Esc", Qt::Key_Escape, XK_Escape},
    KeyInfo{36, "Return", Qt::Key_Return, XK_Return},
    KeyInfo{48, "Tab", Qt::Key_Tab, XK_Tab},
    KeyInfo{51, "Backspace", Qt::Key_Backspace, XK_BackSpace},
    KeyInfo{122, "F1", Qt::Key_F1, XK_F1},
    KeyInfo{120, "F2", Qt::Key_F2, XK_F2},
    KeyInfo{99, "F3", Qt::Key_F3, XK_F3},
    KeyInfo{118, "F4", Qt::Key_F4, XK_F4},
    KeyInfo{96, "F5", Qt::Key_F5, XK_F5},
    KeyInfo{97, "F6", Qt::Key_F6, XK_F6},
    KeyInfo{98, "F7", Qt::Key_F7, XK_F7},
    KeyInfo{100, "F8", Qt::Key_F8, XK_F8},
    KeyInfo{101, "F9", Qt::Key_F9, XK_F9},
    KeyInfo{109, "F10", Qt::Key_F10, XK_F10},
    KeyInfo{103, "F11", Qt::Key_F11, XK_F11},
    KeyInfo{111, "F12", Qt::Key_F12, XK_F12},
    KeyInfo{123, "←", Qt::Key_Left, XK_Left},
    KeyInfo{124, "→", Qt::Key_Right, XK_Right},
    KeyInfo{125, "↓", Qt::Key_Down, XK_Down},
    KeyInfo{126, "↑", Qt::Key_Up, XK_Up},
};

std::optional<std::uint32_t> parseUnsigned32(std::string_view piece)
{
    if (!piece.empty() && piece.front() == '+')
        piece.remove_prefix(1);
    if (piece.empty() || piece.front() == '-')
        return std::nullopt;
    const auto value = lkx::common::parseInt(piece);
    if (!value || *value < 0 || *value > 0xFFFFFFFFLL)
        return std::nullopt;
    return static_cast<std::uint32_t>(*value);
}

} // namespace

std::optional<HotkeyCombo> HotkeyCombo::parse(std::string_view text)
{
    std::vector<std::string_view> pieces;
    std::size_t at = 0;
    while (at <= text.size()) {
        const auto colon = text.find(':', at);
        const auto piece = text.substr(at, colon == std::string_view::npos ? std::string_view::npos : colon - at);
        if (!piece.empty())
            pieces.push_back(piece);
        if (colon == std::string_view::npos)
            break;
        at = colon + 1;
    }
    if (pieces.size() != 2)
        return std::nullopt;
    const auto modifiers = parseUnsigned32(pieces[0]);
    const auto keyCode = parseUnsigned32(pieces[1]);
    if (!modifiers || !keyCode)
        return std::nullopt;
    return HotkeyCombo{*keyCode, *modifiers};
}

std::string HotkeyCombo::serialized() const
{
    return lkx::common::formatInt(modifiers) + ":" + lkx::common::formatInt(keyCode);
}

std::string HotkeyCombo::displayString() const
{
    std::string out;
    auto add = [&](std::uint32_t bit, const char* label) {
        if (modifiers & bit)
            out += std::string(label) + " + ";
    };
    add(kCommand, "Ctrl");
    add(kOption, "Alt");
    add(kShift, "Shift");
    add(kControl, "Meta");
    return out + keyName(keyCode);
}

std::string HotkeyCombo::keyName(std::uint32_t keyCode)
{
    if (const KeyInfo* info = keyInfoByCode(keyCode))
        return info->name;
    return "键" + lkx::common::formatInt(keyCode);
}

const KeyInfo* keyInfoByCode(std::uint32_t keyCode)
{
    for (const auto& k : kKeys)
        if (k.keyCode == keyCode)
            return &k;
    return nullptr;
}

const KeyInfo* keyInfoByQtKey(int qtKey)
{
    for (const auto& k : kKeys)
        if (k.qtKey == qtKey)
            return &k;
    return nullptr;
}

} // namespace larkspur
