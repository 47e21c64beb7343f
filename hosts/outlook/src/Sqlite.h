// A small RAII face over SQLite for the host's store: one connection, prepared
// statements with bound parameters. Every value reaches SQL as a bound
// parameter, never as text of the statement.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace kt::outlookhost {

class Statement;

class Database {
 public:
  Database() = default;
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // Opens (creates) the file; false with the reason in *error.
  bool Open(const std::string& path, std::string* error);
  // Runs fixed statements (the schema); false with the reason in *error.
  bool Exec(const char* sql, std::string* error);
  std::int64_t LastRowId() const { return sqlite3_last_insert_rowid(db_); }
  std::string LastError() const { return db_ ? sqlite3_errmsg(db_) : "no database"; }
  sqlite3* handle() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

class Statement {
 public:
  Statement(Database& db, const char* sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return stmt_ != nullptr; }
  // Parameters are numbered from 1.
  Statement& Bind(int index, std::string_view text);
  Statement& Bind(int index, std::int64_t value);
  // The next row: true while rows come; false at the end or on an error (see failed()).
  bool Step();
  // Runs a statement that returns no rows; true when it completed.
  bool Run();
  bool failed() const { return failed_; }

  std::int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
  std::string Text(int column) const;

 private:
  sqlite3_stmt* stmt_ = nullptr;
  bool failed_ = false;
};

}  // namespace kt::outlookhost
