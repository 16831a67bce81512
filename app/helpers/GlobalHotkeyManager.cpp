#include "app/helpers/GlobalHotkeyManager.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>

#include <X11/Xlib.h>
#include <xcb/xcb.h>

namespace larkspur {
namespace {

constexpr unsigned int kLockVariants[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
constexpr unsigned int kRelevantModifiers = ControlMask | ShiftMask | Mod1Mask | Mod4Mask;

// XGrabKey reports a combination that another client holds asynchronously, as BadAccess.
int gGrabError = 0;
int recordGrabError(Display*, XErrorEvent* event)
{
    gGrabError = event->error_code;
    return 0;
}

Display* x11Display()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

} // namespace

QString GlobalHotkeyError::description() const
{
    if (kind == Kind::HotkeyInUse)
        return QStringLiteral("快捷键已被其他应用占用");
    return QStringLiteral("全局热键注册失败（%1）").arg(status);
}

void GlobalHotkeyManager::registerCombo(const HotkeyCombo& combo, std::function<void()> handler)
{
    unregister();
    grab(combo);
    handler_ = std::move(handler);
    current_ = combo;
}

void GlobalHotkeyManager::unregister()
{
    if (current_)
        ungrab(*current_);
    current_.reset();
    handler_ = nullptr;
}

void GlobalHotkeyManager::pressed()
{
    // Never inside the platform callback: the handler runs as its own turn of the event loop, and a
    // press that arrives after unregister finds no handler.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, id = id_] {
            (void)id;
            if (handler_)
                handler_();
        },
        Qt::QueuedConnection);
}

unsigned int x11ModifierMask(std::uint32_t modifiers)
{
    unsigned int mask = 0;
    if (modifiers & HotkeyCombo::kCommand)
        mask |= ControlMask;
    if (modifiers & HotkeyCombo::kShift)
        mask |= ShiftMask;
    if (modifiers & HotkeyCombo::kOption)
        mask |= Mod1Mask;
    if (modifiers & HotkeyCombo::kControl)
        mask |= Mod4Mask;
    return mask;
}

X11GlobalHotkeyManager::X11GlobalHotkeyManager(std::uint32_t id) : GlobalHotkeyManager(id) {}

X11GlobalHotkeyManager::~X11GlobalHotkeyManager()
{
    unregister();
    if (filterInstalled_ && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void X11GlobalHotkeyManager::grab(const HotkeyCombo& combo)
{
    Display* display = x11Display();
    if (!display)
        throw GlobalHotkeyError{GlobalHotkeyError::Kind::RegistrationFailed, GlobalHotkeyError::kNoX11Display};
    const KeyInfo* key = keyInfoByCode(combo.keyCode);
    const KeyCode keycode = key ? XKeysymToKeycode(display, key->x11Keysym) : 0;
    if (keycode == 0)
        throw GlobalHotkeyError{GlobalHotkeyError::Kind::RegistrationFailed, GlobalHotkeyError::kUnknownKey};
    const unsigned int modifiers = x11ModifierMask(combo.modifiers);
    const Window root = DefaultRootWindow(display);

    XSync(display, False);
    gGrabError = 0;
    auto* previous = XSetErrorHandler(recordGrabError);
    for (unsigned int lock : kLockVariants)
        XGrabKey(display, keycode, modifiers | lock, root, True, GrabModeAsync, GrabModeAsync);
    XSync(display, False);
    XSetErrorHandler(previous);
    const int error = gGrabError;
    if (error != 0) {
        for (unsigned int lock : kLockVariants)
            XUngrabKey(display, keycode, modifiers | lock, root);
        XSync(display, False);
        if (error == BadAccess)
            throw GlobalHotkeyError{GlobalHotkeyError::Kind::HotkeyInUse, 0};
        throw GlobalHotkeyError{GlobalHotkeyError::Kind::RegistrationFailed, error};
    }
    grabbedKeycode_ = keycode;
    grabbedModifiers_ = modifiers;
    if (!filterInstalled_) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        filterInstalled_ = true;
    }
}

void X11GlobalHotkeyManager::ungrab(const HotkeyCombo&)
{
    Display* display = x11Display();
    if (!display || grabbedKeycode_ == 0)
        return;
    const Window root = DefaultRootWindow(display);
    for (unsigned int lock : kLockVariants)
        XUngrabKey(display, grabbedKeycode_, grabbedModifiers_ | lock, root);
    XFlush(display);
    grabbedKeycode_ = 0;
    grabbedModifiers_ = 0;
}

bool X11GlobalHotkeyManager::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (grabbedKeycode_ == 0 || eventType != "xcb_generic_event_t")
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    if ((event->response_type & ~0x80) != XCB_KEY_PRESS)
        return false;
    auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
    if (press->detail != grabbedKeycode_ || (press->state & kRelevantModifiers) != grabbedModifiers_)
        return false;
    pressed();
    return true;
}

} // namespace larkspur
