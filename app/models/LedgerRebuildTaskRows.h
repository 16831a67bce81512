#pragma once

#include "app/models/StoreContext.h"
#include "core/ledger/LedgerRebuildTask.h"

#include <optional>
#include <string>
#include <vector>

namespace larkspur::models {

// The persisted queue of ledger rebuild tasks: one row per deduplication key.
class LedgerRebuildTaskRows {
  public:
    explicit LedgerRebuildTaskRows(StoreContext& context) : context_(context) {}

    // A keyed write: the rows with the task's key are replaced by the task, and saved. A task
    // whose taskId or walletId is not UUID text is refused (LedgerError) before anything is
    // written; a failed save throws StoreSaveError with everything pending rolled back.
    void upsert(const lkx::ledger::LedgerRebuildTask& task);

    // Every task, oldest row first; a status text that names no entry reads as PENDING.
    std::vector<lkx::ledger::LedgerRebuildTask> all();

    // The tasks to run: PENDING (or unreadable status) and FAILED, of one account when given.
    std::vector<lkx::ledger::LedgerRebuildTask> pendingOrFailed(const std::optional<std::string>& walletId = {});

  private:
    StoreContext& context_;
};

} // namespace larkspur::models
