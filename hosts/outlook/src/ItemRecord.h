// What the store holds: folders and items (a message class, named fields,
// attachments, links to other items and a mail's recipients), as plain records the automation
// objects and the script read and change on the host's object thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kt::outlookhost {

// A folder's default kind, numbered as GetDefaultFolder takes it.
// A folder the user made has none (kUser).
enum class FolderKind : long {
  kUser = 0,
  kOutbox = 4,
  kSentMail = 5,
  kInbox = 6,
  kCalendar = 9,
  kContacts = 10,
  kJournal = 11,
  kDrafts = 16,
};

struct FolderRecord {
  std::int64_t row = 0;
  std::string entryId;      // upper-case hex
  std::int64_t parent = 0;  // 0: the top of the store
  std::string name;
  FolderKind kind = FolderKind::kInbox;
  bool webViewOn = false;
};

struct Attachment {
  std::string source;
  long type = 1;
  long position = 0;
  std::string displayName;
};

// One recipient of a mail: the display name and the address (an SMTP address,
// or the X.500-style address of an Exchange user).
struct Recipient {
  std::string name;
  std::string address;
  bool operator==(const Recipient&) const = default;
};

struct ItemRecord {
  std::int64_t row = 0;  // 0 until the item is saved
  std::string entryId;   // upper-case hex; empty until saved
  std::int64_t folder = 0;
  std::string messageClass;
  std::map<std::string, std::string> fields;  // by field name; an absent field reads as empty
  std::vector<Attachment> attachments;
  std::vector<std::string> links;     // EntryIDs of linked items
  std::vector<Recipient> recipients;  // a mail's, in their order
  bool changed = false;               // changed through automation since it was loaded or saved

  std::string Field(const std::string& name) const {
    auto it = fields.find(name);
    return it == fields.end() ? std::string() : it->second;
  }
};

}  // namespace kt::outlookhost
