#pragma once

#include "app/services/UserNotificationCenter.h"

#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QString>

#include <map>

namespace larkspur {

// Notifications through the desktop's notification server (org.freedesktop.Notifications on the
// session bus). Every call is asynchronous, so the GUI thread never waits on the bus. A click on
// a notification's body arrives as its "default" action and is reported through `activated`.
class DbusUserNotificationCenter final : public UserNotificationCenter {
    Q_OBJECT
  public:
    static constexpr const char* kService = "org.freedesktop.Notifications";
    static constexpr const char* kPath = "/org/freedesktop/Notifications";
    static constexpr const char* kInterface = "org.freedesktop.Notifications";

    explicit DbusUserNotificationCenter(QObject* parent = nullptr);
    // Another bus or server name (tests).
    DbusUserNotificationCenter(const QDBusConnection& connection, const QString& service, QObject* parent = nullptr);

    void add(const UserNotification& notification, std::function<void(const QString& error)> done) override;
    // Granted when a notification server answers on the bus.
    void requestAuthorization(std::function<void(bool granted)> done) override;

  private slots:
    void onActionInvoked(uint id, const QString& actionKey);
    void onNotificationClosed(uint id, uint reason);

  private:
    // Calls `handler` on the GUI thread once the call has an answer, also when it had one at once.
    void whenFinished(const QDBusPendingCall& call, std::function<void(const QDBusPendingCall&)> handler);

    QDBusConnection connection_;
    QString service_;
    // What the server showed for us, by its id, until it is clicked or closed.
    std::map<uint, UserNotification> shown_;
};

} // namespace larkspur
