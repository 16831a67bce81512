#include "X11Support.h"
#include "app/services/DbusUserNotificationCenter.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

using larkspur::DbusUserNotificationCenter;
using larkspur::UserNotification;
using larkspur::UserNotificationCenter;
using larkspur::x11testing::waitUntil;

// Only on the private session bus of the Xvfb pass (dbus-run-session), never on a desktop's own.
#define LKX_REQUIRE_SESSION_BUS()                                                                                      \
    do {                                                                                                               \
        if (qgetenv("LKX_X11_TESTS") != "1" || !QDBusConnection::sessionBus().isConnected())                           \
            GTEST_SKIP() << "needs LKX_X11_TESTS=1 and a session bus (see .ci/run)";                                   \
    } while (0)

namespace {

// Stands in for the desktop's notification server and keeps every call it gets.
class RecordingNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
  public:
    struct Call {
        QString appName;
        uint replacesId;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout;
    };
    std::vector<Call> calls;

  public slots:
    uint Notify(const QString& appName, uint replacesId, const QString& /*icon*/, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout)
    {
        calls.push_back({appName, replacesId, summary, body, actions, hints, timeout});
        return static_cast<uint>(40 + calls.size());
    }
    QStringList GetCapabilities() { return {QStringLiteral("body"), QStringLiteral("actions")}; }
};

void emitServerSignal(QDBusConnection& bus, const char* name, const QVariantList& arguments)
{
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(DbusUserNotificationCenter::kPath),
                                                     QString::fromLatin1(DbusUserNotificationCenter::kInterface),
                                                     QString::fromLatin1(name));
    signal.setArguments(arguments);
    ASSERT_TRUE(bus.send(signal));
}

} // namespace

TEST(DbusNotificationsX11, PostsToTheServerAndReportsAClickOnlyForWhatItShowed)
{
    LKX_REQUIRE_SESSION_BUS();
    const QString connectionName = QStringLiteral("larkspur-test-notification-server");
    {
        QDBusConnection serverBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName);
        RecordingNotificationServer server;
        ASSERT_TRUE(serverBus.registerObject(QString::fromLatin1(DbusUserNotificationCenter::kPath), &server,
                                             QDBusConnection::ExportAllSlots));
        if (!serverBus.registerService(QString::fromLatin1(DbusUserNotificationCenter::kService)))
            GTEST_SKIP() << "another notification server owns the name on this bus";

        DbusUserNotificationCenter center;
        std::vector<UserNotification> clicks;
        QObject::connect(&center, &UserNotificationCenter::activated,
                         [&](const UserNotification& n) { clicks.push_back(n); });
        const UserNotification alert{.identifier = "a",
                                     .title = "净值提醒",
                                     .body = "「510300」当前净值/价格 3.7900（目标 3.80）",
                                     .userInfo = {{"fundID", "00000000-0000-4000-8000-000000000011"}}};
        const UserNotification quiet{
            .identifier = "b", .title = "调仓提醒", .body = "查看持仓", .userInfo = {}, .sound = false};
        std::vector<QString> results;
        center.add(alert, [&](const QString& e) { results.push_back(e); });
        center.add(quiet, [&](const QString& e) { results.push_back(e); });
        ASSERT_TRUE(waitUntil([&] { return results.size() == 2; }));
        EXPECT_EQ(results, (std::vector<QString>{QString(), QString()}));

        ASSERT_EQ(server.calls.size(), 2u);
        const auto& first = server.calls[0];
        EXPECT_EQ(first.appName, "Larkspur");
        EXPECT_EQ(first.replacesId, 0u);
        EXPECT_EQ(first.summary, alert.title);
        EXPECT_EQ(first.body, alert.body);
        EXPECT_TRUE(first.actions.contains("default"));
        EXPECT_EQ(first.hints.value("sound-name").toString(), "message-new-instant");
        EXPECT_EQ(first.timeout, -1);
        EXPECT_TRUE(server.calls[1].hints.value("suppress-sound").toBool());
        EXPECT_FALSE(server.calls[1].hints.contains("sound-name"));

        // The body click of the first (id 41) comes back with what was posted.
        emitServerSignal(serverBus, "ActionInvoked", {41u, QStringLiteral("default")});
        ASSERT_TRUE(waitUntil([&] { return clicks.size() == 1; }));
        const auto& clicked = clicks[0];
        EXPECT_EQ(clicked.title, alert.title);
        EXPECT_EQ(clicked.userInfo, alert.userInfo);

        // A closed one, a repeated click and an id of someone else's are not ours to open.
        emitServerSignal(serverBus, "NotificationClosed", {42u, 2u});
        emitServerSignal(serverBus, "ActionInvoked", {42u, QStringLiteral("default")});
        emitServerSignal(serverBus, "ActionInvoked", {41u, QStringLiteral("default")});
        emitServerSignal(serverBus, "ActionInvoked", {999u, QStringLiteral("default")});
        std::optional<bool> granted;
        center.requestAuthorization([&](bool g) { granted = g; });
        ASSERT_TRUE(waitUntil([&] { return granted.has_value(); }));
        EXPECT_TRUE(*granted);
        EXPECT_EQ(clicks.size(), 1u);

        serverBus.unregisterService(QString::fromLatin1(DbusUserNotificationCenter::kService));
        serverBus.unregisterObject(QString::fromLatin1(DbusUserNotificationCenter::kPath));
    }
    QDBusConnection::disconnectFromBus(connectionName);
}

TEST(DbusNotificationsX11, WithoutAServerOnTheBusTheCallerHearsWhy)
{
    LKX_REQUIRE_SESSION_BUS();
    DbusUserNotificationCenter center(QDBusConnection::sessionBus(), QStringLiteral("org.larkspur.Test.NoServer"));
    std::optional<QString> error;
    std::optional<bool> granted;
    center.add({.identifier = "a",
                .title = "盈利提醒",
                .body = "「华夏成长」当前收益 +500.00 元（阈值 500.00）",
                .userInfo = {}},
               [&](const QString& e) { error = e; });
    center.requestAuthorization([&](bool g) { granted = g; });
    ASSERT_TRUE(waitUntil([&] { return error && granted; }));
    EXPECT_TRUE(error->startsWith(QStringLiteral("无法发送桌面通知："))) << error->toStdString();
    EXPECT_FALSE(*granted);
}

#include "DbusNotificationsX11Test.moc"
