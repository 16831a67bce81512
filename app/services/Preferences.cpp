#include "app/services/Preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

namespace larkspur {
namespace {

// Stored entries: {"type": "...", "value": ...}; the type keeps integers apart from doubles and
// dates apart from texts, which plain JSON cannot.
QJsonObject encode(const QVariant& v)
{
    QJsonObject o;
    switch (v.typeId()) {
    case QMetaType::Bool:
        o["type"] = "bool";
        o["value"] = v.toBool();
        break;
    case QMetaType::LongLong:
        o["type"] = "int";
        o["value"] = QString::number(v.toLongLong());
        break;
    case QMetaType::Double:
        o["type"] = "double";
        o["value"] = v.toDouble();
        break;
    case QMetaType::QString:
        o["type"] = "string";
        o["value"] = v.toString();
        break;
    case QMetaType::QDateTime:
        o["type"] = "date";
        o["value"] = QString::number(v.toDateTime().toMSecsSinceEpoch());
        break;
    default: {
        const auto map = v.value<Preferences::TextListMap>();
        QJsonObject m;
        for (auto it = map.begin(); it != map.end(); ++it)
            m[it.key()] = QJsonArray::fromStringList(it.value());
        o["type"] = "textListMap";
        o["value"] = m;
    }
    }
    return o;
}

std::optional<QVariant> decode(const QJsonObject& o)
{
    const QString type = o.value("type").toString();
    const QJsonValue v = o.value("value");
    bool ok = false;
    if (type == "bool" && v.isBool())
        return QVariant(v.toBool());
    if (type == "int") {
        const qint64 n = v.toString().toLongLong(&ok);
        if (ok)
            return QVariant(n);
    }
    if (type == "double" && v.isDouble())
        return QVariant(v.toDouble());
    if (type == "string" && v.isString())
        return QVariant(v.toString());
    if (type == "date") {
        const qint64 ms = v.toString().toLongLong(&ok);
        if (ok)
            return QVariant(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC));
    }
    if (type == "textListMap" && v.isObject()) {
        Preferences::TextListMap map;
        const QJsonObject m = v.toObject();
        for (auto it = m.begin(); it != m.end(); ++it) {
            if (!it.value().isArray())
                return std::nullopt;
            QStringList list;
            for (const auto& item : it.value().toArray()) {
                if (!item.isString())
                    return std::nullopt;
                list << item.toString();
            }
            map.insert(it.key(), list);
        }
        return QVariant::fromValue(map);
    }
    return std::nullopt;
}

template <class T> std::optional<T> typed(const QVariant& v, int typeId)
{
    if (!v.isValid() || v.typeId() != typeId)
        return std::nullopt;
    return v.value<T>();
}

} // namespace

Preferences::Preferences(QString filePath, QObject* parent) : QObject(parent), filePath_(std::move(filePath))
{
    load();
}

QString Preferences::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Larkspur/preferences.json";
}

QVariant Preferences::value(const QString& key) const
{
    QReadLocker locker(&lock_);
    auto it = values_.constFind(key);
    if (it != values_.constEnd())
        return *it;
    return defaults_.value(key);
}

bool Preferences::contains(const QString& key) const
{
    QReadLocker locker(&lock_);
    return values_.contains(key);
}

std::optional<bool> Preferences::boolValue(const QString& key) const
{
    return typed<bool>(value(key), QMetaType::Bool);
}

std::optional<qint64> Preferences::intValue(const QString& key) const
{
    return typed<qint64>(value(key), QMetaType::LongLong);
}

std::optional<double> Preferences::doubleValue(const QString& key) const
{
    return typed<double>(value(key), QMetaType::Double);
}

std::optional<QString> Preferences::stringValue(const QString& key) const
{
    return typed<QString>(value(key), QMetaType::QString);
}

std::optional<QDateTime> Preferences::dateValue(const QString& key) const
{
    return typed<QDateTime>(value(key), QMetaType::QDateTime);
}

std::optional<Preferences::TextListMap> Preferences::textListMapValue(const QString& key) const
{
    return typed<TextListMap>(value(key), QMetaType::fromType<TextListMap>().id());
}

void Preferences::setBool(const QString& key, bool value)
{
    store(key, QVariant(value));
}

void Preferences::setInt(const QString& key, qint64 value)
{
    store(key, QVariant(value));
}

void Preferences::setDouble(const QString& key, double value)
{
    store(key, QVariant(value));
}

void Preferences::setString(const QString& key, const QString& value)
{
    store(key, QVariant(value));
}

void Preferences::setDate(const QString& key, const QDateTime& value)
{
    store(key, QVariant(value));
}

void Preferences::setTextListMap(const QString& key, const TextListMap& value)
{
    store(key, QVariant::fromValue(value));
}

void Preferences::remove(const QString& key)
{
    {
        QWriteLocker locker(&lock_);
        if (!values_.remove(key))
            return;
        save();
    }
    emit changed(key);
}

void Preferences::registerDefaults(const QVariantMap& defaults)
{
    QWriteLocker locker(&lock_);
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        defaults_.insert(it.key(), it.value());
}

void Preferences::store(const QString& key, QVariant value)
{
    {
        QWriteLocker locker(&lock_);
        // Writing what is stored already changes nothing: no file write, no notice.
        const auto it = values_.constFind(key);
        if (it != values_.constEnd() && it->typeId() == value.typeId() && *it == value)
            return;
        values_.insert(key, std::move(value));
        save();
    }
    emit changed(key);
}

void Preferences::load()
{
    QFile file(filePath_);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    for (auto it = root.begin(); it != root.end(); ++it) {
        if (auto v = decode(it.value().toObject()))
            values_.insert(it.key(), *v);
    }
}

void Preferences::save() const
{
    QJsonObject root;
    for (auto it = values_.begin(); it != values_.end(); ++it)
        root[it.key()] = encode(it.value());
    QDir().mkpath(QFileInfo(filePath_).absolutePath());
    QSaveFile file(filePath_);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QJsonDocument(root).toJson(QJsonDocument::Indented));
    file.commit();
}

} // namespace larkspur
