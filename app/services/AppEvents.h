#pragma once

#include <QObject>
#include <QVariantMap>

namespace larkspur {

// The app's in-process notices, one signal each, posted and observed across subsystems. All are
// emitted on the GUI thread.
class AppEvents : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    // User-information keys of ledgerAccountRebuildNeeded.
    static constexpr const char* kScopeId = "scopeID";
    static constexpr const char* kFromEpochDay = "fromEpochDay";
    // User-information key of portfolioSnapshotBackfilled: the notice text (QString).
    static constexpr const char* kMessage = "message";

  signals:
    void dataChanged();
    // scopeID: the account (QUuid); fromEpochDay: the first day to rebuild (qint64).
    void ledgerAccountRebuildNeeded(const QVariantMap& userInfo);
    // At least one pending draft received its official reference NAV.
    void draftReferenceUpdated();
    // Past trading days' snapshot rows were filled in; message: the text shown to the user.
    void portfolioSnapshotBackfilled(const QVariantMap& userInfo);
    void quitRequested();
    void willQuit();
};

} // namespace larkspur
