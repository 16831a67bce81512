#pragma once

#include "core/common/Record.h"

#include <cstdint>
#include <optional>
#include <string>

namespace larkspur::models {

// One queued rebuild of an account's snapshot history, with its deduplication key stored.
struct LedgerRebuildTaskDO {
    std::int64_t storeId = 0;
    std::string taskId{};
    std::string walletId{};
    std::optional<std::string> fundCode{};
    std::int64_t fromEpochDay = 0;
    std::int64_t throughEpochDay = 0;
    std::string basisFingerprint{};
    // "PENDING", "RUNNING", "COMPLETED" or "FAILED".
    std::string statusRaw{};
    std::optional<std::string> errorCode{};
    std::string dedupKey{};
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;

    // walletId in lower case, "|", from, "|", through, "|", basisFingerprint.
    static std::string makeDedupKey(std::string_view walletId, std::int64_t fromEpochDay, std::int64_t throughEpochDay,
                                    std::string_view basisFingerprint);

    static constexpr std::string_view kTypeName = "LedgerRebuildTaskDO";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using lkx::common::required;
        using R = LedgerRebuildTaskDO;
        return lkx::common::FieldList{required("taskId", &R::taskId),
                                      required("walletId", &R::walletId),
                                      field("fundCode", &R::fundCode),
                                      required("fromEpochDay", &R::fromEpochDay),
                                      required("throughEpochDay", &R::throughEpochDay),
                                      required("basisFingerprint", &R::basisFingerprint),
                                      required("statusRaw", &R::statusRaw),
                                      field("errorCode", &R::errorCode),
                                      required("dedupKey", &R::dedupKey),
                                      required("createdAt", &R::createdAt),
                                      required("updatedAt", &R::updatedAt)};
    }
    LKX_RECORD(LedgerRebuildTaskDO)
};

} // namespace larkspur::models
