#include "app/viewmodels/DashboardPrivacy.h"

#include "app/services/Preferences.h"

namespace larkspur {

DashboardPrivacy::DashboardPrivacy(Preferences& preferences, QObject* parent)
    : QObject(parent), preferences_(preferences)
{
    connect(&preferences_, &Preferences::changed, this, [this](const QString& key) {
        if (key == QLatin1String(kKey))
            emit hiddenChanged();
    });
}

bool DashboardPrivacy::isHidden() const
{
    return preferences_.boolValue(kKey).value_or(false);
}

void DashboardPrivacy::toggle()
{
    preferences_.setBool(kKey, !isHidden());
}

} // namespace larkspur
