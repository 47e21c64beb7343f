// The ACT! host's state: its database and what its user sees (the open
// views, the current view, the contacts looked up, the current contact, the
// selection of each list, the group shown and its tab), and the automation
// classes through which other programs reach it.
//
// Everything here runs on one thread (the host's object thread): the
// automation objects and the script commands read and change it there.
//
// Lists (what a view's list shows, row by row):
//   contact list   the contacts looked up (all contacts when none are)
//   tasks          every activity
//   group contacts, group activities   the members of the group shown
//   notes          the history entries and attachments of the current contact
// A list's selection is kept by record id, so rows that move keep it.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "act_host/store.h"
#include "com/classes.h"

namespace kt::act_host {

// Class ids the host serves ("ACTOLE.APPOBJECT", "ACTOLE.DATABASE", "ACTOLE.AUXCMDS").
inline constexpr CLSID kAppObjectClsid = kt::com::Guid("{8E4C2A61-5B7D-4F19-A3C2-1D6E9B0F4A71}");
inline constexpr CLSID kDatabaseClsid = kt::com::Guid("{8E4C2A62-5B7D-4F19-A3C2-1D6E9B0F4A71}");
inline constexpr CLSID kAuxCommandsClsid = kt::com::Guid("{8E4C2A63-5B7D-4F19-A3C2-1D6E9B0F4A71}");

// One call a program made on the auxiliary commands object.
struct AuxCall {
  DISPID dispid = 0;
  long n = 0;  // the number that members 7 and 8 take; 0 for the others
  std::string name;
};

// View types, as the views collection and member 1105 give them.
enum ViewType : int {
  kContactView = 1,
  kContactListView = 2,
  kGroupsView = 3,
  kTaskView = 4,
  kEmailView = 6,
};

enum class ListKind { kContactList, kTasks, kGroupContacts, kGroupActivities, kNotes };

inline constexpr char kNotesTab[] = "Notes/History";
inline constexpr char kContactsTab[] = "Contacts";
inline constexpr char kActivitiesTab[] = "Activities";

class Host : public std::enable_shared_from_this<Host> {
 public:
  explicit Host(std::unique_ptr<Store> store);

  Store& store() { return *store_; }

  // The database: loaded or not, and its name.
  bool loaded = true;
  std::string DatabaseName() const;

  // Views.
  bool IsOpen(int type) const { return open_views_.count(type) != 0; }
  // Opens a view of `type` (when it is one the host has) and makes it current.
  bool OpenView(int type);
  void CloseView(int type);
  int current_view = kContactView;
  std::map<int, int> view_mode;  // member 1117 of each view type

  // The contacts looked up (all of them when none were) and the current one.
  std::vector<std::string> LookedUp() const;
  // Looks up the contacts among `ids` that exist; false (nothing changed) when none does.
  bool LookUp(const std::vector<std::string>& ids);
  void LookUpAll();
  std::string CurrentContact() const;
  bool ShowContact(const std::string& id);
  std::string contact_tab;

  // Groups view.
  std::string current_group;
  std::string group_tab = kContactsTab;

  // E-mail view and the user object.
  std::string email_user;

  // Every call made on the auxiliary commands objects, in order (the
  // commands themselves are in the store).
  std::vector<AuxCall> aux_calls;

  // Lists: rows (record ids) and the selection. `owner`: the group or contact
  // the list belongs to.
  std::vector<std::string> Rows(ListKind kind, const std::string& owner) const;
  // The record id of one row ("" when there is no such row), without making
  // the whole list: a loop over a list of thousands reads each row in turn.
  std::string RowAt(ListKind kind, const std::string& owner, long row) const;
  std::set<std::string>& Selection(ListKind kind, const std::string& owner);

  // The classes to serve, or to register in this process for tests.
  std::vector<kt::com::ClassEntry> Classes();

 private:
  std::unique_ptr<Store> store_;
  std::set<int> open_views_{kContactView};
  std::vector<std::string> lookup_;
  bool lookup_all_ = true;
  std::size_t current_ = 0;
  std::map<std::string, std::set<std::string>> selections_;
};

// Makes the host's automation objects (objects.cpp).
HRESULT CreateApplication(std::shared_ptr<Host> host, REFIID riid, void** ppv);
HRESULT CreateDatabase(std::shared_ptr<Host> host, REFIID riid, void** ppv);
HRESULT CreateAuxCommands(std::shared_ptr<Host> host, REFIID riid, void** ppv);

// Starts the auxiliary command `name` as the user's pick of it in the menu
// does (aux_command_run.cpp): its program with the arguments that follow the
// program in its command line, in its folder, without a shell. "" when it
// started, else why not.
std::string RunAuxCommand(Host& host, const std::string& name);

}  // namespace kt::act_host
