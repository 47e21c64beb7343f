/*
 * A thin RAII layer over the SQLite C API. A Database owns one connection, and each Statement
 * prepares, binds and steps one SQL statement on it. When preparing fails, or any bind or step
 * fails, the Statement records it in failed_, and every later Bind, Step or Run on it does nothing
 * or answers false. Callers can therefore chain Bind calls and check the result once at the end.
 */
#include "Sqlite.h"

namespace kt::outlookhost {

Database::~Database() {
  if (db_) sqlite3_close(db_);
}

bool Database::Open(const std::string& path, std::string* error) {
  // SQLite usually hands back a handle even when the open fails, so LastError can still read its
  // message and the destructor still closes it.
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    *error = LastError();
    return false;
  }
  // A locked database is retried for up to 2000 ms before a statement fails with SQLITE_BUSY.
  sqlite3_busy_timeout(db_, 2000);
  return Exec("PRAGMA foreign_keys = ON;", error);
}

bool Database::Exec(const char* sql, std::string* error) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
  *error = message ? message : LastError();
  sqlite3_free(message);
  return false;
}

Statement::Statement(Database& db, const char* sql) {
  if (sqlite3_prepare_v2(db.handle(), sql, -1, &stmt_, nullptr) != SQLITE_OK) {
    // A statement that fails to prepare leaves ok() false, and all its binds and steps become
    // no-ops.
    stmt_ = nullptr;
    failed_ = true;
  }
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement& Statement::Bind(int index, std::string_view text) {
  if (stmt_ && sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                                 SQLITE_TRANSIENT) != SQLITE_OK) {
    failed_ = true;
  }
  return *this;
}

Statement& Statement::Bind(int index, std::int64_t value) {
  if (stmt_ && sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) failed_ = true;
  return *this;
}

bool Statement::Step() {
  if (!stmt_ || failed_) return false;
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  // Only a real error sets failed_, so callers can tell the end of the rows apart from a failure.
  if (rc != SQLITE_DONE) failed_ = true;
  return false;
}

bool Statement::Run() {
  if (!stmt_ || failed_) return false;
  const int rc = sqlite3_step(stmt_);
  if (rc != SQLITE_DONE) failed_ = true;
  return rc == SQLITE_DONE;
}

std::string Statement::Text(int column) const {
  const auto* text = sqlite3_column_text(stmt_, column);
  // SQL NULL reads as an empty string; the byte count keeps any embedded NUL characters.
  if (!text) return {};
  return std::string(reinterpret_cast<const char*>(text),
                     static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
}

}  // namespace kt::outlookhost
