#pragma once

#include "app/models/HistoricalBackfillState.h"
#include "app/models/LedgerMigrationState.h"
#include "app/models/SavingsBackupBlobDO.h"
#include "app/models/StoreContext.h"

#include <cstdint>
#include <optional>
#include <string>

namespace larkspur::models {

// The bookkeeping rows of maintenance jobs: the migration marker, the savings blob and the
// history backfill state. Writes stay pending until the caller saves.
class MaintenanceRows {
  public:
    explicit MaintenanceRows(StoreContext& context) : context_(context) {}

    // The marker "ledger-migration", if any.
    std::optional<LedgerMigrationState> migrationMarker();
    // True when the marker names `ledgerSchemaVersion`; an empty version does not count.
    bool isMigrated(std::int64_t ledgerSchemaVersion);
    // One row per key: the marker is rewritten in place (extra rows of the key are removed).
    void upsertMigrationMarker(std::int64_t ledgerSchemaVersion, std::int64_t migratedAtMs);

    // The stored savings section, if a restore left one.
    std::optional<SavingsBackupBlobDO> savingsBlob();
    // Replaces every blob by one holding `sectionJSON`, or by none.
    void replaceSavingsBlob(const std::optional<std::string>& sectionJSON, std::int64_t updatedAtMs);

    // The account's backfill state, created (empty but for the scope id) when it has none.
    HistoricalBackfillState backfillState(const std::string& scopeID);
    // Deletes every backfill state of the account.
    void clearBackfillState(const std::string& scopeID);

  private:
    StoreContext& context_;
};

} // namespace larkspur::models
