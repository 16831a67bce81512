#pragma once

#include "app/helpers/HotkeyCombo.h"

#include <QAbstractNativeEventFilter>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace larkspur {

// Why a hot key could not be registered; `description` is the text shown to the user.
struct GlobalHotkeyError {
    enum class Kind { RegistrationFailed, HotkeyInUse };
    Kind kind = Kind::RegistrationFailed;
    int status = 0;

    static constexpr int kNoX11Display = -1;
    static constexpr int kUnknownKey = -2;

    QString description() const;
};

// One system-wide hot key. Registering replaces any earlier registration; a failure leaves the
// manager unregistered. The handler runs on the GUI thread, as its own queued call.
class GlobalHotkeyManager {
  public:
    explicit GlobalHotkeyManager(std::uint32_t id) : id_(id) {}
    virtual ~GlobalHotkeyManager() = default;
    GlobalHotkeyManager(const GlobalHotkeyManager&) = delete;
    GlobalHotkeyManager& operator=(const GlobalHotkeyManager&) = delete;

    // Throws GlobalHotkeyError.
    void registerCombo(const HotkeyCombo& combo, std::function<void()> handler);
    void unregister();
    const std::optional<HotkeyCombo>& currentCombo() const { return current_; }
    std::uint32_t id() const { return id_; }

  protected:
    // Throws GlobalHotkeyError; on failure nothing stays grabbed.
    virtual void grab(const HotkeyCombo& combo) = 0;
    virtual void ungrab(const HotkeyCombo& combo) = 0;
    // Called by the platform side when the registered combination was pressed.
    void pressed();

  private:
    std::uint32_t id_;
    std::optional<HotkeyCombo> current_;
    std::function<void()> handler_;
};

// XGrabKey on the root window, once per lock-key state (plain, Caps Lock, Num Lock, both), and
// key presses picked out of the toolkit's own X event stream. Without an X11 display (Wayland,
// offscreen) registration fails.
class X11GlobalHotkeyManager final : public GlobalHotkeyManager, private QAbstractNativeEventFilter {
  public:
    explicit X11GlobalHotkeyManager(std::uint32_t id);
    ~X11GlobalHotkeyManager() override;

  protected:
    void grab(const HotkeyCombo& combo) override;
    void ungrab(const HotkeyCombo& combo) override;

  private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    unsigned int grabbedKeycode_ = 0;
    unsigned int grabbedModifiers_ = 0;
    bool filterInstalled_ = false;
};

// The X modifier mask of a combination's modifier bits.
unsigned int x11ModifierMask(std::uint32_t modifiers);

} // namespace larkspur
