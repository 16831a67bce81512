#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace larkspur {

class Preferences;

// The switch that hides money amounts across the main window ("dashboardPrivacyHidden").
class DashboardPrivacy : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application")
    Q_PROPERTY(bool hidden READ isHidden NOTIFY hiddenChanged)

  public:
    static constexpr const char* kKey = "dashboardPrivacyHidden";

    explicit DashboardPrivacy(Preferences& preferences, QObject* parent = nullptr);

    bool isHidden() const;
    Q_INVOKABLE void toggle();

  signals:
    void hiddenChanged();

  private:
    Preferences& preferences_;
};

} // namespace larkspur
