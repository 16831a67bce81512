#pragma once

#include "app/models/PortfolioSnapshot.h"
#include "app/models/StoreContext.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace larkspur::models {

// Snapshot rows by key and by scope. Writes stay pending until the caller saves.
class SnapshotRows {
  public:
    explicit SnapshotRows(RowReader& reader) : reader_(reader) {}

    // The scope's rows, oldest trade day first ("all" rows have no scope id).
    std::vector<PortfolioSnapshot> fetchAll(std::string_view scopeType, const std::optional<std::string>& scopeID);
    std::optional<PortfolioSnapshot> fetchByUniqueKey(const std::string& uniqueKey);
    // Every row of a scope type, whatever its scope id: oldest trade day first, rows of one day in
    // the order they were stored.
    std::vector<PortfolioSnapshot> fetchScopeType(std::string_view scopeType);

  protected:
    RowReader& reader_;
};

class SnapshotWriter : public SnapshotRows {
  public:
    explicit SnapshotWriter(StoreContext& context) : SnapshotRows(context), context_(context) {}

    // Keeps one row per uniqueKey: a row with the key is rewritten in place (its id and createdAt
    // kept, revision one more), otherwise `row` is inserted as given. Answers the stored row.
    PortfolioSnapshot upsertByKey(PortfolioSnapshot row);
    // Deletes the scope's rows whose trade day lies in [from, through].
    std::int64_t removeRange(std::string_view scopeType, const std::optional<std::string>& scopeID,
                             std::int64_t fromEpochDay, std::int64_t throughEpochDay);

  private:
    StoreContext& context_;
};

} // namespace larkspur::models
