#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace larkspur::models {

// A failure reported by SQLite: its result code and message (never a bound value).
class SqliteError : public std::runtime_error {
  public:
    SqliteError(int code, const std::string& message);
    int code() const { return code_; }

  private:
    int code_;
};

class SqliteStatement;

// One connection, closed with the object. Not shared between threads: each thread opens its own.
class SqliteDatabase {
  public:
    enum class Mode { ReadWriteCreate, ReadOnly };

    SqliteDatabase(const std::string& path, Mode mode);
    ~SqliteDatabase();
    SqliteDatabase(SqliteDatabase&& other) noexcept;
    SqliteDatabase& operator=(SqliteDatabase&& other) noexcept;
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // Statements without parameters (schema, pragmas, transaction control).
    void exec(std::string_view sql);
    SqliteStatement prepare(std::string_view sql);

    // The single integer of "PRAGMA name" (user_version, foreign_keys...).
    std::int64_t pragmaInteger(std::string_view name);
    std::int64_t lastInsertRowId() const;
    int changes() const;
    bool inTransaction() const;
    void setBusyTimeout(int milliseconds);

    sqlite3* handle() const { return db_; }

  private:
    sqlite3* db_ = nullptr;
};

// A prepared statement; values are always bound, never spliced into the SQL text.
class SqliteStatement {
  public:
    SqliteStatement(sqlite3* db, std::string_view sql);
    ~SqliteStatement();
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Parameters are numbered from 1.
    void bindNull(int index);
    void bindInt(int index, std::int64_t value);
    void bindDouble(int index, double value);
    void bindText(int index, std::string_view value);

    // True while a row is available; false when the statement is done.
    bool step();
    // Runs a statement that returns no rows.
    void run();
    void reset();

    int columnCount() const;
    bool isNull(int column) const;
    std::int64_t columnInt(int column) const;
    double columnDouble(int column) const;
    std::string columnText(int column) const;
    std::string columnName(int column) const;

  private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

} // namespace larkspur::models
