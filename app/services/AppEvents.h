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

  signals:
    void dataChanged();
    // scopeID: the account (QUuid); fromEpochDay: the first day to rebuild (qint64).
    void ledgerAccountRebuildNeeded(const QVariantMap& userInfo);
    // Reference NAVs were written onto pending fund drafts after a quote refresh.
    void draftReferenceUpdated();
    void quitRequested();
    void willQuit();
};

} // namespace larkspur
