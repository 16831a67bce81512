#include "app/services/DbusUserNotificationCenter.h"

#include "app/tests/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>

using larkspur::DbusUserNotificationCenter;

// Without a bus nothing can be shown: the caller hears why, and no permission is assumed.
TEST(DbusUserNotificationCenter, WithoutABusNotificationsFailWithAReason)
{
    const QString name = QStringLiteral("larkspur-test-no-bus");
    {
        const QDBusConnection bus =
            QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/larkspur-test-bus"), name);
        ASSERT_FALSE(bus.isConnected());
        DbusUserNotificationCenter center(bus, QString::fromLatin1(DbusUserNotificationCenter::kService));
        std::optional<QString> error;
        std::optional<bool> granted;
        center.add({.identifier = "a",
                    .title = "价格提醒",
                    .body = "「510300」当前净值/价格 3.7900（目标 3.80）",
                    .userInfo = {}},
                   [&](const QString& e) { error = e; });
        center.requestAuthorization([&](bool g) { granted = g; });
        ASSERT_TRUE(larkspur::testing::processEventsUntil([&] { return error && granted; }));
        EXPECT_TRUE(error->startsWith(QStringLiteral("无法发送桌面通知："))) << error->toStdString();
        EXPECT_GT(error->size(), QStringLiteral("无法发送桌面通知：").size());
        EXPECT_FALSE(*granted);
    }
    QDBusConnection::disconnectFromBus(name);
}
