#include "app/models/SnapshotRows.h"

namespace larkspur::models {

namespace {

SqlValue optionalText(const std::optional<std::string>& text)
{
    return text ? SqlValue(*text) : SqlValue(nullptr);
}

} // namespace

std::vector<PortfolioSnapshot> SnapshotRows::fetchAll(std::string_view scopeType,
                                                      const std::optional<std::string>& scopeID)
{
    return reader_.fetch<PortfolioSnapshot>({.where = "scopeType = ? AND scopeID IS ?",
                                             .params = {std::string(scopeType), optionalText(scopeID)},
                                             .orderBy = "tradeDate, createdAt"});
}

std::optional<PortfolioSnapshot> SnapshotRows::fetchByUniqueKey(const std::string& uniqueKey)
{
    return reader_.fetchOne<PortfolioSnapshot>({.where = "uniqueKey = ?", .params = {uniqueKey}});
}

std::vector<PortfolioSnapshot> SnapshotRows::fetchScopeType(std::string_view scopeType)
{
    return reader_.fetch<PortfolioSnapshot>(
        {.where = "scopeType = ?", .params = {std::string(scopeType)}, .orderBy = "tradeDate, rowid"});
}

PortfolioSnapshot SnapshotWriter::upsertByKey(PortfolioSnapshot row)
{
    if (const auto found = fetchByUniqueKey(row.uniqueKey)) {
        row.id = found->id;
        row.createdAt = found->createdAt;
        row.revision = found->revision + 1;
        context_.update(row);
    } else {
        context_.insert(row);
    }
    return row;
}

std::int64_t SnapshotWriter::removeRange(std::string_view scopeType, const std::optional<std::string>& scopeID,
                                         std::int64_t fromEpochDay, std::int64_t throughEpochDay)
{
    return context_.removeWhere<PortfolioSnapshot>(
        {.where = "scopeType = ? AND scopeID IS ? AND tradeDate BETWEEN ? AND ?",
         .params = {std::string(scopeType), optionalText(scopeID), fromEpochDay, throughEpochDay}});
}

} // namespace larkspur::models
