#include "app/models/MaintenanceRows.h"

namespace larkspur::models {

std::optional<LedgerMigrationState> MaintenanceRows::migrationMarker()
{
    return context_.fetchOne<LedgerMigrationState>(
        {.where = "key = ?", .params = {std::string(LedgerMigrationState::kLedgerMigrationKey)}, .orderBy = "storeId"});
}

bool MaintenanceRows::isMigrated(std::int64_t ledgerSchemaVersion)
{
    const auto marker = migrationMarker();
    return marker && marker->migratedSchemaVersion == ledgerSchemaVersion;
}

void MaintenanceRows::upsertMigrationMarker(std::int64_t ledgerSchemaVersion, std::int64_t migratedAtMs)
{
    const std::string key(LedgerMigrationState::kLedgerMigrationKey);
    if (auto marker = migrationMarker()) {
        marker->migratedSchemaVersion = ledgerSchemaVersion;
        marker->migratedAt = migratedAtMs;
        context_.update(*marker);
        context_.removeWhere<LedgerMigrationState>(
            {.where = "key = ? AND storeId <> ?", .params = {key, marker->storeId}});
        return;
    }
    LedgerMigrationState marker{.key = key, .migratedSchemaVersion = ledgerSchemaVersion, .migratedAt = migratedAtMs};
    context_.insert(marker);
}

std::optional<SavingsBackupBlobDO> MaintenanceRows::savingsBlob()
{
    return context_.fetchOne<SavingsBackupBlobDO>({.orderBy = "storeId"});
}

void MaintenanceRows::replaceSavingsBlob(const std::optional<std::string>& sectionJSON, std::int64_t updatedAtMs)
{
    context_.removeWhere<SavingsBackupBlobDO>({});
    if (sectionJSON) {
        SavingsBackupBlobDO blob{.sectionJSON = *sectionJSON, .updatedAt = updatedAtMs};
        context_.insert(blob);
    }
}

HistoricalBackfillState MaintenanceRows::backfillState(const std::string& scopeID)
{
    if (auto state = context_.fetchOne<HistoricalBackfillState>(
            {.where = "scopeID = ?", .params = {scopeID}, .orderBy = "storeId"}))
        return *state;
    HistoricalBackfillState state{.scopeID = scopeID};
    context_.insert(state);
    return state;
}

void MaintenanceRows::clearBackfillState(const std::string& scopeID)
{
    context_.removeWhere<HistoricalBackfillState>({.where = "scopeID = ?", .params = {scopeID}});
}

} // namespace larkspur::models
