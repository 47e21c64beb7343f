/*
 * Keeps the host's records, their numbered text fields, group memberships, named settings and aux
 * commands in one SQLite database. Open creates the tables if they are missing. Each method then
 * prepares a Statement, binds its arguments and steps it. Writes go through Exec and one-column
 * reads through Column, and both put SQLite's message in error_ when they fail. A record's id is
 * its type letter followed by its row sequence number.
 */
#include "act_host/store.h"

#include <sqlite3.h>

#include <cstdio>

namespace kt::act_host {

namespace {

// WAL journaling lets readers run while one writer writes. The fields table keeps one value per
// record and field number. The members table keeps each pairing once and orders members by a seq
// shared across all groups. Aux command names are unique.
constexpr const char* kSchema =
    "PRAGMA journal_mode=WAL;"
    "CREATE TABLE IF NOT EXISTS records("
    "  seq INTEGER PRIMARY KEY AUTOINCREMENT, id TEXT UNIQUE NOT NULL, type TEXT NOT NULL,"
    "  subtype INTEGER NOT NULL DEFAULT 0, owner TEXT NOT NULL DEFAULT '', file TEXT NOT NULL DEFAULT '');"
    "CREATE TABLE IF NOT EXISTS fields("
    "  id TEXT NOT NULL, field INTEGER NOT NULL, value TEXT NOT NULL, PRIMARY KEY(id, field));"
    "CREATE TABLE IF NOT EXISTS members("
    "  grp TEXT NOT NULL, member TEXT NOT NULL, seq INTEGER NOT NULL, PRIMARY KEY(grp, member));"
    "CREATE TABLE IF NOT EXISTS settings(name TEXT PRIMARY KEY, value TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS aux_commands("
    "  seq INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT UNIQUE NOT NULL, command_line TEXT NOT NULL,"
    "  folder TEXT NOT NULL, menu_text TEXT NOT NULL, title TEXT NOT NULL, program TEXT NOT NULL,"
    "  program_again TEXT NOT NULL, flags INTEGER NOT NULL);";

// The trailing space lets a WHERE or ORDER BY clause be appended. The column order is the one
// CommandOfRow reads by index.
constexpr const char* kCommandColumns =
    "SELECT name, command_line, folder, menu_text, title, program, program_again, flags FROM aux_commands ";

// One prepared statement, finalized when it goes.
class Statement {
 public:
  // A failed prepare sets ok_ to false, and every later Bind and Step then fails without touching
  // SQLite.
  Statement(sqlite3* db, const char* sql) {
    ok_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) == SQLITE_OK;
  }
  // sqlite3_finalize accepts a null statement, so a failed prepare is also cleaned up here.
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // SQLite parameter slots count from 1. Text is bound with SQLITE_TRANSIENT, so SQLite copies it
  // and args need not outlive the call. Binding stops at the first failure.
  bool Bind(const std::vector<std::variant<long long, std::string>>& args) {
    for (std::size_t i = 0; ok_ && i < args.size(); ++i) {
      const int slot = static_cast<int>(i + 1);
      if (const auto* number = std::get_if<long long>(&args[i])) {
        ok_ = sqlite3_bind_int64(stmt_, slot, *number) == SQLITE_OK;
      } else {
        const std::string& text = std::get<std::string>(args[i]);
        ok_ = sqlite3_bind_text(stmt_, slot, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) ==
              SQLITE_OK;
      }
    }
    return ok_;
  }
  // SQLITE_ROW, SQLITE_DONE or an error.
  int Step() { return ok_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
  // The byte count keeps embedded NUL bytes. A NULL column gives an empty string.
  std::string Text(int column) const {
    const auto* text = sqlite3_column_text(stmt_, column);
    return text ? std::string(reinterpret_cast<const char*>(text),
                              static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
                : std::string();
  }
  long long Integer(int column) const { return sqlite3_column_int64(stmt_, column); }

 private:
  sqlite3_stmt* stmt_ = nullptr;
  bool ok_ = false;
};

}  // namespace

namespace {

// Indexes follow the column order in kCommandColumns.
AuxCommand CommandOfRow(const Statement& row) {
  return AuxCommand{row.Text(0), row.Text(1), row.Text(2), row.Text(3),
                    row.Text(4), row.Text(5), row.Text(6), static_cast<int>(row.Integer(7))};
}

}  // namespace

std::unique_ptr<Store> Store::Open(const std::string& path, std::string* error) {
  sqlite3* db = nullptr;
  // NOMUTEX opens the connection in multi-thread mode, so SQLite does not serialize it. It must
  // not be used from two threads at once.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    // A failed open can still hand back a handle carrying the message. sqlite3_close accepts null.
    if (error) *error = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    return nullptr;
  }
  // A locked database is retried for up to 2000 ms before a call fails with busy.
  sqlite3_busy_timeout(db, 2000);
  char* message = nullptr;
  if (sqlite3_exec(db, kSchema, nullptr, nullptr, &message) != SQLITE_OK) {
    if (error) *error = message ? message : "cannot set up the database";
    sqlite3_free(message);
    sqlite3_close(db);
    return nullptr;
  }
  return std::unique_ptr<Store>(new Store(db));
}

Store::~Store() { sqlite3_close(db_); }

bool Store::Exec(const char* sql, const std::vector<Arg>& args) {
  Statement statement(db_, sql);
  // Only SQLITE_DONE counts as success, so a statement that yields a row is reported as a failure.
  if (statement.Bind(args) && statement.Step() == SQLITE_DONE) return true;
  error_ = sqlite3_errmsg(db_);
  return false;
}

// Rows read before an error are still returned. error_ is set on failure but not cleared on
// success, so it can still hold an older message.
std::vector<std::string> Store::Column(const char* sql, const std::vector<Arg>& args) const {
  std::vector<std::string> out;
  Statement statement(db_, sql);
  if (!statement.Bind(args)) {
    error_ = sqlite3_errmsg(db_);
    return out;
  }
  int rc;
  while ((rc = statement.Step()) == SQLITE_ROW) out.push_back(statement.Text(0));
  if (rc != SQLITE_DONE) error_ = sqlite3_errmsg(db_);
  return out;
}

std::string Store::Add(RecordType type, const std::string& owner, int subtype, const std::string& file) {
  // The id follows the row's sequence number, so it is unique and stable.
  // Both writes or neither: a row left with the temporary id would refuse
  // every later record.
  const std::string kind(1, static_cast<char>(type));
  if (!Exec("SAVEPOINT add_record", {})) return {};
  char id[16] = {};
  bool written = Exec("INSERT INTO records(id, type, subtype, owner, file) VALUES('pending', ?, ?, ?, ?)",
                      {kind, static_cast<long long>(subtype), owner, file});
  if (written) {
    const long long seq = sqlite3_last_insert_rowid(db_);
    // For example, a type whose letter is 'C' with seq 42 gets "C00000000042". Twelve characters
    // and the terminator fit in id, and the modulus keeps the number to 11 digits.
    std::snprintf(id, sizeof id, "%c%011lld", static_cast<char>(type), seq % 100000000000LL);
    written = Exec("UPDATE records SET id = ? WHERE seq = ?", {std::string(id), seq});
  }
  if (!written) {
    const std::string error = error_;  // the failed write's, not the roll-back's
    Exec("ROLLBACK TO add_record", {});
    Exec("RELEASE add_record", {});
    error_ = error;
    return {};
  }
  // A failed release also returns no id, with error_ set by Exec.
  if (!Exec("RELEASE add_record", {})) return {};
  return id;
}

std::optional<Record> Store::Get(const std::string& id) const {
  Statement statement(db_, "SELECT type, subtype, owner, file FROM records WHERE id = ?");
  if (!statement.Bind({id}) || statement.Step() != SQLITE_ROW) return std::nullopt;
  Record record;
  record.id = id;
  const std::string type = statement.Text(0);
  // An empty type text is read as 'C'.
  record.type = static_cast<RecordType>(type.empty() ? 'C' : type[0]);
  record.subtype = static_cast<int>(statement.Integer(1));
  record.owner = statement.Text(2);
  record.file = statement.Text(3);
  return record;
}

// A missing field and an empty value both give an empty string.
std::string Store::Field(const std::string& id, long field) const {
  auto values =
      Column("SELECT value FROM fields WHERE id = ? AND field = ?", {id, static_cast<long long>(field)});
  return values.empty() ? std::string() : values.front();
}

// Replaces any earlier value of the same field. It does not check that the record exists.
bool Store::SetField(const std::string& id, long field, const std::string& value) {
  return Exec(
      "INSERT INTO fields(id, field, value) VALUES(?, ?, ?) "
      "ON CONFLICT(id, field) DO UPDATE SET value = excluded.value",
      {id, static_cast<long long>(field), value});
}

// Fields come back in ascending number order. A failure just ends the list early, without setting
// error_.
std::vector<std::pair<long, std::string>> Store::Fields(const std::string& id) const {
  std::vector<std::pair<long, std::string>> out;
  Statement statement(db_, "SELECT field, value FROM fields WHERE id = ? ORDER BY field");
  if (!statement.Bind({id})) return out;
  while (statement.Step() == SQLITE_ROW)
    out.emplace_back(static_cast<long>(statement.Integer(0)), statement.Text(1));
  return out;
}

std::vector<std::string> Store::Ids(RecordType type) const {
  return Column("SELECT id FROM records WHERE type = ? ORDER BY seq",
                {std::string(1, static_cast<char>(type))});
}

std::vector<std::string> Store::Owned(const std::string& owner, RecordType type) const {
  return Column("SELECT id FROM records WHERE owner = ? AND type = ? ORDER BY seq",
                {owner, std::string(1, static_cast<char>(type))});
}

// NOCASE makes the match ignore ASCII letter case only.
std::vector<std::string> Store::Find(RecordType type, long field, const std::string& value) const {
  return Column(
      "SELECT r.id FROM records r JOIN fields f ON f.id = r.id "
      "WHERE r.type = ? AND f.field = ? AND f.value = ? COLLATE NOCASE ORDER BY r.seq",
      {std::string(1, static_cast<char>(type)), static_cast<long long>(field), value});
}

// seq is one more than the largest seq in any group, so members keep the order they were added.
// Re-adding an existing pair is ignored, keeps its first position and still returns true.
bool Store::AddMember(const std::string& group, const std::string& member) {
  return Exec(
      "INSERT OR IGNORE INTO members(grp, member, seq) "
      "VALUES(?, ?, (SELECT COALESCE(MAX(seq), 0) + 1 FROM members))",
      {group, member});
}

// The join drops members whose record is missing or of another type.
std::vector<std::string> Store::Members(const std::string& group, RecordType type) const {
  return Column(
      "SELECT m.member FROM members m JOIN records r ON r.id = m.member "
      "WHERE m.grp = ? AND r.type = ? ORDER BY m.seq",
      {group, std::string(1, static_cast<char>(type))});
}

std::string Store::Setting(const std::string& name) const {
  auto values = Column("SELECT value FROM settings WHERE name = ?", {name});
  return values.empty() ? std::string() : values.front();
}

bool Store::SetSetting(const std::string& name, const std::string& value) {
  return Exec(
      "INSERT INTO settings(name, value) VALUES(?, ?) "
      "ON CONFLICT(name) DO UPDATE SET value = excluded.value",
      {name, value});
}

// sqlite3_changes is 0 when INSERT OR IGNORE skipped a held name, which gives kHeld.
Store::AddResult Store::AddCommand(const AuxCommand& command) {
  // A name already held keeps its command.
  Statement statement(
      db_,
      "INSERT OR IGNORE INTO aux_commands(name, command_line, folder, menu_text, title, program,"
      " program_again, flags) VALUES(?, ?, ?, ?, ?, ?, ?, ?)");
  if (!statement.Bind({command.name, command.command_line, command.folder, command.menu_text, command.title,
                       command.program, command.program_again, static_cast<long long>(command.flags)}) ||
      statement.Step() != SQLITE_DONE) {
    error_ = sqlite3_errmsg(db_);
    return AddResult::kFailed;
  }
  return sqlite3_changes(db_) > 0 ? AddResult::kAdded : AddResult::kHeld;
}

std::optional<AuxCommand> Store::Command(const std::string& name) const {
  // The temporary string lives until the end of the full expression, and Statement prepares in its
  // constructor, so the pointer is only used while valid.
  Statement statement(db_, (std::string(kCommandColumns) + "WHERE name = ?").c_str());
  if (!statement.Bind({name}) || statement.Step() != SQLITE_ROW) return std::nullopt;
  return CommandOfRow(statement);
}

// Returns true with *removed false when no command has that name.
bool Store::RemoveCommand(const std::string& name, bool* removed) {
  *removed = false;
  if (!Exec("DELETE FROM aux_commands WHERE name = ?", {name})) return false;
  *removed = sqlite3_changes(db_) > 0;
  return true;
}

// Errors are not reported. A failed prepare or step just gives fewer commands.
std::vector<AuxCommand> Store::Commands() const {
  std::vector<AuxCommand> out;
  Statement statement(db_, (std::string(kCommandColumns) + "ORDER BY seq").c_str());
  while (statement.Step() == SQLITE_ROW) out.push_back(CommandOfRow(statement));
  return out;
}

}  // namespace kt::act_host
