#include "app/helpers/HotkeyCombo.h"

#include "app/services/ShortcutCoordinator.h"

#include <gtest/gtest.h>

using larkspur::HotkeyCombo;

TEST(HotkeyCombo, ParsesTheStoredForm)
{
    struct Case {
        const char* text;
        std::optional<HotkeyCombo> combo;
    } cases[] = {
        {"256:15", HotkeyCombo{15, 256}},
        {"256::15", HotkeyCombo{15, 256}},
        {":256:15", HotkeyCombo{15, 256}},
        {"+2048:+49", HotkeyCombo{49, 2048}},
        {"0:49", HotkeyCombo{49, 0}},
        {"4294967295:1", HotkeyCombo{1, 4294967295u}},
        {"", std::nullopt},
        {"15", std::nullopt},
        {"a:15", std::nullopt},
        {"256:15:7", std::nullopt},
        {"4294967296:15", std::nullopt},
        {"-1:15", std::nullopt},
        {"256: 15", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HotkeyCombo::parse(c.text), c.combo) << c.text;
}

TEST(HotkeyCombo, WritesAndShowsItself)
{
    struct Case {
        HotkeyCombo combo;
        const char* serialized;
        const char* display;
        bool hasModifier;
    } cases[] = {
        {{15, 256}, "256:15", "Ctrl + R", true},
        {{49, 2048}, "2048:49", "Alt + Space", true},
        {{49, 0}, "0:49", "Space", false},
        {{50, 2048}, "2048:50", "Alt + 键50", true},
        {{122, 256 | 512 | 2048 | 4096}, "6912:122", "Ctrl + Alt + Shift + Meta + F1", true},
        {{123, 0x10000}, "65536:123", "←", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.combo.serialized(), c.serialized);
        EXPECT_EQ(c.combo.displayString(), c.display);
        EXPECT_EQ(c.combo.hasModifier(), c.hasModifier);
        EXPECT_EQ(HotkeyCombo::parse(c.combo.serialized()), c.combo);
    }
}

TEST(HotkeyCombo, KeyPressesBecomeCombinationsOnlyWithAModifier)
{
    using larkspur::comboFromKeyPress;
    EXPECT_EQ(comboFromKeyPress(Qt::Key_R, Qt::ControlModifier), (HotkeyCombo{15, 256}));
    EXPECT_EQ(comboFromKeyPress(Qt::Key_M, Qt::AltModifier), (HotkeyCombo{46, 2048}));
    EXPECT_EQ(comboFromKeyPress(Qt::Key_F1, Qt::MetaModifier | Qt::ShiftModifier), (HotkeyCombo{122, 4096 | 512}));
    EXPECT_EQ(comboFromKeyPress(Qt::Key_R, Qt::NoModifier), std::nullopt);
    EXPECT_EQ(comboFromKeyPress(Qt::Key_R, Qt::KeypadModifier), std::nullopt);
    EXPECT_EQ(comboFromKeyPress(Qt::Key_Print, Qt::ControlModifier), std::nullopt);
}

TEST(MenuCommands, StoredCombinationsBecomeMenuKeys)
{
    using larkspur::menuKeyText;
    EXPECT_EQ(menuKeyText({15, 256}), QString("Ctrl+R"));
    EXPECT_EQ(menuKeyText({18, 256}), QString("Ctrl+1"));
    EXPECT_EQ(menuKeyText({123, 4096 | 2048}), QString("Meta+Alt+Left"));
    EXPECT_EQ(menuKeyText({96, 256}), std::nullopt);
    EXPECT_EQ(menuKeyText({50, 256}), std::nullopt);
}
