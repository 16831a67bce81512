#include "app/models/StoreContext.h"

#include "app/models/ObservationRegistrar.h"
#include "app/models/RowColumns.h"
#include "app/models/StoreErrors.h"
#include "app/models/StoreLog.h"
#include "app/models/StoreSchema.h"
#include "app/models/StoredClasses.h"
#include "core/common/Record.h"

#include <sqlite3.h>
#include <system_error>
#include <utility>

namespace larkspur::models {

namespace {

constexpr int kBusyTimeoutMs = 5000;

// Resets a cached statement when a read or write leaves, normally or by an exception.
class StatementUse {
  public:
    explicit StatementUse(SqliteStatement& stmt) : stmt_(stmt) {}
    ~StatementUse() { stmt_.reset(); }
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;

  private:
    SqliteStatement& stmt_;
};

void bindParams(SqliteStatement& stmt, const std::vector<SqlValue>& params, int first = 1)
{
    int index = first;
    for (const auto& value : params) {
        std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::nullptr_t>)
                    stmt.bindNull(index);
                else if constexpr (std::is_same_v<T, std::int64_t>)
                    stmt.bindInt(index, v);
                else if constexpr (std::is_same_v<T, double>)
                    stmt.bindDouble(index, v);
                else
                    stmt.bindText(index, v);
            },
            value);
        ++index;
    }
}

template <class R> std::string selectSql(const RowQuery& query, std::string_view what)
{
    std::string sql = "SELECT " + std::string(what) + " FROM " + std::string(tableName<R>());
    if (!query.where.empty())
        sql += " WHERE " + std::string(query.where);
    if (!query.orderBy.empty())
        sql += " ORDER BY " + std::string(query.orderBy);
    if (query.limit)
        sql += " LIMIT " + std::to_string(*query.limit);
    return sql;
}

std::string placeholders(std::size_t count)
{
    std::string out;
    for (std::size_t i = 0; i < count; ++i)
        out += i ? ", ?" : "?";
    return out;
}

std::string fieldList(const std::vector<std::string_view>& names)
{
    std::string out;
    for (auto name : names) {
        if (!out.empty())
            out += ", ";
        out += name;
    }
    return out;
}

} // namespace

RowReader::RowReader(SqliteDatabase db) : db_(std::move(db)) {}

RowReader::~RowReader()
{
    // Statements go before the connection does.
    statements_.clear();
}

SqliteStatement& RowReader::statement(const std::string& sql)
{
    auto it = statements_.find(sql);
    if (it == statements_.end())
        it = statements_.emplace(sql, std::make_unique<SqliteStatement>(db_.prepare(sql))).first;
    return *it->second;
}

template <class R> std::vector<R> RowReader::fetch(const RowQuery& query)
{
    std::vector<R> rows;
    try {
        auto& stmt = statement(selectSql<R>(query, selectColumns<R>()));
        StatementUse use(stmt);
        bindParams(stmt, query.params);
        while (stmt.step()) {
            // Filled in place: rows of forty fields are costly to move around by the ten thousand.
            R& row = rows.emplace_back();
            try {
                readRowInto(stmt, row);
            } catch (const RowDecodeError& e) {
                rows.pop_back();
                ++skippedRows_;
                storeLogLine("跳过无法读取的记录 " + std::string(tableName<R>()) + " " + stmt.columnText(0) + "：" +
                             e.what());
            }
        }
    } catch (const SqliteError& e) {
        throw StoreReadError("读取" + std::string(tableName<R>()) + "失败：" + e.what());
    }
    return rows;
}

template <class R> std::optional<R> RowReader::fetchOne(const RowQuery& query)
{
    RowQuery one = query;
    one.limit = 1;
    try {
        auto& stmt = statement(selectSql<R>(one, selectColumns<R>()));
        StatementUse use(stmt);
        bindParams(stmt, one.params);
        if (!stmt.step())
            return std::nullopt;
        try {
            return readRow<R>(stmt);
        } catch (const RowDecodeError& e) {
            throw RowDecodeError(std::string(tableName<R>()) + " " + stmt.columnText(0) + "：" + e.what());
        }
    } catch (const SqliteError& e) {
        throw StoreReadError("读取" + std::string(tableName<R>()) + "失败：" + e.what());
    }
}

template <class R> std::int64_t RowReader::count(const RowQuery& query)
{
    try {
        auto& stmt = statement(selectSql<R>(query, "COUNT(*)"));
        StatementUse use(stmt);
        bindParams(stmt, query.params);
        return stmt.step() ? stmt.columnInt(0) : 0;
    } catch (const SqliteError& e) {
        throw StoreReadError("读取" + std::string(tableName<R>()) + "失败：" + e.what());
    }
}

std::filesystem::path StoreContext::defaultLocation(const std::filesystem::path& applicationSupport)
{
    return applicationSupport / "Larkspur" / "Larkspur.store";
}

namespace {

SqliteDatabase openReadWrite(const std::filesystem::path& file)
{
    // A folder that cannot be made is not an error of its own: the open below reports it.
    std::error_code ignored;
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path(), ignored);
    try {
        SqliteDatabase db(file.string(), SqliteDatabase::Mode::ReadWriteCreate);
        db.setBusyTimeout(kBusyTimeoutMs);
        // Touches the file first, so that a file that is no database fails here.
        db.pragmaInteger("user_version");
        return db;
    } catch (const SqliteError& e) {
        throw StoreOpenError("无法打开数据文件 " + file.string() + "：" + e.what());
    }
}

} // namespace

StoreContext::StoreContext(const std::filesystem::path& file) : RowReader(openReadWrite(file)), file_(file)
{
    try {
        // Refuse a newer file before changing anything in it.
        if (db_.pragmaInteger("user_version") > StoreSchema::kCurrentVersion)
            StoreSchema::upgrade(db_);
        {
            auto mode = db_.prepare("PRAGMA journal_mode = WAL");
            if (!mode.step() || mode.columnText(0) != "wal")
                throw StoreOpenError("数据文件无法切换到预写日志模式：" + file.string());
        }
        db_.exec("PRAGMA synchronous = FULL");
        db_.exec("PRAGMA foreign_keys = ON");
        StoreSchema::upgrade(db_);

        // A task a stopped process left RUNNING would otherwise never run again.
        db_.exec("BEGIN IMMEDIATE");
        db_.exec("UPDATE LedgerRebuildTaskDO SET statusRaw = 'PENDING' WHERE statusRaw = 'RUNNING'");
        if (const int n = db_.changes(); n > 0)
            storeLogLine("重建任务 " + std::to_string(n) + " 条上次未运行完，已重新排队");
        // Completed tasks that a newer task of the same key replaced.
        db_.exec("DELETE FROM LedgerRebuildTaskDO WHERE statusRaw = 'COMPLETED' AND EXISTS ("
                 "SELECT 1 FROM LedgerRebuildTaskDO AS newer WHERE newer.dedupKey = LedgerRebuildTaskDO.dedupKey"
                 " AND (newer.updatedAt > LedgerRebuildTaskDO.updatedAt OR (newer.updatedAt ="
                 " LedgerRebuildTaskDO.updatedAt AND newer.storeId > LedgerRebuildTaskDO.storeId)))");
        db_.exec("COMMIT");
    } catch (const SqliteError& e) {
        if (db_.inTransaction())
            db_.exec("ROLLBACK");
        throw StoreOpenError("无法打开数据文件 " + file.string() + "：" + e.what());
    }
}

StoreContext::~StoreContext()
{
    // Whatever was not saved is discarded, never committed by the close.
    if (db_.inTransaction()) {
        try {
            db_.exec("ROLLBACK");
        } catch (const SqliteError&) {
        }
    }
}

void StoreContext::beginWrite()
{
    if (!db_.inTransaction())
        db_.exec("BEGIN IMMEDIATE");
}

void StoreContext::failWrite(const std::exception& cause)
{
    rollback();
    throw StoreSaveError(std::string("保存失败，未保存的更改已全部撤销：") + cause.what());
}

bool StoreContext::hasChanges() const
{
    return db_.inTransaction();
}

void StoreContext::save()
{
    if (!db_.inTransaction())
        return;
    try {
        db_.exec("COMMIT");
    } catch (const SqliteError& e) {
        failWrite(e);
    }
}

void StoreContext::rollback()
{
    if (db_.inTransaction()) {
        try {
            db_.exec("ROLLBACK");
        } catch (const SqliteError& e) {
            storeLogLine(std::string("撤销未保存的更改失败：") + e.what());
        }
        // Pending values a view may have read are gone.
        if (registrar_)
            registrar_->changedAll();
    }
}

template <class R> std::optional<R> StoreContext::observedBefore(const R& row)
{
    if (!registrar_)
        return std::nullopt;
    const std::string key = rowKeyText(row);
    if (!registrar_->observesRow(tableName<R>(), key))
        return std::nullopt;
    constexpr std::string_view where = KeylessRow<R> ? "storeId = ?" : "id = ?";
    SqlValue param = key;
    if constexpr (KeylessRow<R>)
        param = row.storeId;
    try {
        return fetchOne<R>({.where = where, .params = {param}});
    } catch (const std::exception&) {
        // A stored row that cannot be read back: every property counts as changed.
        registrar_->changedRow(tableName<R>(), key);
        return std::nullopt;
    }
}

template <class R> void StoreContext::reportChanges(const std::optional<R>& before, const R& after)
{
    if (!before || !registrar_)
        return;
    const std::string key = rowKeyText(after);
    std::vector<std::string_view> changed;
    lkx::common::applyFields(
        [&](const auto&... f) {
            ((lkx::common::valueEquals((*before).*(f.member), after.*(f.member)) ? void() : changed.push_back(f.name)),
             ...);
        },
        R::fields());
    for (const auto name : changed)
        registrar_->changed({std::string(tableName<R>()), key, std::string(name)});
}

// A removed row, or every row of the class when `rowKey` is null, and the classes the four
// relationships cascade to.
template <class R> void StoreContext::reportRemoval(const std::string* rowKey)
{
    if (!registrar_)
        return;
    if (rowKey)
        registrar_->changedRow(tableName<R>(), *rowKey);
    else
        registrar_->changedClass(tableName<R>());
    if constexpr (std::is_same_v<R, Wallet>) {
        registrar_->changedClass(tableName<Fund>());
        registrar_->changedClass(tableName<Stock>());
    }
    if constexpr (std::is_same_v<R, Wallet> || std::is_same_v<R, Fund> || std::is_same_v<R, Stock>)
        registrar_->changedClass(tableName<Alert>());
}

template <class R> void StoreContext::insert(R& row)
{
    const auto names = fieldNames<R>();
    const std::string sql = "INSERT INTO " + std::string(tableName<R>()) + " (" + fieldList(names) + ") VALUES (" +
                            placeholders(names.size()) + ")";
    try {
        beginWrite();
        auto& stmt = statement(sql);
        StatementUse use(stmt);
        bindFields(stmt, row, 1);
        stmt.run();
        if constexpr (KeylessRow<R>)
            row.storeId = db_.lastInsertRowId();
    } catch (const SqliteError& e) {
        failWrite(e);
    }
}

template <class R> void StoreContext::upsert(const R& row)
{
    static_assert(!KeylessRow<R>, "classes without an id are written by their own key");
    const auto names = fieldNames<R>();
    std::string sets;
    for (auto name : names) {
        if (name == "id")
            continue;
        if (!sets.empty())
            sets += ", ";
        sets += std::string(name) + " = excluded." + std::string(name);
    }
    const std::string sql = "INSERT INTO " + std::string(tableName<R>()) + " (" + fieldList(names) + ") VALUES (" +
                            placeholders(names.size()) + ") ON CONFLICT(id) DO UPDATE SET " + sets;
    const auto before = observedBefore(row);
    try {
        beginWrite();
        auto& stmt = statement(sql);
        StatementUse use(stmt);
        bindFields(stmt, row, 1);
        stmt.run();
    } catch (const SqliteError& e) {
        failWrite(e);
    }
    reportChanges(before, row);
}

template <class R> void StoreContext::update(const R& row)
{
    std::string sets;
    for (auto name : fieldNames<R>()) {
        if (!sets.empty())
            sets += ", ";
        sets += std::string(name) + " = ?";
    }
    const std::string sql =
        "UPDATE " + std::string(tableName<R>()) + " SET " + sets + " WHERE " + std::string(keyColumn<R>()) + " = ?";
    const auto before = observedBefore(row);
    try {
        beginWrite();
        auto& stmt = statement(sql);
        StatementUse use(stmt);
        const int keyIndex = bindFields(stmt, row, 1);
        if constexpr (KeylessRow<R>)
            stmt.bindInt(keyIndex, row.storeId);
        else
            stmt.bindText(keyIndex, row.id);
        stmt.run();
        if (db_.changes() == 0)
            throw StoreSaveError("no stored " + std::string(tableName<R>()) + " " + rowKeyText(row));
    } catch (const SqliteError& e) {
        failWrite(e);
    } catch (const StoreSaveError& e) {
        failWrite(e);
    }
    reportChanges(before, row);
}

template <class R> void StoreContext::remove(const R& row)
{
    const std::string sql =
        "DELETE FROM " + std::string(tableName<R>()) + " WHERE " + std::string(keyColumn<R>()) + " = ?";
    try {
        beginWrite();
        auto& stmt = statement(sql);
        StatementUse use(stmt);
        if constexpr (KeylessRow<R>)
            stmt.bindInt(1, row.storeId);
        else
            stmt.bindText(1, row.id);
        stmt.run();
    } catch (const SqliteError& e) {
        failWrite(e);
    }
    if (registrar_) {
        const std::string key = rowKeyText(row);
        reportRemoval<R>(&key);
    }
}

template <class R> std::int64_t StoreContext::removeWhere(const RowQuery& query)
{
    std::string sql = "DELETE FROM " + std::string(tableName<R>());
    if (!query.where.empty())
        sql += " WHERE " + std::string(query.where);
    try {
        beginWrite();
        auto& stmt = statement(sql);
        StatementUse use(stmt);
        bindParams(stmt, query.params);
        stmt.run();
    } catch (const SqliteError& e) {
        failWrite(e);
    }
    const std::int64_t removed = db_.changes();
    if (removed > 0)
        reportRemoval<R>(nullptr);
    return removed;
}

namespace {

SqliteDatabase openReadOnly(const std::filesystem::path& file)
{
    try {
        SqliteDatabase db(file.string(), SqliteDatabase::Mode::ReadOnly);
        db.setBusyTimeout(kBusyTimeoutMs);
        db.exec("PRAGMA query_only = ON");
        if (db.pragmaInteger("user_version") != StoreSchema::kCurrentVersion)
            throw StoreOpenError("数据文件版本与本应用不一致，只读连接未打开：" + file.string());
        return db;
    } catch (const SqliteError& e) {
        throw StoreOpenError("无法只读打开数据文件 " + file.string() + "：" + e.what());
    }
}

} // namespace

StoreReader::StoreReader(const std::filesystem::path& file) : RowReader(openReadOnly(file)) {}

#define LARKSPUR_INSTANTIATE_READS(R)                                                                                  \
    template std::vector<R> RowReader::fetch<R>(const RowQuery&);                                                      \
    template std::optional<R> RowReader::fetchOne<R>(const RowQuery&);                                                 \
    template std::int64_t RowReader::count<R>(const RowQuery&);                                                        \
    template void StoreContext::insert<R>(R&);                                                                         \
    template void StoreContext::update<R>(const R&);                                                                   \
    template void StoreContext::remove<R>(const R&);                                                                   \
    template std::int64_t StoreContext::removeWhere<R>(const RowQuery&);
LARKSPUR_STORED_CLASSES(LARKSPUR_INSTANTIATE_READS)
#undef LARKSPUR_INSTANTIATE_READS

#define LARKSPUR_INSTANTIATE_UPSERT(R) template void StoreContext::upsert<R>(const R&);
LARKSPUR_INSTANTIATE_UPSERT(Wallet)
LARKSPUR_INSTANTIATE_UPSERT(Fund)
LARKSPUR_INSTANTIATE_UPSERT(Stock)
LARKSPUR_INSTANTIATE_UPSERT(Alert)
LARKSPUR_INSTANTIATE_UPSERT(PortfolioSnapshot)
LARKSPUR_INSTANTIATE_UPSERT(FundPositionCycle)
LARKSPUR_INSTANTIATE_UPSERT(FundTransaction)
LARKSPUR_INSTANTIATE_UPSERT(FundTransactionDraft)
LARKSPUR_INSTANTIATE_UPSERT(StockPositionCycleDO)
LARKSPUR_INSTANTIATE_UPSERT(StockTransactionDO)
LARKSPUR_INSTANTIATE_UPSERT(RegularInvestmentPlanDO)
LARKSPUR_INSTANTIATE_UPSERT(RegularInvestmentScheduleRevisionDO)
LARKSPUR_INSTANTIATE_UPSERT(RegularInvestmentPeriodDO)
#undef LARKSPUR_INSTANTIATE_UPSERT

} // namespace larkspur::models
