#pragma once

#include "app/services/UserNotificationCenter.h"

#include <vector>

namespace larkspur::testing {

// Keeps what the app posts and answers at once: taken, unless `failure` holds a reason.
class FakeNotificationCenter final : public UserNotificationCenter {
  public:
    void add(const UserNotification& notification, std::function<void(const QString& error)> done) override
    {
        added.push_back(notification);
        if (done)
            done(failure);
    }

    void requestAuthorization(std::function<void(bool granted)> done) override
    {
        ++authorizationRequests;
        if (done)
            done(granted);
    }

    // The user clicks the n-th posted notification.
    void click(std::size_t n) { emit activated(added.at(n)); }

    std::vector<UserNotification> added;
    QString failure;
    bool granted = true;
    int authorizationRequests = 0;
};

} // namespace larkspur::testing
