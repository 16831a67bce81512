#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>

namespace larkspur {

// One local system notification, shown at once.
struct UserNotification {
    QString identifier;
    QString title;
    QString body;
    QVariantMap userInfo;
    bool sound = true;
};

// The desktop's notification service. Answers arrive on the GUI thread.
class UserNotificationCenter : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    // `done` gets an empty text when the desktop took the notification, else why it did not.
    virtual void add(const UserNotification& notification, std::function<void(const QString& error)> done) = 0;
    // `done` tells whether notifications may be shown.
    virtual void requestAuthorization(std::function<void(bool granted)> done) = 0;

  signals:
    // The user clicked a notification this process showed.
    void activated(const UserNotification& notification);
};

} // namespace larkspur
