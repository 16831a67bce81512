#pragma once

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QReadWriteLock>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace larkspur {

// The user's preferences: one JSON file in the XDG config folder that keeps each value's type
// (Boolean, integer, double, text, date, or a map of texts to text lists), so a value of another
// type than the reader expects counts as absent. Registered defaults answer while nothing is
// stored. Reads are safe from any thread; writes happen on the owner's thread and announce the
// key through `changed` (a write of the value already stored is no change).
class Preferences : public QObject {
    Q_OBJECT
  public:
    using TextListMap = QMap<QString, QStringList>;

    explicit Preferences(QString filePath, QObject* parent = nullptr);

    // The standard location: <XDG config>/Larkspur/preferences.json.
    static QString defaultFilePath();

    // The stored value, else the registered default, else an invalid QVariant.
    QVariant value(const QString& key) const;
    // Whether a value of any type is stored (defaults do not count).
    bool contains(const QString& key) const;

    std::optional<bool> boolValue(const QString& key) const;
    std::optional<qint64> intValue(const QString& key) const;
    std::optional<double> doubleValue(const QString& key) const;
    std::optional<QString> stringValue(const QString& key) const;
    std::optional<QDateTime> dateValue(const QString& key) const;
    std::optional<TextListMap> textListMapValue(const QString& key) const;

    void setBool(const QString& key, bool value);
    void setInt(const QString& key, qint64 value);
    void setDouble(const QString& key, double value);
    void setString(const QString& key, const QString& value);
    void setDate(const QString& key, const QDateTime& value);
    void setTextListMap(const QString& key, const TextListMap& value);
    void remove(const QString& key);

    void registerDefaults(const QVariantMap& defaults);

    QString filePath() const { return filePath_; }

  signals:
    void changed(const QString& key);

  private:
    void store(const QString& key, QVariant value);
    void load();
    void save() const;

    QString filePath_;
    mutable QReadWriteLock lock_;
    QVariantMap values_;
    QVariantMap defaults_;
};

} // namespace larkspur
