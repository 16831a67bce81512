#pragma once

#include "app/models/Sqlite.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace larkspur::models {

// The store's schema, versioned by PRAGMA user_version. Step n brings a file from version n - 1
// to n; a new version only ever appends a step, so every older file can be upgraded in order.
struct StoreSchema {
    static constexpr std::int64_t kCurrentVersion = 1;

    // The eighteen stored classes, in the order the application registers them.
    static const std::vector<std::string_view>& tableNames();

    // SQL of each step; steps()[0] is step 1.
    static const std::vector<std::string_view>& steps();

    // Brings the file up to `targetVersion`, one transaction per step. A file of a later version
    // than this build knows is refused with StoreOpenError and left untouched.
    static void upgrade(SqliteDatabase& db, std::int64_t targetVersion = kCurrentVersion);
};

} // namespace larkspur::models
