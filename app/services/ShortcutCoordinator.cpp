#include "app/services/ShortcutCoordinator.h"

#include "app/helpers/WindowHelper.h"
#include "app/services/AppLog.h"
#include "app/services/Preferences.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QTimer>

namespace larkspur {
namespace {

using Type = ShortcutAction::Type;
using Nav = ShortcutNavigation;

constexpr std::array<AppShortcutInfo, 12> kShortcuts = {{
    {AppShortcut::Refresh, "refresh", "刷新行情", 15, {Type::Refresh}, false},
    {AppShortcut::AddHolding, "addHolding", "添加持仓", 45, {Type::AddHolding}, false},
    {AppShortcut::RecordBuy, "recordBuy", "记录加仓/买入", 24, {Type::RecordBuy}, false},
    {AppShortcut::RecordSell, "recordSell", "记录减仓/卖出", 27, {Type::RecordSell}, false},
    {AppShortcut::OpenSettings, "openSettings", "打开设置", 43, {Type::OpenSettings}, false},
    {AppShortcut::NavigateDashboard, "navigateDashboard", "资产", 18, {Type::Navigate, Nav::Dashboard}, true},
    {AppShortcut::NavigateRanking, "navigateRanking", "基金排行", 19, {Type::Navigate, Nav::Ranking}, true},
    {AppShortcut::NavigateMarketCenter,
     "navigateMarketCenter",
     "行情中心",
     20,
     {Type::Navigate, Nav::MarketCenter},
     true},
    {AppShortcut::NavigateAlerts, "navigateAlerts", "提醒", 21, {Type::Navigate, Nav::Alerts}, true},
    {AppShortcut::NavigateConfirmationCenter,
     "navigateConfirmationCenter",
     "确认中心",
     35,
     {Type::Navigate, Nav::ConfirmationCenter},
     true},
    {AppShortcut::NavigateSettings, "navigateSettings", "设置", 23, {Type::Navigate, Nav::Settings}, true},
    {AppShortcut::GoBack, "goBack", "返回上一页", 33, {Type::GoBack}, true},
}};

const char* navigationName(Nav n)
{
    switch (n) {
    case Nav::Dashboard:
        return "dashboard";
    case Nav::Ranking:
        return "ranking";
    case Nav::MarketCenter:
        return "marketCenter";
    case Nav::Alerts:
        return "alerts";
    case Nav::ConfirmationCenter:
        return "confirmationCenter";
    case Nav::Settings:
        return "settings";
    }
    return "dashboard";
}

std::optional<Nav> navigationFromName(const QString& name)
{
    for (Nav n : {Nav::Dashboard, Nav::Ranking, Nav::MarketCenter, Nav::Alerts, Nav::ConfirmationCenter, Nav::Settings})
        if (name == QLatin1String(navigationName(n)))
            return n;
    return std::nullopt;
}

constexpr std::uint32_t kCmd = HotkeyCombo::kCommand;
constexpr std::uint32_t kShift = HotkeyCombo::kShift;
constexpr std::uint32_t kOpt = HotkeyCombo::kOption;
constexpr std::uint32_t kCtl = HotkeyCombo::kControl;

} // namespace

QString ShortcutAction::name() const
{
    switch (type) {
    case Type::Navigate:
        return QStringLiteral("navigate:") + QLatin1String(navigationName(target));
    case Type::OpenSettings:
        return QStringLiteral("openSettings");
    case Type::AddHolding:
        return QStringLiteral("addHolding");
    case Type::RecordBuy:
        return QStringLiteral("recordBuy");
    case Type::RecordSell:
        return QStringLiteral("recordSell");
    case Type::Refresh:
        return QStringLiteral("refresh");
    case Type::GoBack:
        return QStringLiteral("goBack");
    }
    return {};
}

const std::array<AppShortcutInfo, 12>& appShortcuts()
{
    return kShortcuts;
}

const AppShortcutInfo& info(AppShortcut shortcut)
{
    return kShortcuts[static_cast<std::size_t>(shortcut)];
}

std::optional<AppShortcut> appShortcutFromRawValue(const QString& rawValue)
{
    for (const auto& s : kShortcuts)
        if (rawValue == QLatin1String(s.rawValue))
            return s.shortcut;
    return std::nullopt;
}

QString ShortcutKey::label() const
{
    switch (kind) {
    case Kind::Global:
        return QStringLiteral("全局唤起主窗口");
    case Kind::MenuBarGlobal:
        return QStringLiteral("全局打开菜单栏");
    case Kind::InApp:
        break;
    }
    return QString::fromUtf8(info(shortcut).label);
}

QString ShortcutKey::defaultsKey() const
{
    switch (kind) {
    case Kind::Global:
        return QStringLiteral("globalHotkey");
    case Kind::MenuBarGlobal:
        return QStringLiteral("menuBarGlobalHotkey");
    case Kind::InApp:
        break;
    }
    return QStringLiteral("shortcut-") + QLatin1String(info(shortcut).rawValue);
}

HotkeyCombo ShortcutKey::defaultCombo() const
{
    switch (kind) {
    case Kind::Global:
        return {49, kOpt};
    case Kind::MenuBarGlobal:
        return {46, kOpt};
    case Kind::InApp:
        break;
    }
    return {info(shortcut).defaultKeyCode, kCmd};
}

const std::vector<HotkeyCombo>& systemReservedCombos()
{
    static const std::vector<HotkeyCombo> combos = [] {
        std::vector<HotkeyCombo> c = {
            {49, kCmd},
            {49, kCtl},
            {49, kCtl | kCmd},
            {48, kCmd},
            {53, kOpt | kCmd},
            {18, kShift | kCmd},
            {19, kShift | kCmd},
            {20, kShift | kCmd},
            {0, kCmd},
            {1, kCmd},
            {3, kCmd},
            {4, kCmd},
            {6, kCmd},
            {6, kShift | kCmd},
            {7, kCmd},
            {8, kCmd},
            {9, kCmd},
            {12, kCmd},
            {13, kCmd},
            {46, kCmd},
            // The desktop's own: window switching and closing, the X server's kill and VT switches.
            {48, kOpt},
            {118, kOpt},
            {51, kCmd | kOpt},
        };
        for (std::uint32_t f : {122u, 120u, 99u, 118u, 96u, 97u, 98u, 100u, 101u, 109u, 103u, 111u})
            c.push_back({f, kCmd | kOpt});
        return c;
    }();
    return combos;
}

std::optional<HotkeyCombo> comboFromKeyPress(int qtKey, Qt::KeyboardModifiers modifiers)
{
    std::uint32_t bits = 0;
    if (modifiers & Qt::ControlModifier)
        bits |= kCmd;
    if (modifiers & Qt::ShiftModifier)
        bits |= kShift;
    if (modifiers & Qt::AltModifier)
        bits |= kOpt;
    if (modifiers & Qt::MetaModifier)
        bits |= kCtl;
    if (bits == 0)
        return std::nullopt;
    const KeyInfo* key = keyInfoByQtKey(qtKey == Qt::Key_Enter ? Qt::Key_Return : qtKey);
    if (!key)
        return std::nullopt;
    return HotkeyCombo{key->keyCode, bits};
}

std::optional<QString> menuKeyText(const HotkeyCombo& combo)
{
    const KeyInfo* key = keyInfoByCode(combo.keyCode);
    // Function keys have no menu form; every other key of the table has.
    if (!key || (key->name[0] == 'F' && key->name[1] != '\0'))
        return std::nullopt;
    int modifiers = 0;
    if (combo.modifiers & kCmd)
        modifiers |= Qt::ControlModifier;
    if (combo.modifiers & kOpt)
        modifiers |= Qt::AltModifier;
    if (combo.modifiers & kCtl)
        modifiers |= Qt::MetaModifier;
    if (combo.modifiers & kShift)
        modifiers |= Qt::ShiftModifier;
    return QKeySequence(modifiers | key->qtKey).toString(QKeySequence::PortableText);
}

ShortcutCoordinator::ShortcutCoordinator(Preferences& preferences, std::unique_ptr<GlobalHotkeyManager> mainHotkey,
                                         std::unique_ptr<GlobalHotkeyManager> menuBarHotkey, QObject* parent)
    : QObject(parent), preferences_(preferences), mainHotkey_(std::move(mainHotkey)),
      menuBarHotkey_(std::move(menuBarHotkey))
{
    // Defaults that answer while the user has stored nothing; a cleared key stores the empty text.
    QVariantMap defaults;
    defaults.insert(ShortcutKey::global().defaultsKey(), QStringLiteral("2048:49"));
    defaults.insert(ShortcutKey::menuBarGlobal().defaultsKey(), QStringLiteral("2048:46"));
    for (const auto& s : kShortcuts)
        defaults.insert(ShortcutKey::inApp(s.shortcut).defaultsKey(),
                        QStringLiteral("256:") + QString::number(s.defaultKeyCode));
    preferences_.registerDefaults(defaults);
}

ShortcutCoordinator::~ShortcutCoordinator()
{
    if (monitorInstalled_ && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

void ShortcutCoordinator::start()
{
    for (const ShortcutKey key : {ShortcutKey::global(), ShortcutKey::menuBarGlobal()})
        if (auto combo = storedCombo(key))
            applyGlobalHotkey(combo, key);

    if (!monitorInstalled_ && QCoreApplication::instance()) {
        QCoreApplication::instance()->installEventFilter(this);
        monitorInstalled_ = true;
    }
    connect(&preferences_, &Preferences::changed, this, &ShortcutCoordinator::onPreferenceChanged,
            Qt::UniqueConnection);
}

void ShortcutCoordinator::consumePendingAction()
{
    if (!pending_)
        return;
    pending_.reset();
    emit pendingActionChanged();
}

void ShortcutCoordinator::setRecordingShortcut(bool recording)
{
    if (recording_ == recording)
        return;
    recording_ = recording;
    emit isRecordingShortcutChanged();
}

std::optional<HotkeyCombo> ShortcutCoordinator::storedCombo(const ShortcutKey& key) const
{
    const auto text = preferences_.stringValue(key.defaultsKey());
    if (!text || text->isEmpty())
        return std::nullopt;
    return HotkeyCombo::parse(text->toStdString());
}

std::optional<QString> ShortcutCoordinator::applyShortcut(const ShortcutKey& key, const HotkeyCombo& combo)
{
    for (const auto& reserved : systemReservedCombos())
        if (reserved == combo)
            return QStringLiteral("该快捷键为系统保留，请换一个");

    if (key.isGlobal()) {
        for (const auto& s : kShortcuts)
            if (storedCombo(ShortcutKey::inApp(s.shortcut)) == combo)
                return QStringLiteral("与应用内快捷键「%1」冲突，请换一个").arg(QString::fromUtf8(s.label));
        const ShortcutKey other =
            key.kind == ShortcutKey::Kind::Global ? ShortcutKey::menuBarGlobal() : ShortcutKey::global();
        if (storedCombo(other) == combo)
            return QStringLiteral("与「%1」快捷键冲突，请换一个").arg(other.label());
        if (applyGlobalHotkey(combo, key))
            return std::nullopt;
        return key.kind == ShortcutKey::Kind::Global ? hotkeyError_ : menuBarHotkeyError_;
    }

    for (const auto& s : kShortcuts) {
        if (s.shortcut == key.shortcut)
            continue;
        if (storedCombo(ShortcutKey::inApp(s.shortcut)) == combo)
            return QStringLiteral("与其他快捷键「%1」冲突，请换一个").arg(QString::fromUtf8(s.label));
    }
    if (storedCombo(ShortcutKey::global()) == combo)
        return QStringLiteral("与全局唤起主窗口快捷键冲突，请换一个");
    if (storedCombo(ShortcutKey::menuBarGlobal()) == combo)
        return QStringLiteral("与全局打开菜单栏快捷键冲突，请换一个");
    preferences_.setString(key.defaultsKey(), QString::fromStdString(combo.serialized()));
    return std::nullopt;
}

void ShortcutCoordinator::clearShortcut(const ShortcutKey& key)
{
    preferences_.setString(key.defaultsKey(), QString());
    if (key.isGlobal())
        applyGlobalHotkey(std::nullopt, key);
}

GlobalHotkeyManager& ShortcutCoordinator::managerFor(const ShortcutKey& key)
{
    return key.kind == ShortcutKey::Kind::MenuBarGlobal ? *menuBarHotkey_ : *mainHotkey_;
}

const GlobalHotkeyManager& ShortcutCoordinator::manager(const ShortcutKey& key) const
{
    return key.kind == ShortcutKey::Kind::MenuBarGlobal ? *menuBarHotkey_ : *mainHotkey_;
}

void ShortcutCoordinator::setFailure(const ShortcutKey& key, const QString& text)
{
    QString& slot = key.kind == ShortcutKey::Kind::Global ? hotkeyError_ : menuBarHotkeyError_;
    if (slot == text)
        return;
    slot = text;
    if (key.kind == ShortcutKey::Kind::Global)
        emit hotkeyErrorChanged();
    else
        emit menuBarHotkeyErrorChanged();
}

std::function<void()> ShortcutCoordinator::pressHandler(const ShortcutKey& key)
{
    const bool menuBar = key.kind == ShortcutKey::Kind::MenuBarGlobal;
    QPointer<ShortcutCoordinator> self(this);
    return [self, menuBar] {
        if (!self)
            return;
        if (menuBar) {
            if (self->toggleMenuBar)
                self->toggleMenuBar();
        } else {
            self->toggleMainWindow();
        }
    };
}

bool ShortcutCoordinator::applyGlobalHotkey(const std::optional<HotkeyCombo>& combo, const ShortcutKey& key)
{
    if (!key.isGlobal())
        return false;
    GlobalHotkeyManager& manager = managerFor(key);
    const auto previous = manager.currentCombo();
    manager.unregister();
    if (!combo) {
        preferences_.setString(key.defaultsKey(), QString());
        setFailure(key, QString());
        return true;
    }
    try {
        manager.registerCombo(*combo, pressHandler(key));
        preferences_.setString(key.defaultsKey(), QString::fromStdString(combo->serialized()));
        setFailure(key, QString());
        return true;
    } catch (const GlobalHotkeyError& error) {
        if (previous) {
            try {
                manager.registerCombo(*previous, pressHandler(key));
            } catch (const GlobalHotkeyError& restoreError) {
                LKX_LOG_WARN(QStringLiteral("⚠️ ShortcutCoordinator: 恢复「%1」快捷键失败: %2")
                                 .arg(key.label(), restoreError.description()));
            }
        }
        setFailure(key, error.description());
        return false;
    }
}

void ShortcutCoordinator::reapplyStoredHotkeysIfChanged()
{
    for (const ShortcutKey key : {ShortcutKey::global(), ShortcutKey::menuBarGlobal()}) {
        const QString stored = preferences_.stringValue(key.defaultsKey()).value_or(QString());
        const auto current = managerFor(key).currentCombo();
        const QString registered = current ? QString::fromStdString(current->serialized()) : QString();
        if (stored == registered)
            continue;
        // A restored combination must pass the recorder's rules before it is grabbed.
        auto parsed = HotkeyCombo::parse(stored.toStdString());
        if (parsed && !parsed->hasModifier())
            parsed.reset();
        if (parsed && std::find(systemReservedCombos().begin(), systemReservedCombos().end(), *parsed) !=
                          systemReservedCombos().end())
            parsed.reset();
        applyGlobalHotkey(parsed, key);
    }
}

void ShortcutCoordinator::onPreferenceChanged(const QString& key)
{
    if (key.startsWith(QLatin1String("shortcut-")) || key == QLatin1String("globalHotkey") ||
        key == QLatin1String("menuBarGlobalHotkey")) {
        ++revision_;
        emit revisionChanged();
    }
    // Its own turn of the event loop: the change may come from inside applyGlobalHotkey.
    QPointer<ShortcutCoordinator> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->reapplyStoredHotkeysIfChanged();
    });
}

void ShortcutCoordinator::ensureMainWindowVisible(const std::function<void()>& then)
{
    if (WindowHelper::findMainWindow()) {
        WindowHelper::activateMainWindow();
        if (then)
            then();
        return;
    }
    if (reopenWindow)
        reopenWindow(QStringLiteral("main"));
    if (then)
        QTimer::singleShot(300, this, then);
}

void ShortcutCoordinator::perform(const ShortcutAction& action)
{
    pending_ = action;
    emit pendingActionChanged();
    ensureMainWindowVisible();
}

void ShortcutCoordinator::navigate(const QString& target)
{
    if (auto n = navigationFromName(target))
        perform({Type::Navigate, *n});
}

void ShortcutCoordinator::openSettings()
{
    perform({Type::OpenSettings});
}

void ShortcutCoordinator::addHolding()
{
    perform({Type::AddHolding});
}

void ShortcutCoordinator::recordBuy()
{
    perform({Type::RecordBuy});
}

void ShortcutCoordinator::recordSell()
{
    perform({Type::RecordSell});
}

void ShortcutCoordinator::refresh()
{
    perform({Type::Refresh});
}

void ShortcutCoordinator::goBack()
{
    perform({Type::GoBack});
}

void ShortcutCoordinator::toggleMainWindow()
{
    if (WindowHelper::findMainWindow()) {
        WindowHelper::toggleMainWindow();
        return;
    }
    if (reopenWindow)
        reopenWindow(QStringLiteral("main"));
}

QString ShortcutCoordinator::menuShortcut(const QString& rawValue, int) const
{
    const auto shortcut = appShortcutFromRawValue(rawValue);
    if (!shortcut)
        return {};
    const auto combo = storedCombo(ShortcutKey::inApp(*shortcut));
    if (!combo)
        return {};
    return menuKeyText(*combo).value_or(QString());
}

QString ShortcutCoordinator::label(const QString& rawValue) const
{
    const auto shortcut = appShortcutFromRawValue(rawValue);
    return shortcut ? QString::fromUtf8(info(*shortcut).label) : QString();
}

bool ShortcutCoordinator::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || recording_)
        return QObject::eventFilter(watched, event);
    // Key events travel from the window to the focused item; act on the first delivery only.
    if (!watched->isWindowType())
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const auto combo = comboFromKeyPress(key->key(), key->modifiers());
    if (!combo)
        return QObject::eventFilter(watched, event);
    for (const auto& s : kShortcuts) {
        if (storedCombo(ShortcutKey::inApp(s.shortcut)) == combo) {
            perform(s.action);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace larkspur
