/*
 * Keeps the host's folders and items in an SQLite file. Opening creates the schema when it is
 * missing, registers the item_kind SQL function that filters call, and on first use picks a random
 * store identifier and makes the default folders. Every folder and item gets an entry id built
 * from that identifier, a marker letter and its row number. An item is spread over the items,
 * fields, attachments, links and recipients tables: Load reassembles it, and Save writes it back
 * in one transaction by replacing all its child rows. Lookups by entry id upper-case the argument,
 * because ids are built from upper-case hex digits.
 */
#include "Store.h"

#include <openssl/rand.h>

#include "ItemFields.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace kt::outlookhost {

namespace {

// IF NOT EXISTS lets an existing file be reopened with its data intact. entry_id may be NULL
// because it is filled in by an UPDATE after the row's id is known. items.folder has no cascade,
// so while foreign keys are on, a folder that still holds items cannot be deleted.
constexpr char kSchema[] = R"(
CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS folders (
  id INTEGER PRIMARY KEY, parent INTEGER, name TEXT NOT NULL, kind INTEGER NOT NULL,
  web_view INTEGER NOT NULL DEFAULT 0, entry_id TEXT UNIQUE);
CREATE TABLE IF NOT EXISTS items (
  id INTEGER PRIMARY KEY, folder INTEGER NOT NULL REFERENCES folders(id),
  message_class TEXT NOT NULL, entry_id TEXT UNIQUE);
CREATE TABLE IF NOT EXISTS fields (
  item INTEGER NOT NULL REFERENCES items(id) ON DELETE CASCADE, name TEXT NOT NULL, value TEXT NOT NULL,
  PRIMARY KEY (item, name));
CREATE TABLE IF NOT EXISTS attachments (
  id INTEGER PRIMARY KEY, item INTEGER NOT NULL REFERENCES items(id) ON DELETE CASCADE,
  source TEXT NOT NULL, type INTEGER NOT NULL, position INTEGER NOT NULL, display_name TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS links (
  id INTEGER PRIMARY KEY, item INTEGER NOT NULL REFERENCES items(id) ON DELETE CASCADE,
  target TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS recipients (
  id INTEGER PRIMARY KEY, item INTEGER NOT NULL REFERENCES items(id) ON DELETE CASCADE,
  name TEXT NOT NULL, address TEXT NOT NULL);
)";

struct DefaultFolderSpec {
  const char* name;
  FolderKind kind;
};
// These are created once, in this order, only when the store has no identifier yet.
constexpr DefaultFolderSpec kDefaultFolders[] = {
    {"Inbox", FolderKind::kInbox},         {"Outbox", FolderKind::kOutbox},
    {"Sent Items", FolderKind::kSentMail}, {"Drafts", FolderKind::kDrafts},
    {"Calendar", FolderKind::kCalendar},   {"Contacts", FolderKind::kContacts},
    {"Journal", FolderKind::kJournal},
};

// The trailing space lets WHERE or ORDER BY be appended, and the column order is what FolderFrom
// reads by index.
constexpr char kFolderColumns[] = "SELECT id, parent, name, kind, web_view, entry_id FROM folders ";

// item_kind(message_class): the ItemKind bits of a message class, for filters.
void ItemKindFunction(sqlite3_context* context, int, sqlite3_value** args) {
  // A NULL message class is treated as an empty one.
  const auto* text = sqlite3_value_text(args[0]);
  const std::string_view messageClass =
      text ? std::string_view(reinterpret_cast<const char*>(text),
                              static_cast<std::size_t>(sqlite3_value_bytes(args[0])))
           : std::string_view();
  sqlite3_result_int64(context, static_cast<sqlite3_int64>(KindOfClass(messageClass)));
}

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

}  // namespace

// Upper-case digits, two per byte; the byte 0xA7 becomes "A7".
std::string ToHex(const unsigned char* bytes, std::size_t size) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(size * 2);
  for (std::size_t i = 0; i < size; ++i) {
    hex += kDigits[bytes[i] >> 4];
    hex += kDigits[bytes[i] & 0xF];
  }
  return hex;
}

// Either case is accepted, so "0aFF" gives the bytes 0x0A and 0xFF. Odd length fails before *bytes
// is touched; a bad digit fails with *bytes partly filled.
bool FromHex(const std::string& hex, std::vector<unsigned char>* bytes) {
  if (hex.size() % 2 != 0) return false;
  bytes->clear();
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    auto digit = [](char c) -> int {
      if (c >= '0' && c <= '9') return c - '0';
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (c >= 'A' && c <= 'F') return c - 'A' + 10;
      return -1;
    };
    const int hi = digit(hex[i]);
    const int lo = digit(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes->push_back(static_cast<unsigned char>(hi * 16 + lo));
  }
  return true;
}

std::unique_ptr<Store> Store::Open(const std::string& path, std::string* error) {
  std::unique_ptr<Store> store(new Store());
  // A failed open or initialisation answers null, with the reason in *error.
  if (!store->db_.Open(path, error) || !store->Init(error)) return nullptr;
  return store;
}

bool Store::Init(std::string* error) {
  // item_kind is registered as deterministic, so SQLite may evaluate it once per distinct message
  // class.
  if (!db_.Exec(kSchema, error)) return false;
  if (sqlite3_create_function_v2(db_.handle(), "item_kind", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                 ItemKindFunction, nullptr, nullptr, nullptr) != SQLITE_OK) {
    *error = db_.LastError();
    return false;
  }
  Statement get(db_, "SELECT value FROM meta WHERE key = 'store_uid'");
  // An existing identifier is reused, which keeps entry ids stable across runs.
  if (get.Step()) {
    store_uid_hex_ = get.Text(0);
  } else {
    unsigned char uid[16];
    if (RAND_bytes(uid, sizeof uid) != 1) {
      *error = "no random bytes for the store's identifier";
      return false;
    }
    // Sixteen random bytes become 32 hex characters.
    store_uid_hex_ = ToHex(uid, sizeof uid);
    // The identifier and all default folders are written in one transaction: a failure part-way
    // leaves none of them.
    if (!db_.Exec("BEGIN", error)) return false;
    bool ok =
        Statement(db_, "INSERT INTO meta (key, value) VALUES ('store_uid', ?)").Bind(1, store_uid_hex_).Run();
    for (const DefaultFolderSpec& spec : kDefaultFolders) {
      if (!ok) break;
      ok = Statement(db_, "INSERT INTO folders (parent, name, kind) VALUES (NULL, ?, ?)")
               .Bind(1, spec.name)
               .Bind(2, static_cast<std::int64_t>(spec.kind))
               .Run();
      // The entry id needs the new row number, so each folder is inserted first and then updated
      // with its id.
      const std::int64_t row = db_.LastRowId();
      ok = ok && Statement(db_, "UPDATE folders SET entry_id = ? WHERE id = ?")
                     .Bind(1, MakeEntryId('F', row))
                     .Bind(2, row)
                     .Run();
    }
    if (!ok) {
      *error = db_.LastError();
      std::string ignored;
      db_.Exec("ROLLBACK", &ignored);
      return false;
    }
    if (!db_.Exec("COMMIT", error)) return false;
  }
  store_id_ = "00000000" + store_uid_hex_;
  return true;
}

// For example, marker 'F' (0x46) and row 5 give the store identifier followed by "46" and then
// "00000000000005", which is 14 hex digits.
std::string Store::MakeEntryId(char marker, std::int64_t row) const {
  char number[24];
  std::snprintf(number, sizeof number, "%02X%014llX", static_cast<unsigned>(marker),
                static_cast<unsigned long long>(row));
  return "00000000" + store_uid_hex_ + number;
}

FolderRecord Store::FolderFrom(const Statement& row) {
  FolderRecord folder;
  folder.row = row.Int(0);
  // A NULL parent, as top-level folders have, reads as 0.
  folder.parent = row.Int(1);
  folder.name = row.Text(2);
  folder.kind = static_cast<FolderKind>(row.Int(3));
  folder.webViewOn = row.Int(4) != 0;
  folder.entryId = row.Text(5);
  return folder;
}

std::vector<FolderRecord> Store::Folders() {
  std::vector<FolderRecord> folders;
  Statement select(db_, (std::string(kFolderColumns) + "ORDER BY id").c_str());
  while (select.Step()) folders.push_back(FolderFrom(select));
  return folders;
}

std::optional<FolderRecord> Store::DefaultFolder(FolderKind kind) {
  // User folders are never defaults; for other kinds, the lowest row of that kind wins.
  if (kind == FolderKind::kUser) return std::nullopt;
  Statement select(db_, (std::string(kFolderColumns) + "WHERE kind = ? ORDER BY id LIMIT 1").c_str());
  select.Bind(1, static_cast<std::int64_t>(kind));
  if (!select.Step()) return std::nullopt;
  return FolderFrom(select);
}

std::optional<FolderRecord> Store::FolderByName(const std::string& name) {
  // A folder of exactly this name comes before one that differs in case only.
  Statement select(
      db_, (std::string(kFolderColumns) + "WHERE name = ? COLLATE NOCASE ORDER BY name = ? DESC, id LIMIT 1")
               .c_str());
  select.Bind(1, name).Bind(2, name);
  if (!select.Step()) return std::nullopt;
  return FolderFrom(select);
}

std::optional<FolderRecord> Store::FolderByEntryId(const std::string& entryId) {
  Statement select(db_, (std::string(kFolderColumns) + "WHERE entry_id = ?").c_str());
  // Ids are stored in upper case, so the lookup ignores the case of the hex letters.
  select.Bind(1, Upper(entryId));
  if (!select.Step()) return std::nullopt;
  return FolderFrom(select);
}

std::optional<FolderRecord> Store::FolderByRow(std::int64_t row) {
  Statement select(db_, (std::string(kFolderColumns) + "WHERE id = ?").c_str());
  select.Bind(1, row);
  if (!select.Step()) return std::nullopt;
  return FolderFrom(select);
}

std::optional<FolderRecord> Store::AddFolder(const std::string& name, std::int64_t parent) {
  // Parent 0 means the top level; any other parent must be an existing folder row. An empty name
  // is refused.
  if (name.empty() || (parent != 0 && !FolderByRow(parent))) return std::nullopt;
  std::string error;
  // IMMEDIATE takes the write lock up front, so the insert and its entry id update commit together
  // or not at all.
  if (!db_.Exec("BEGIN IMMEDIATE", &error)) return std::nullopt;
  bool ok = Statement(db_, "INSERT INTO folders (parent, name, kind) VALUES (?, ?, ?)")
                .Bind(1, parent)
                .Bind(2, name)
                .Bind(3, static_cast<std::int64_t>(FolderKind::kUser))
                .Run();
  // This is read even if the insert failed, but the update is skipped then because ok is false.
  const std::int64_t row = db_.LastRowId();
  ok = ok && Statement(db_, "UPDATE folders SET entry_id = ? WHERE id = ?")
                 .Bind(1, MakeEntryId('F', row))
                 .Bind(2, row)
                 .Run();
  if (!ok || !db_.Exec("COMMIT", &error)) {
    db_.Exec("ROLLBACK", &error);
    return std::nullopt;
  }
  // The folder is read back so the record carries the entry id just set.
  return FolderByRow(row);
}

bool Store::SetWebView(std::int64_t folder, bool on) {
  // This is true even when no folder has that row, because an UPDATE matching nothing still
  // completes.
  return Statement(db_, "UPDATE folders SET web_view = ? WHERE id = ?")
      .Bind(1, std::int64_t{on ? 1 : 0})
      .Bind(2, folder)
      .Run();
}

// Expects select to yield id, folder, message_class and entry_id, in that order. It answers false
// when there is no row or when any child query fails.
bool Store::Load(Statement& select, ItemRecord* item) {
  if (!select.Step()) return false;
  item->row = select.Int(0);
  item->folder = select.Int(1);
  item->messageClass = select.Text(2);
  item->entryId = select.Text(3);
  Statement fields(db_, "SELECT name, value FROM fields WHERE item = ?");
  fields.Bind(1, item->row);
  while (fields.Step()) item->fields[fields.Text(0)] = fields.Text(1);
  Statement attachments(
      db_, "SELECT source, type, position, display_name FROM attachments WHERE item = ? ORDER BY id");
  attachments.Bind(1, item->row);
  while (attachments.Step()) {
    item->attachments.push_back({attachments.Text(0), static_cast<long>(attachments.Int(1)),
                                 static_cast<long>(attachments.Int(2)), attachments.Text(3)});
  }
  Statement links(db_, "SELECT target FROM links WHERE item = ? ORDER BY id");
  links.Bind(1, item->row);
  while (links.Step()) item->links.push_back(links.Text(0));
  Statement recipients(db_, "SELECT name, address FROM recipients WHERE item = ? ORDER BY id");
  recipients.Bind(1, item->row);
  while (recipients.Step()) item->recipients.push_back({recipients.Text(0), recipients.Text(1)});
  return !fields.failed() && !attachments.failed() && !links.failed() && !recipients.failed();
}

// Items that fail to load are left out, unlike ItemsMatching, which fails as a whole.
std::vector<ItemRecord> Store::ItemsOf(std::int64_t folder) {
  std::vector<ItemRecord> items;
  Statement ids(db_, "SELECT id FROM items WHERE folder = ? ORDER BY id");
  ids.Bind(1, folder);
  while (ids.Step()) {
    Statement select(db_, "SELECT id, folder, message_class, entry_id FROM items WHERE id = ?");
    select.Bind(1, ids.Int(0));
    ItemRecord item;
    if (Load(select, &item)) items.push_back(std::move(item));
  }
  return items;
}

// The filter's placeholders are numbered from 2, since parameter 1 is the folder. Each value binds
// as whichever type its variant holds.
bool Store::ItemsMatching(std::int64_t folder, const ItemFilter& filter, std::vector<ItemRecord>* items) {
  items->clear();
  const std::string sql = "SELECT id FROM items WHERE folder = ? AND (" + filter.sql + ") ORDER BY id";
  Statement ids(db_, sql.c_str());
  ids.Bind(1, folder);
  int index = 2;
  for (const auto& value : filter.values) {
    std::visit([&](const auto& v) { ids.Bind(index, v); }, value);
    ++index;
  }
  std::vector<std::int64_t> rows;
  while (ids.Step()) rows.push_back(ids.Int(0));
  if (ids.failed()) return false;
  for (std::int64_t row : rows) {
    Statement select(db_, "SELECT id, folder, message_class, entry_id FROM items WHERE id = ?");
    select.Bind(1, row);
    ItemRecord item;
    if (!Load(select, &item)) {
      items->clear();
      return false;
    }
    items->push_back(std::move(item));
  }
  return true;
}

std::optional<ItemRecord> Store::FindItem(const std::string& entryId) {
  Statement select(db_, "SELECT id, folder, message_class, entry_id FROM items WHERE entry_id = ?");
  // Upper-casing matches the upper-case hex of stored ids.
  select.Bind(1, Upper(entryId));
  ItemRecord item;
  if (!Load(select, &item)) return std::nullopt;
  return item;
}

// Row 0 means a new item: it is inserted into item.folder and given an entry id. An existing
// item's child rows are all deleted and rewritten from item, so anything removed from the record
// is removed from the store.
bool Store::Save(ItemRecord& item) {
  std::string error;
  if (!db_.Exec("BEGIN IMMEDIATE", &error)) return false;
  bool ok = true;
  std::int64_t row = item.row;
  if (row == 0) {
    ok = Statement(db_, "INSERT INTO items (folder, message_class) VALUES (?, ?)")
             .Bind(1, item.folder)
             .Bind(2, item.messageClass)
             .Run();
    row = db_.LastRowId();
    ok = ok && Statement(db_, "UPDATE items SET entry_id = ? WHERE id = ?")
                   .Bind(1, MakeEntryId('I', row))
                   .Bind(2, row)
                   .Run();
  } else {
    ok = Statement(db_, "UPDATE items SET folder = ?, message_class = ? WHERE id = ?")
             .Bind(1, item.folder)
             .Bind(2, item.messageClass)
             .Bind(3, row)
             .Run();
    // The children are deleted by hand, because ON DELETE CASCADE only fires when the items row
    // itself is deleted.
    for (const char* sql : {"DELETE FROM fields WHERE item = ?", "DELETE FROM attachments WHERE item = ?",
                            "DELETE FROM links WHERE item = ?", "DELETE FROM recipients WHERE item = ?"}) {
      ok = ok && Statement(db_, sql).Bind(1, row).Run();
    }
  }
  for (const auto& [name, value] : item.fields) {
    if (!ok) break;
    // Empty values are not stored, so an emptied field reads back as absent.
    if (value.empty()) continue;
    ok = Statement(db_, "INSERT INTO fields (item, name, value) VALUES (?, ?, ?)")
             .Bind(1, row)
             .Bind(2, name)
             .Bind(3, value)
             .Run();
  }
  for (const Attachment& a : item.attachments) {
    if (!ok) break;
    ok = Statement(
             db_,
             "INSERT INTO attachments (item, source, type, position, display_name) VALUES (?, ?, ?, ?, ?)")
             .Bind(1, row)
             .Bind(2, a.source)
             .Bind(3, std::int64_t{a.type})
             .Bind(4, std::int64_t{a.position})
             .Bind(5, a.displayName)
             .Run();
  }
  for (const std::string& target : item.links) {
    if (!ok) break;
    ok = Statement(db_, "INSERT INTO links (item, target) VALUES (?, ?)").Bind(1, row).Bind(2, target).Run();
  }
  for (const Recipient& r : item.recipients) {
    if (!ok) break;
    ok = Statement(db_, "INSERT INTO recipients (item, name, address) VALUES (?, ?, ?)")
             .Bind(1, row)
             .Bind(2, r.name)
             .Bind(3, r.address)
             .Run();
  }
  if (!ok || !db_.Exec("COMMIT", &error)) {
    db_.Exec("ROLLBACK", &error);
    return false;
  }
  // The record gets its row and entry id only after the commit, so a failed save leaves it marked
  // as new.
  if (item.row == 0) {
    item.row = row;
    item.entryId = MakeEntryId('I', row);
  }
  return true;
}

}  // namespace kt::outlookhost
