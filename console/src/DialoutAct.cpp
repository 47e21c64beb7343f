// ACT!: the contacts the moderator is looking at onto the call list.
#include "DialoutAct.h"

#include <functional>
#include <string>

#include "client/LogMessage.h"
#include "client/ProgressPopup.h"
#include "client/RunningProcesses.h"
#include "console/Dialout.h"

using namespace kt::console;
using kt::act::Object;
using kt::act::Variant;
namespace dispid = kt::act::dispid;
namespace field = kt::act::field;

namespace kt::console {

bool ActProcessRunning() { return ::CountRunningProcesses("act.exe", 0) == 1; }

HRESULT CreateActObject(const char* prog_id, Object* object, const char* caller) {
  const HRESULT hr = kt::act::CreateObject(prog_id, object);
  if (FAILED(hr)) LogMessage("ACT! did not answer (error 0x%08X): nothing is done (%s())", hr, caller);
  return hr;
}

void LogActFailure(Object& object, const char* caller) {
  const HRESULT hr = object.TakeFailure();
  if (FAILED(hr)) LogMessage("ACT! did not answer a call (error 0x%08X): the work stops (%s())", hr, caller);
}

}  // namespace kt::console

namespace {

constexpr std::size_t kIdLength = kt::act::kRecordIdLength;

// The ACT! fields of a contact in the order of the import's record; 0: an empty text.
constexpr long kImportFields[] = {field::kName,      field::kCompany,   field::kBusiness, field::kBusiness2,
                                  field::kMobile,    field::kHome,      field::kOther,    field::kSecondary,
                                  field::kSecondary, field::kSecondary, field::kPager,    field::kSecondary};

// The 12-character ids of a list of ids; a shorter rest is no id.
std::vector<std::string> SplitIds(const std::string& ids) {
  std::vector<std::string> out;
  for (std::size_t at = 0; at + kIdLength <= ids.size(); at += kIdLength)
    out.push_back(ids.substr(at, kIdLength));
  return out;
}

// Imports one contact whose fields `read` gives; the import's row or -1.
// *failed is set (and nothing imported) when a call to ACT! failed on the way:
// a contact read half is no contact.
int ImportActContact(CDialout& panel, Object& source, const std::function<std::string(long)>& read,
                     bool* failed) {
  ImportedContact contact;
  for (std::size_t i = 0; i < std::size(kImportFields); ++i) contact[i] = read(kImportFields[i]);
  const std::string email = read(field::kEmail);  // read last
  if (FAILED(source.Failure())) {
    *failed = true;
    return -1;
  }
  contact[kContactEmail1] = email;
  if (email.find('@') != std::string::npos) contact[kContactDefaultEmail] = email;
  const int row = panel.ImportContact(contact);
  LogMessage(row < 0 ? "Couldn't add contact to call list [%s | %s]"
                     : "Successfully added contact to call list [%s | %s]",
             contact[kContactName].c_str(), contact[kContactCompany].c_str());
  return row;
}

// Imports row `row` of `list`.
int ImportActRow(CDialout& panel, Object& list, int row, bool* failed) {
  return ImportActContact(
      panel, list,
      [&](long number) {
        return list.Text(dispid::kListField, {Variant(static_cast<int>(number)), Variant(row)}, kActFieldMax);
      },
      failed);
}

// The contact ids (field 40) of the selected rows of a task or activity list.
std::string SelectedContactIds(Object& list) {
  std::string contacts;
  for (const std::string& id : SplitIds(list.Text(dispid::kSelectedIds, {}, kActIdsMax))) {
    const long row = list.Long(dispid::kRowOfId, {Variant(id)});
    if (row < 0) continue;
    const std::string contact = list.Text(
        dispid::kListField,
        {Variant(static_cast<int>(field::kContactRecordId)), Variant(static_cast<int>(row))}, kIdLength + 1);
    // Another length would shift every id after it.
    if (contact.size() == kIdLength) contacts += contact;
  }
  return contacts;
}

// Runs `import`, which imports many contacts and answers the DataId of the
// last one's party (-1: that one was not imported), as one batch: the store's
// file is written and the call list sorted once, at its end. Answers that
// party's call-list row then, or -1.
int ImportInOneGo(CDialout& panel, const std::function<int()>& import) {
  int data_id = -1;
  {
    CDialout::ImportBatch batch(panel);
    data_id = import();
  }
  return data_id < 0 ? -1 : panel.Parties().FindByDataId(data_id);
}

// The DataId of the party on call-list row `row`; -1 for none. Rows move
// (a box in the middle of an import lets the list sort), DataIds do not.
int PartyOf(CDialout& panel, int row) { return row < 0 ? -1 : panel.Parties().GetDataId(row); }

// Looks `ids` up in the contact view and imports every row of the contact
// list view (opened when it is not); a progress window over more than five
// rows when `progress_text` is given. `task_view`: the task view to show
// again when the contact list view had to be opened.
int ImportLookedUp(CDialout& panel, Object& views, const std::string& ids, const char* progress_text,
                   Object* task_view) {
  Object contact_view =
      views.Child(dispid::kViewOfType, {Variant(true), Variant(SHORT{kt::act::kViewContact})});
  contact_view.Call(dispid::kLookUpIds, {Variant(ids)});
  Object list_view = views.Child(dispid::kViewOfType, {Variant(true), Variant(kt::act::kTypeContactList)});
  if (!list_view) {
    list_view =
        views.Child(dispid::kOpenView, {Variant(kt::act::kTypeContactList), Variant("contactlistview")});
    if (task_view && !task_view->Bool(dispid::kTaskView1101)) task_view->Call(dispid::kTaskView1107);
  }
  Object list = list_view.Child(dispid::kViewList);
  const long count = list.Long(dispid::kRowCount, {}, 0);
  return ImportInOneGo(panel, [&] {
    CProgressPopup progress;
    if (progress_text && count > 5 && progress.Create(nullptr, progress_text, 1)) {
      progress.SetRange(0, static_cast<int>(count), 1);
      progress.SetText("%s", progress_text);
    }
    list.Call(dispid::kList1813);
    int last = -1;
    bool failed = FAILED(list.Failure());
    for (long row = 0; row < count && !failed; ++row) {
      const int imported = ImportActRow(panel, list, static_cast<int>(row), &failed);
      if (!failed) last = PartyOf(panel, imported);
      progress.StepIt();
    }
    return last;
  });
}

}  // namespace

int CDialout::ImportActView(IDispatch* view_dispatch, IDispatch* views_dispatch) {
  auto failure = std::make_shared<HRESULT>(S_OK);
  Object view(view_dispatch, failure);
  Object views(views_dispatch, failure);
  LogMessage("Loading ACT contact info (if any)...");
  int result = -1;
  bool failed = false;
  switch (view.Long(dispid::kViewKind, {}, 0)) {
    case kt::act::kViewContact:
      LogMessage("User is viewing a contact item");
      result = ImportActContact(
          *this, view,
          [&](long number) {
            return view.Text(dispid::kFieldOfCurrent, {Variant(static_cast<int>(number))}, kActFieldMax);
          },
          &failed);
      break;
    case kt::act::kViewContactList: {
      LogMessage("User is viewing contact listing");
      Object list = view.Child(dispid::kViewList);
      if (list.Long(dispid::kSelectedRow) < 0) break;
      std::string ids = list.Text(dispid::kSelectedIds, {}, kActIdsMax);
      if (ids.empty()) break;
      result = ImportLookedUp(*this, views, ids, "Adding selected ACT! contacts...", nullptr);
      break;
    }
    case kt::act::kViewTaskList: {
      LogMessage("User is viewing task list");
      Object tasks = view.Child(dispid::kTaskList);
      if (tasks.Long(dispid::kSelectedRow) < 0) break;
      // No contact behind the selection: nothing to look up (an empty look-up would list every contact).
      const std::string contacts = SelectedContactIds(tasks);
      if (contacts.empty()) break;
      result = ImportLookedUp(*this, views, contacts, nullptr, &view);
      break;
    }
    case kt::act::kViewGroups: {
      LogMessage("User is viewing groups");
      const std::string tab = view.Text(dispid::kShownTab, {}, kActFieldMax);
      if (tab == "Contacts") {
        view.Call(dispid::kShowTab, {Variant("Contacts")});
        Object list = view.Child(dispid::kGroupContacts);
        if (list.Long(dispid::kSelectedRow) < 0) break;
        result = ImportInOneGo(*this, [&] {
          int last = -1;
          for (const std::string& id : SplitIds(list.Text(dispid::kSelectedIds, {}, kActIdsMax))) {
            const long row = list.Long(dispid::kRowOfId, {Variant(id)});
            if (row < 0) continue;
            const int imported = ImportActRow(*this, list, static_cast<int>(row), &failed);
            if (failed) break;
            last = PartyOf(*this, imported);
          }
          return last;
        });
      } else if (tab == "Activities") {
        LogMessage("User is viewing activities");
        view.Call(dispid::kShowTab, {Variant("Activities")});
        Object list = view.Child(dispid::kGroupActivities);
        list.Long(dispid::kRowCount, {}, 0);
        if (list.Long(dispid::kSelectedRow) < 0) break;
        const std::string contacts = SelectedContactIds(list);
        if (contacts.empty()) break;
        result = ImportLookedUp(*this, views, contacts, nullptr, nullptr);
      }
      break;
    }
    default:
      break;
  }
  LogActFailure(view, "ImportActView");
  return result;
}

void CDialout::LoadActContacts() {
  if (!m_pMainWnd || !ActProcessRunning()) return;
  Object app;
  if (FAILED(CreateActObject(kt::act::kAppObjectProgId, &app, "LoadActContacts"))) return;
  if (!app.Bool(dispid::kDatabaseLoaded)) {
    LogActFailure(app, "LoadActContacts");
    return;
  }
  Object views = app.Child(dispid::kViews);
  Object view = views.Child(dispid::kCurrentView);
  const int row = view ? ImportActView(view.Get(), views.Get()) : -1;
  LogActFailure(app, "LoadActContacts");
  m_pMainWnd->BringToForeground();
  if (row < 0) return;
  if (!IsDialing()) {
    ClearSelection();
    SelectParty(row);
  }
  if (m_pMainWnd->m_nPendingAutoDial != 0)
    UsePartyNumber(m_pMainWnd->m_nPendingAutoDial, m_partyList.GetDataId(row));
}
