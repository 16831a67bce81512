#include "app/services/MarketDataAdapterHooks.h"

#include "app/domain/SharedMarketDataAdapter.h"
#include "app/services/AppLog.h"
#include "app/services/Preferences.h"

#include <QObject>

#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace larkspur {

namespace {

struct StoredSource {
    std::mutex mutex;
    std::optional<std::string> text;

    void readFrom(const Preferences& preferences, const QString& key)
    {
        // A value of another type counts as nothing stored.
        const auto value = preferences.stringValue(key);
        std::lock_guard lock(mutex);
        text = value ? std::optional<std::string>(value->toStdString()) : std::nullopt;
    }
};

} // namespace

void installMarketDataAdapterHooks(Preferences& preferences)
{
    const QString key =
        QString::fromUtf8(domain::kPreferredDataSourceKey.data(), qsizetype(domain::kPreferredDataSourceKey.size()));
    auto source = std::make_shared<StoredSource>();
    source->readFrom(preferences, key);
    QObject::connect(&preferences, &Preferences::changed, &preferences,
                     [source, key, &preferences](const QString& changed) {
                         if (changed == key)
                             source->readFrom(preferences, key);
                     });
    domain::SharedMarketDataAdapter::installSharedHooks(
        [source]() {
            std::lock_guard lock(source->mutex);
            return source->text;
        },
        [](const std::string& line) { LKX_LOG_INFO(QString::fromStdString(line)); });
}

} // namespace larkspur
