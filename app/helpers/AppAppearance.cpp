#include "app/helpers/AppAppearance.h"

#include "app/services/Preferences.h"

#include <QGuiApplication>
#include <QPalette>

namespace larkspur {

AppAppearance::AppAppearance(Preferences& preferences, QObject* parent) : QObject(parent), preferences_(preferences)
{
    connect(&preferences_, &Preferences::changed, this, [this](const QString& key) {
        if (key == QLatin1String(kThemeKey))
            applyCurrent();
    });
}

void AppAppearance::migrateDefaultsIfNeeded(Preferences& preferences)
{
    if (!preferences.contains(kThemeKey))
        preferences.setString(kThemeKey, QStringLiteral("system"));
}

void AppAppearance::applyCurrent()
{
    QString theme = preferences_.stringValue(kThemeKey).value_or(QStringLiteral("system"));
    if (theme != QLatin1String("light") && theme != QLatin1String("dark"))
        theme = QStringLiteral("system");
    bool dark = theme == QLatin1String("dark");
    if (theme == QLatin1String("system") && qGuiApp)
        dark = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    if (theme == theme_ && dark == dark_)
        return;
    theme_ = theme;
    dark_ = dark;
    emit appearanceChanged();
}

} // namespace larkspur
