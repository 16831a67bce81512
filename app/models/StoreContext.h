#pragma once

#include "app/models/Sqlite.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace larkspur::models {

class ObservationRegistrar;

using SqlValue = std::variant<std::nullptr_t, std::int64_t, double, std::string>;

// A read of one stored class. `where` and `orderBy` are fixed SQL written in this code base,
// with "?" for every value; the values go in `params` and are bound, never spliced in.
struct RowQuery {
    std::string_view where{};
    std::vector<SqlValue> params{};
    std::string_view orderBy{};
    std::optional<std::int64_t> limit{};
};

// Reads of the stored classes into plain row values. Bulk reads skip (and log) a row that cannot
// be read back instead of failing as a whole.
class RowReader {
  public:
    RowReader(const RowReader&) = delete;
    RowReader& operator=(const RowReader&) = delete;
    virtual ~RowReader();

    template <class R> std::vector<R> fetch(const RowQuery& query = {});
    // The first row (limit 1); a row that cannot be read back throws RowDecodeError.
    template <class R> std::optional<R> fetchOne(const RowQuery& query);
    template <class R> std::int64_t count(const RowQuery& query = {});

    // Rows skipped by bulk reads of this connection.
    std::int64_t skippedRowCount() const { return skippedRows_; }

  protected:
    explicit RowReader(SqliteDatabase db);
    SqliteStatement& statement(const std::string& sql);

    SqliteDatabase db_;

  private:
    std::map<std::string, std::unique_ptr<SqliteStatement>> statements_;
    std::int64_t skippedRows_ = 0;
};

// The one read-write context of the process, used on the GUI thread. Writes become pending at
// once and every later read sees them; save() commits them as one transaction, rollback()
// discards them. A failed write or save rolls everything pending back and throws
// StoreSaveError, so nothing half-made is left for the next save.
class StoreContext : public RowReader {
  public:
    // <Application Support>/Larkspur/Larkspur.store
    static std::filesystem::path defaultLocation(const std::filesystem::path& applicationSupport);

    // Creates the folder, opens (or creates) the file in WAL mode with synchronous=FULL and
    // foreign keys on, upgrades its schema, and resets rebuild tasks a stopped process left
    // RUNNING. Throws StoreOpenError and leaves the file as it is when it cannot be opened.
    explicit StoreContext(const std::filesystem::path& file);
    ~StoreContext() override;

    // Keyless classes get their stable store id written back into `row`.
    template <class R> void insert(R& row);
    // Classes with an id: an existing row with the same id gets every other field, else a new
    // row is inserted. An update in place: related rows are never deleted by it.
    template <class R> void upsert(const R& row);
    // The stored row with the same key gets every field; throws StoreSaveError when there is none.
    template <class R> void update(const R& row);
    // Deletes the row; cascades to the rows the four relationships own.
    template <class R> void remove(const R& row);
    template <class R> std::int64_t removeWhere(const RowQuery& query);

    bool hasChanges() const;
    void save();
    // Discards every pending write; an observing registrar is told that anything may have changed.
    void rollback();

    // Reports each write's changed properties to the registrar (nullptr: none); it must outlive
    // the context or be unset first.
    void setObservationRegistrar(ObservationRegistrar* registrar) { registrar_ = registrar; }

    const std::filesystem::path& file() const { return file_; }

  private:
    void beginWrite();
    [[noreturn]] void failWrite(const std::exception& cause);
    // The stored row an update is about to replace, only while someone observes it.
    template <class R> std::optional<R> observedBefore(const R& row);
    template <class R> void reportChanges(const std::optional<R>& before, const R& after);
    template <class R> void reportRemoval(const std::string* rowKey);

    std::filesystem::path file_;
    ObservationRegistrar* registrar_ = nullptr;
};

// A read-only connection for worker threads (backfill, reports): sees what was last saved, never
// the main context's pending changes. One per thread.
class StoreReader : public RowReader {
  public:
    explicit StoreReader(const std::filesystem::path& file);
};

} // namespace larkspur::models
