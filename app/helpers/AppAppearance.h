#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace larkspur {

class Preferences;

// The theme preference "appTheme" ("system", "light" or "dark"; anything else counts as
// "system") as the windows' light or dark appearance.
class AppAppearance : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application")
    Q_PROPERTY(bool dark READ isDark NOTIFY appearanceChanged)

  public:
    static constexpr const char* kThemeKey = "appTheme";

    explicit AppAppearance(Preferences& preferences, QObject* parent = nullptr);

    // Stores "system" when no value of any type is stored.
    static void migrateDefaultsIfNeeded(Preferences& preferences);

    // Re-reads the preference; called on start and whenever it changes.
    void applyCurrent();
    bool isDark() const { return dark_; }
    QString theme() const { return theme_; }

  signals:
    void appearanceChanged();

  private:
    Preferences& preferences_;
    QString theme_ = QStringLiteral("system");
    bool dark_ = false;
};

} // namespace larkspur
