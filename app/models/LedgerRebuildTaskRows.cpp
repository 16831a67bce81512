#include "app/models/LedgerRebuildTaskRows.h"

#include "app/models/StoredLedgerConversion.h"
#include "core/common/Text.h"

#include <algorithm>
#include <cctype>

namespace larkspur::models {

void LedgerRebuildTaskRows::upsert(const lkx::ledger::LedgerRebuildTask& task)
{
    LedgerRebuildTaskDO row = StoredLedgerConversion::storedRebuildTask(task);
    context_.removeWhere<LedgerRebuildTaskDO>({.where = "dedupKey = ?", .params = {row.dedupKey}});
    context_.insert(row);
    context_.save();
}

std::vector<lkx::ledger::LedgerRebuildTask> LedgerRebuildTaskRows::all()
{
    std::vector<lkx::ledger::LedgerRebuildTask> tasks;
    for (const auto& row : context_.fetch<LedgerRebuildTaskDO>({.orderBy = "storeId"}))
        tasks.push_back(StoredLedgerConversion::coreRebuildTask(row));
    return tasks;
}

std::vector<lkx::ledger::LedgerRebuildTask>
LedgerRebuildTaskRows::pendingOrFailed(const std::optional<std::string>& walletId)
{
    std::vector<LedgerRebuildTaskDO> rows;
    if (walletId) {
        const std::string id = lkx::common::asciiLower(*walletId);
        rows =
            context_.fetch<LedgerRebuildTaskDO>({.where = "statusRaw NOT IN ('RUNNING', 'COMPLETED') AND walletId = ?",
                                                 .params = {id},
                                                 .orderBy = "storeId"});
    } else {
        rows = context_.fetch<LedgerRebuildTaskDO>(
            {.where = "statusRaw NOT IN ('RUNNING', 'COMPLETED')", .orderBy = "storeId"});
    }
    std::vector<lkx::ledger::LedgerRebuildTask> tasks;
    for (const auto& row : rows)
        tasks.push_back(StoredLedgerConversion::coreRebuildTask(row));
    return tasks;
}

} // namespace larkspur::models
