// The ACT! host's database: records (contacts, activities, groups, history
// entries, attachments, e-mail messages) with numbered text fields, and the
// user's auxiliary commands, kept in SQLite. Every query is parameterised: no value a record holds reaches
// the text of a statement.
//
// A record id is 12 characters: one letter for the record's type and 11
// digits. Owned records (activities, history entries, attachments) name their
// contact; groups hold contacts and activities as members.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

struct sqlite3;

namespace kt::act_host {

enum class RecordType : char {
  kContact = 'C',
  kActivity = 'A',
  kGroup = 'G',
  kHistory = 'H',
  kAttachment = 'F',
  kMessage = 'M',
};

struct Record {
  std::string id;
  RecordType type = RecordType::kContact;
  int subtype = 0;    // a history entry's kind
  std::string owner;  // the contact of an activity, history entry or attachment
  std::string file;   // an attachment's file
};

// An auxiliary command: a menu entry that starts a program, known by its name.
struct AuxCommand {
  std::string name;
  std::string command_line;  // the program path and its arguments
  std::string folder;        // where the program starts
  std::string menu_text;
  std::string title;
  std::string program;
  std::string program_again;
  int flags = 0;
};

class Store {
 public:
  // Opens (creating when missing) the database file at `path`; null with
  // *error set when it cannot be opened or set up.
  static std::unique_ptr<Store> Open(const std::string& path, std::string* error);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // A new record; its id, or "" when it could not be written.
  std::string Add(RecordType type, const std::string& owner = {}, int subtype = 0,
                  const std::string& file = {});
  std::optional<Record> Get(const std::string& id) const;

  // A field's text; "" when the record or field has none.
  std::string Field(const std::string& id, long field) const;
  bool SetField(const std::string& id, long field, const std::string& value);
  // Every field of a record, by number.
  std::vector<std::pair<long, std::string>> Fields(const std::string& id) const;

  // Record ids of a type in the order they were made.
  std::vector<std::string> Ids(RecordType type) const;
  // Records of `type` owned by `owner`, in the order they were made.
  std::vector<std::string> Owned(const std::string& owner, RecordType type) const;
  // Records of `type` whose field equals `value` without regard to case.
  std::vector<std::string> Find(RecordType type, long field, const std::string& value) const;

  bool AddMember(const std::string& group, const std::string& member);
  std::vector<std::string> Members(const std::string& group, RecordType type) const;

  // Named values of the database itself (its name, the user's e-mail set-up).
  std::string Setting(const std::string& name) const;
  bool SetSetting(const std::string& name, const std::string& value);

  // Auxiliary commands, by name (exact); in the order they were added.
  enum class AddResult { kAdded, kHeld, kFailed };
  AddResult AddCommand(const AuxCommand& command);
  std::optional<AuxCommand> Command(const std::string& name) const;
  // False when the database could not be changed; *removed: a command of that name was there.
  bool RemoveCommand(const std::string& name, bool* removed);
  std::vector<AuxCommand> Commands() const;

  const std::string& LastError() const { return error_; }

 private:
  using Arg = std::variant<long long, std::string>;
  explicit Store(sqlite3* db) : db_(db) {}
  // The first column of every row a query gives.
  std::vector<std::string> Column(const char* sql, const std::vector<Arg>& args) const;
  bool Exec(const char* sql, const std::vector<Arg>& args);

  sqlite3* db_;
  mutable std::string error_;
};

}  // namespace kt::act_host
