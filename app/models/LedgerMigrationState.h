#pragma once

#include "core/common/Record.h"

#include <cstdint>
#include <optional>
#include <string>

namespace larkspur::models {

// The marker that the one-time ledger migration brought the stored data to a ledger schema
// version. One row per key: it is upserted, never added again.
struct LedgerMigrationState {
    std::int64_t storeId = 0;
    std::string key{};
    std::optional<std::int64_t> migratedSchemaVersion{};
    // Epoch milliseconds.
    std::optional<std::int64_t> migratedAt{};

    static constexpr std::string_view kLedgerMigrationKey = "ledger-migration";

    static constexpr std::string_view kTypeName = "LedgerMigrationState";
    static constexpr auto fields()
    {
        using lkx::common::field;
        using lkx::common::required;
        using R = LedgerMigrationState;
        return lkx::common::FieldList{required("key", &R::key),
                                      field("migratedSchemaVersion", &R::migratedSchemaVersion),
                                      field("migratedAt", &R::migratedAt)};
    }
    LKX_RECORD(LedgerMigrationState)
};

} // namespace larkspur::models
