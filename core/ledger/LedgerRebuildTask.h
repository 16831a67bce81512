#pragma once

#include "core/common/DoubleText.h"
#include "core/common/Record.h"

#include <cstdint>
#include <optional>
#include <string>

namespace lkx::ledger {

LKX_ENUM(LedgerRebuildStatus, PENDING, RUNNING, COMPLETED, FAILED)

// A queued rebuild of one account's daily history over a range of days.
struct LedgerRebuildTask {
    std::string taskId{};
    std::string walletId{};
    std::optional<std::string> fundCode{};
    std::int64_t fromEpochDay = 0;
    std::int64_t throughEpochDay = 0;
    std::string basisFingerprint{};
    LedgerRebuildStatus status = LedgerRebuildStatus::PENDING;
    std::optional<std::string> errorCode{};
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;

    // Equal requests collapse under this key; fund, status and instants are not part of it.
    // Wallet ids are UUIDs checked where they enter, so "|" cannot make two keys collide.
    std::string dedupKey() const
    {
        return walletId + "|" + common::formatInt(fromEpochDay) + "|" + common::formatInt(throughEpochDay) + "|" +
               basisFingerprint;
    }

    static constexpr std::string_view kTypeName = "LedgerRebuildTask";
    static constexpr auto fields()
    {
        using common::field;
        using common::required;
        using R = LedgerRebuildTask;
        return lkx::common::FieldList{required("taskId", &R::taskId),
                                      required("walletId", &R::walletId),
                                      field("fundCode", &R::fundCode),
                                      required("fromEpochDay", &R::fromEpochDay),
                                      required("throughEpochDay", &R::throughEpochDay),
                                      required("basisFingerprint", &R::basisFingerprint),
                                      field("status", &R::status),
                                      field("errorCode", &R::errorCode),
                                      field("createdAt", &R::createdAt),
                                      field("updatedAt", &R::updatedAt)};
    }
    LKX_RECORD(LedgerRebuildTask)
};

struct LedgerRebuildTaskState {
    // Queued -> running or failed; running -> completed or failed; failed -> running again.
    static constexpr bool canTransition(LedgerRebuildStatus from, LedgerRebuildStatus to)
    {
        using S = LedgerRebuildStatus;
        switch (from) {
        case S::PENDING:
            return to == S::RUNNING || to == S::FAILED;
        case S::RUNNING:
            return to == S::COMPLETED || to == S::FAILED;
        case S::FAILED:
            return to == S::RUNNING;
        case S::COMPLETED:
            return false;
        }
        return false;
    }
};

} // namespace lkx::ledger
