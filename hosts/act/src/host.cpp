/*
 * Keeps the host's user-side state over its store: the open and current views, the contacts a
 * look-up found with a position among them, and a selection of ids per list. A look-up holds
 * either an explicit list of ids or, after LookUpAll, stands for every contact in the store, read
 * anew at each call. Rows and RowAt build each list from this state and the store on every call.
 * Classes gives the three served classes factories bound to this host.
 */
#include "act_host/host.h"

#include <algorithm>

namespace kt::act_host {

namespace {

// Keys a selection by list kind and owner: a kind whose value is 2 with owner "x" gives "2:x", so
// two owners' lists of one kind keep separate selections.
std::string ListKey(ListKind kind, const std::string& owner) {
  return std::to_string(static_cast<int>(kind)) + ":" + owner;
}

}  // namespace

Host::Host(std::unique_ptr<Store> store) : store_(std::move(store)) {}

std::string Host::DatabaseName() const {
  std::string name = store_->Setting("database");
  return name.empty() ? "Contacts" : name;
}

bool Host::OpenView(int type) {
  switch (type) {
    case kContactView:
    case kContactListView:
    case kGroupsView:
    case kTaskView:
    case kEmailView:
      open_views_.insert(type);
      current_view = type;
      return true;
    default:
      return false;
  }
}

void Host::CloseView(int type) {
  if (type == kContactView) return;  // the contact view is always there
  open_views_.erase(type);
  // Closing the current view falls back to the contact view, which CloseView does not close.
  if (current_view == type) current_view = kContactView;
}

std::vector<std::string> Host::LookedUp() const {
  if (lookup_all_) return store_->Ids(RecordType::kContact);
  // LookUp kept contacts only, and records are never deleted.
  return lookup_;
}

bool Host::LookUp(const std::vector<std::string>& ids) {
  std::vector<std::string> found;
  for (const std::string& id : ids) {
    auto record = store_->Get(id);
    // Missing ids and non-contact records are dropped, and repeats keep their first place; when
    // nothing is left, the previous look-up and position stay as they were.
    if (!record || record->type != RecordType::kContact) continue;
    if (std::find(found.begin(), found.end(), id) == found.end()) found.push_back(id);
  }
  if (found.empty()) return false;
  lookup_ = std::move(found);
  lookup_all_ = false;
  current_ = 0;
  return true;
}

void Host::LookUpAll() {
  lookup_.clear();
  lookup_all_ = true;
  current_ = 0;
}

std::string Host::CurrentContact() const {
  const std::vector<std::string> ids = LookedUp();
  if (ids.empty()) return {};
  // current_ is clamped to the last id, e.g. position 5 with 3 ids gives ids[2], since an
  // all-contacts list is read anew at each call.
  return ids[std::min(current_, ids.size() - 1)];
}

bool Host::ShowContact(const std::string& id) {
  std::vector<std::string> ids = LookedUp();
  auto at = std::find(ids.begin(), ids.end(), id);
  // An id outside the look-up widens it to all contacts and searches again; if the id is still
  // absent, the widened look-up stays, at position 0.
  if (at == ids.end()) {
    LookUpAll();
    ids = LookedUp();
    at = std::find(ids.begin(), ids.end(), id);
    if (at == ids.end()) return false;
  }
  current_ = static_cast<std::size_t>(at - ids.begin());
  return true;
}

std::vector<std::string> Host::Rows(ListKind kind, const std::string& owner) const {
  switch (kind) {
    case ListKind::kContactList:
      return LookedUp();
    case ListKind::kTasks:
      return store_->Ids(RecordType::kActivity);
    case ListKind::kGroupContacts:
      return store_->Members(owner, RecordType::kContact);
    case ListKind::kGroupActivities:
      return store_->Members(owner, RecordType::kActivity);
    case ListKind::kNotes: {
      // History entries and attachments together, in the order they were made.
      std::vector<std::string> rows = store_->Owned(owner, RecordType::kHistory);
      std::vector<std::string> files = store_->Owned(owner, RecordType::kAttachment);
      rows.insert(rows.end(), files.begin(), files.end());
      // Ordering compares ids as text from their second character on, so "h3" sorts before "a5".
      std::sort(rows.begin(), rows.end(), [](const std::string& a, const std::string& b) {
        return a.substr(1) < b.substr(1);  // ids share one sequence after their type letter
      });
      return rows;
    }
  }
  return {};
}

std::string Host::RowAt(ListKind kind, const std::string& owner, long row) const {
  if (row < 0) return {};
  const auto at = static_cast<std::size_t>(row);
  // An explicit look-up is indexed in place; otherwise Rows builds the list, which for all
  // contacts reads the store.
  if (kind == ListKind::kContactList && !lookup_all_)
    return at < lookup_.size() ? lookup_[at] : std::string();
  const std::vector<std::string> rows = Rows(kind, owner);
  return at < rows.size() ? rows[at] : std::string();
}

std::set<std::string>& Host::Selection(ListKind kind, const std::string& owner) {
  // The first request for a key adds an empty set, so a list starts with nothing selected.
  return selections_[ListKey(kind, owner)];
}

std::vector<kt::com::ClassEntry> Host::Classes() {
  // The factories keep only a weak reference, so they do not keep the host alive; once it is gone,
  // a create request fails with CO_E_SERVER_EXEC_FAILURE.
  std::weak_ptr<Host> self = weak_from_this();
  auto make = [self](HRESULT (*create)(std::shared_ptr<Host>, REFIID, void**)) {
    return [self, create](REFIID riid, void** ppv) -> HRESULT {
      auto host = self.lock();
      if (!host) return CO_E_SERVER_EXEC_FAILURE;
      return create(std::move(host), riid, ppv);
    };
  };
  return {{kAppObjectClsid, "ACTOLE.APPOBJECT", make(&CreateApplication)},
          {kDatabaseClsid, "ACTOLE.DATABASE", make(&CreateDatabase)},
          {kAuxCommandsClsid, "ACTOLE.AUXCMDS", make(&CreateAuxCommands)}};
}

}  // namespace kt::act_host
