#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace larkspur {

// An available version (what the update check answers).
struct UpdateInfo {
    QString latestVersion;
    QString downloadURL;
    std::optional<QString> releaseNotes;
    friend bool operator==(const UpdateInfo&, const UpdateInfo&) = default;
};

// The update the user is to be shown now; the main window shows the update sheet while it is set
// and clears it when the sheet is dismissed. GUI thread only.
class UpdatePromptStore : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the application")
    Q_PROPERTY(bool hasPendingUpdate READ hasPendingUpdate NOTIFY pendingUpdateChanged)
    Q_PROPERTY(QString latestVersion READ latestVersion NOTIFY pendingUpdateChanged)
    Q_PROPERTY(QString releaseNotes READ releaseNotes NOTIFY pendingUpdateChanged)

  public:
    using QObject::QObject;

    const std::optional<UpdateInfo>& pendingUpdate() const { return pending_; }
    void setPendingUpdate(std::optional<UpdateInfo> update);
    Q_INVOKABLE void dismiss() { setPendingUpdate(std::nullopt); }

    bool hasPendingUpdate() const { return pending_.has_value(); }
    QString latestVersion() const { return pending_ ? pending_->latestVersion : QString(); }
    QString releaseNotes() const { return pending_ ? pending_->releaseNotes.value_or(QString()) : QString(); }

  signals:
    void pendingUpdateChanged();

  private:
    std::optional<UpdateInfo> pending_;
};

} // namespace larkspur
