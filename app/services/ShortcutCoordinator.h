#pragma once

#include "app/helpers/GlobalHotkeyManager.h"
#include "app/helpers/HotkeyCombo.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace larkspur {

class Preferences;

enum class ShortcutNavigation { Dashboard, Ranking, MarketCenter, Alerts, ConfirmationCenter, Settings };

// What the main window is asked to do.
struct ShortcutAction {
    enum class Type { Navigate, OpenSettings, AddHolding, RecordBuy, RecordSell, Refresh, GoBack };
    Type type = Type::Refresh;
    ShortcutNavigation target = ShortcutNavigation::Dashboard;

    // "refresh", "navigate:settings", ... as the views read it.
    QString name() const;
    friend bool operator==(const ShortcutAction& a, const ShortcutAction& b)
    {
        return a.type == b.type && (a.type != Type::Navigate || a.target == b.target);
    }
};

// The twelve in-app shortcuts, in the order every loop visits them.
enum class AppShortcut {
    Refresh,
    AddHolding,
    RecordBuy,
    RecordSell,
    OpenSettings,
    NavigateDashboard,
    NavigateRanking,
    NavigateMarketCenter,
    NavigateAlerts,
    NavigateConfirmationCenter,
    NavigateSettings,
    GoBack,
};

struct AppShortcutInfo {
    AppShortcut shortcut;
    const char* rawValue;
    const char* label;
    std::uint32_t defaultKeyCode;
    ShortcutAction action;
    bool isNavigation;
};

const std::array<AppShortcutInfo, 12>& appShortcuts();
const AppShortcutInfo& info(AppShortcut shortcut);
std::optional<AppShortcut> appShortcutFromRawValue(const QString& rawValue);

// One configurable key: an in-app shortcut or one of the two global hot keys.
struct ShortcutKey {
    enum class Kind { InApp, Global, MenuBarGlobal };
    Kind kind = Kind::InApp;
    AppShortcut shortcut = AppShortcut::Refresh;

    static ShortcutKey inApp(AppShortcut s) { return {Kind::InApp, s}; }
    static ShortcutKey global() { return {Kind::Global, AppShortcut::Refresh}; }
    static ShortcutKey menuBarGlobal() { return {Kind::MenuBarGlobal, AppShortcut::Refresh}; }

    bool isGlobal() const { return kind != Kind::InApp; }
    QString label() const;
    QString defaultsKey() const;
    HotkeyCombo defaultCombo() const;
};

// Combinations the desktop or the X server keeps for itself.
const std::vector<HotkeyCombo>& systemReservedCombos();

// Owner of every keyboard shortcut: the in-app shortcuts (read from the preferences at each key
// press), the two global hot keys, and the one pending action the main window performs. Lives on
// the GUI thread.
class ShortcutCoordinator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application")
    Q_PROPERTY(QString pendingAction READ pendingActionName NOTIFY pendingActionChanged)
    Q_PROPERTY(QString hotkeyError READ hotkeyError NOTIFY hotkeyErrorChanged)
    Q_PROPERTY(QString menuBarHotkeyError READ menuBarHotkeyError NOTIFY menuBarHotkeyErrorChanged)
    Q_PROPERTY(
        bool isRecordingShortcut READ isRecordingShortcut WRITE setRecordingShortcut NOTIFY isRecordingShortcutChanged)
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)

  public:
    ShortcutCoordinator(Preferences& preferences, std::unique_ptr<GlobalHotkeyManager> mainWindowHotkey,
                        std::unique_ptr<GlobalHotkeyManager> menuBarHotkey, QObject* parent = nullptr);
    ~ShortcutCoordinator() override;

    // Registers the stored hot keys, installs the in-app key monitor and starts following preference
    // changes. (The defaults are registered on construction.)
    void start();

    std::optional<ShortcutAction> pendingAction() const { return pending_; }
    QString pendingActionName() const { return pending_ ? pending_->name() : QString(); }
    Q_INVOKABLE void consumePendingAction();

    QString hotkeyError() const { return hotkeyError_; }
    QString menuBarHotkeyError() const { return menuBarHotkeyError_; }
    bool isRecordingShortcut() const { return recording_; }
    void setRecordingShortcut(bool recording);
    int revision() const { return revision_; }

    std::optional<HotkeyCombo> storedCombo(const ShortcutKey& key) const;
    // Nothing on success, else the message to show.
    std::optional<QString> applyShortcut(const ShortcutKey& key, const HotkeyCombo& combo);
    void clearShortcut(const ShortcutKey& key);
    bool applyGlobalHotkey(const std::optional<HotkeyCombo>& combo, const ShortcutKey& key);
    const GlobalHotkeyManager& manager(const ShortcutKey& key) const;

    void ensureMainWindowVisible(const std::function<void()>& then = {});
    void perform(const ShortcutAction& action);

    Q_INVOKABLE void navigate(const QString& target);
    Q_INVOKABLE void openSettings();
    Q_INVOKABLE void addHolding();
    Q_INVOKABLE void recordBuy();
    Q_INVOKABLE void recordSell();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void goBack();
    Q_INVOKABLE void toggleMainWindow();
    // The portable key text ("Ctrl+R") of a shortcut's stored combination for a menu item, empty
    // when it has none or its key has no menu form. `revision` only makes bindings re-read it.
    Q_INVOKABLE QString menuShortcut(const QString& rawValue, int revision) const;
    Q_INVOKABLE QString label(const QString& rawValue) const;

    // Set by the application: open the window scene with this id, and open or close the panel.
    std::function<void(const QString&)> reopenWindow;
    std::function<void()> toggleMenuBar;

  signals:
    void pendingActionChanged();
    void hotkeyErrorChanged();
    void menuBarHotkeyErrorChanged();
    void isRecordingShortcutChanged();
    void revisionChanged();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    GlobalHotkeyManager& managerFor(const ShortcutKey& key);
    void setFailure(const ShortcutKey& key, const QString& text);
    std::function<void()> pressHandler(const ShortcutKey& key);
    void reapplyStoredHotkeysIfChanged();
    void onPreferenceChanged(const QString& key);

    Preferences& preferences_;
    std::unique_ptr<GlobalHotkeyManager> mainHotkey_;
    std::unique_ptr<GlobalHotkeyManager> menuBarHotkey_;
    std::optional<ShortcutAction> pending_;
    QString hotkeyError_;
    QString menuBarHotkeyError_;
    bool recording_ = false;
    bool monitorInstalled_ = false;
    int revision_ = 0;
};

// The key combination of a key press, or nothing when none of Ctrl, Alt, Shift and Meta is held
// or the key has no code.
std::optional<HotkeyCombo> comboFromKeyPress(int qtKey, Qt::KeyboardModifiers modifiers);

// A stored combination as a menu key ("Ctrl+Alt+Left"), or nothing for keys without a menu form.
std::optional<QString> menuKeyText(const HotkeyCombo& combo);

} // namespace larkspur
