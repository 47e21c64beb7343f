// The host's message store in SQLite: one store (its StoreID), its folders and
// their items with fields, attachments and links. EntryIDs and the StoreID are
// binary identifiers shown as upper-case hex: a StoreID is 4 zero bytes and
// the store's 16 random bytes; an EntryID is 4 zero bytes, the store's 16
// bytes and the 8-byte row number of the folder or item (folders and items
// count apart, told apart by one marker byte in front of the number).
//
// Only the host's object thread uses a Store. Every value goes to SQL as a
// bound parameter.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ItemRecord.h"
#include "Sqlite.h"

namespace kt::outlookhost {

// A condition on a row of the table `items` for ItemsMatching: SQL made of
// fixed pieces only (never of a value), with every value it compares bound
// as a parameter, in the order of its "?" marks. Besides SQLite's own, it may
// call item_kind(message_class), the ItemKind bits of a message class.
struct ItemFilter {
  std::string sql;
  std::vector<std::variant<std::string, std::int64_t>> values;
};

class Store {
 public:
  // Opens or creates the store file with its default folders; null with the
  // reason in *error when it cannot.
  static std::unique_ptr<Store> Open(const std::string& path, std::string* error);

  const std::string& StoreId() const { return store_id_; }

  std::vector<FolderRecord> Folders();
  std::optional<FolderRecord> DefaultFolder(FolderKind kind);
  // By name, without regard to case ("Sent Items").
  std::optional<FolderRecord> FolderByName(const std::string& name);
  std::optional<FolderRecord> FolderByEntryId(const std::string& entryId);
  std::optional<FolderRecord> FolderByRow(std::int64_t row);
  // A new folder the user makes, below `parent` (0: at the top); nothing
  // when the name is empty, the parent is unknown or the store refused it.
  std::optional<FolderRecord> AddFolder(const std::string& name, std::int64_t parent);
  bool SetWebView(std::int64_t folder, bool on);

  std::vector<ItemRecord> ItemsOf(std::int64_t folder);
  // The items of the folder that meet the filter, in store order; false when
  // the query failed (nothing is then in *items).
  bool ItemsMatching(std::int64_t folder, const ItemFilter& filter, std::vector<ItemRecord>* items);
  // The item with this EntryID (hex, any case); nothing when there is none.
  std::optional<ItemRecord> FindItem(const std::string& entryId);
  // Writes the item whole (fields, attachments, links) in one transaction;
  // a new item gets its row and EntryID. False when the store refused it.
  bool Save(ItemRecord& item);

  std::string LastError() const { return db_.LastError(); }

 private:
  Store() = default;
  bool Init(std::string* error);
  std::string MakeEntryId(char marker, std::int64_t row) const;
  bool Load(Statement& select, ItemRecord* item);
  static FolderRecord FolderFrom(const Statement& row);

  Database db_;
  std::string store_id_;
  std::string store_uid_hex_;  // the store's 16 bytes as hex
};

// Upper-case hex of bytes, and back (false for odd length or a non-hex digit).
std::string ToHex(const unsigned char* bytes, std::size_t size);
bool FromHex(const std::string& hex, std::vector<unsigned char>* bytes);

}  // namespace kt::outlookhost
