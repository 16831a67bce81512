#include "app/services/DbusUserNotificationCenter.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

#include <utility>

namespace larkspur {

namespace {

constexpr int kCallTimeoutMs = 10'000;
// Servers that never report a close would otherwise grow the table for the life of the process.
constexpr std::size_t kMaxShown = 256;

QString errorText(const QDBusError& error)
{
    QString detail = error.message().isEmpty() ? error.name() : error.message();
    if (detail.isEmpty())
        detail = QStringLiteral("未连接到会话总线");
    return QStringLiteral("无法发送桌面通知：") + detail;
}

} // namespace

DbusUserNotificationCenter::DbusUserNotificationCenter(QObject* parent)
    : DbusUserNotificationCenter(QDBusConnection::sessionBus(), QString::fromLatin1(kService), parent)
{
}

DbusUserNotificationCenter::DbusUserNotificationCenter(const QDBusConnection& connection, const QString& service,
                                                       QObject* parent)
    : UserNotificationCenter(parent), connection_(connection), service_(service)
{
    const QString path = QString::fromLatin1(kPath);
    const QString interface = QString::fromLatin1(kInterface);
    connection_.connect(service_, path, interface, QStringLiteral("ActionInvoked"), this,
                        SLOT(onActionInvoked(uint, QString)));
    connection_.connect(service_, path, interface, QStringLiteral("NotificationClosed"), this,
                        SLOT(onNotificationClosed(uint, uint)));
}

void DbusUserNotificationCenter::add(const UserNotification& notification,
                                     std::function<void(const QString& error)> done)
{
    QVariantMap hints;
    if (notification.sound)
        hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    else
        hints.insert(QStringLiteral("suppress-sound"), true);
    QDBusMessage call = QDBusMessage::createMethodCall(service_, QString::fromLatin1(kPath),
                                                       QString::fromLatin1(kInterface), QStringLiteral("Notify"));
    call << QStringLiteral("Larkspur") << uint(0) << QString() << notification.title << notification.body
         << QStringList{QStringLiteral("default"), QStringLiteral("查看")} << hints << int(-1);

    whenFinished(connection_.asyncCall(call, kCallTimeoutMs),
                 [this, notification, done = std::move(done)](const QDBusPendingCall& finished) {
                     const QDBusPendingReply<uint> reply = finished;
                     if (reply.isError()) {
                         if (done)
                             done(errorText(reply.error()));
                         return;
                     }
                     if (shown_.size() >= kMaxShown)
                         shown_.erase(shown_.begin());
                     shown_.insert_or_assign(reply.value(), notification);
                     if (done)
                         done(QString());
                 });
}

void DbusUserNotificationCenter::requestAuthorization(std::function<void(bool granted)> done)
{
    const QDBusMessage call = QDBusMessage::createMethodCall(
        service_, QString::fromLatin1(kPath), QString::fromLatin1(kInterface), QStringLiteral("GetCapabilities"));
    whenFinished(connection_.asyncCall(call, kCallTimeoutMs),
                 [done = std::move(done)](const QDBusPendingCall& finished) {
                     const QDBusPendingReply<QStringList> reply = finished;
                     if (done)
                         done(!reply.isError());
                 });
}

void DbusUserNotificationCenter::whenFinished(const QDBusPendingCall& call,
                                              std::function<void(const QDBusPendingCall&)> handler)
{
    if (call.isFinished()) {
        // Without a bus Qt answers at once and a watcher would never signal.
        QMetaObject::invokeMethod(
            this, [call, handler = std::move(handler)] { handler(call); }, Qt::QueuedConnection);
        return;
    }
    auto* watcher = new QDBusPendingCallWatcher(call, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [handler = std::move(handler)](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                handler(*finished);
            });
}

void DbusUserNotificationCenter::onActionInvoked(uint id, const QString& actionKey)
{
    const auto it = shown_.find(id);
    if (it == shown_.end() || actionKey != QLatin1String("default"))
        return;
    const UserNotification notification = it->second;
    shown_.erase(it);
    emit activated(notification);
}

void DbusUserNotificationCenter::onNotificationClosed(uint id, uint /*reason*/)
{
    // Servers report the close after the click's action, so a closed one is simply forgotten.
    shown_.erase(id);
}

} // namespace larkspur
