// ACT!: the history note a party's completed or attempted call leaves on the
// party's ACT! contact.
#include <cstdio>
#include <string>

#include "CallNoteFacts.h"
#include "DialoutAct.h"
#include "client/LogMessage.h"
#include "client/TessarovalApp.h"
#include "console/Dialout.h"
#include "win32/string_compare.h"

using namespace kt::console;
using kt::act::Object;
using kt::act::Variant;
namespace dispid = kt::act::dispid;
namespace field = kt::act::field;

namespace {

// This file from the install folder is attached to the note of a recorded call. The new
// attachment's row is recognised by its name field equalling this text.
constexpr char kViewrecFile[] = "viewrec.qvc";

// The comparison ignores case.
bool SameText(const std::string& a, const std::string& b) { return kt::text::EqualNoCase(a, b); }

// Whether the contact the contact view shows is the party's.
bool ShowsParty(Object& view, const std::string& name, const std::string& company) {
  const std::string shown_name =
      view.Text(dispid::kFieldOfCurrent, {Variant(static_cast<int>(field::kName))}, kActFieldMax);
  const std::string shown_company =
      view.Text(dispid::kFieldOfCurrent, {Variant(static_cast<int>(field::kCompany))}, kActFieldMax);
  // Both fields must match. A party whose name was cleared matches only a contact with an empty
  // name field.
  return SameText(shown_name, name) && SameText(shown_company, company);
}

// Searches the database for the party and, when it holds such a contact,
// looks it up in the contact view; whether the view then shows the party.
bool SearchDatabase(Object& app, Object& view, const std::string& name, const std::string& company) {
  Object db;
  // A separate database object opens the database the application has loaded; if it cannot be
  // created or does not open, the search answers false.
  if (FAILED(CreateActObject(kt::act::kDatabaseProgId, &db, "WriteActCallNote"))) return false;
  db.Call(dispid::kDbOpen, {Variant(app.Text(dispid::kDatabaseName, {}, kActFieldMax))});
  if (!db.Bool(dispid::kDbIsOpen)) return false;
  // With no name, the search is by company; otherwise it is by name alone.
  const long number = name.empty() ? field::kCompany : field::kName;
  const std::string& value = name.empty() ? company : name;
  long count = 0;
  {
    Object table = db.Child(dispid::kDbContactTable);
    table.Call(dispid::kTableLookUp,
               {Variant(static_cast<SHORT>(number)), Variant(value), Variant(SHORT{1})});
    table.Call(dispid::kTableFirst);
    count = table.Long(dispid::kTableCount, {}, 0);
  }  // the table is closed before the database
  db.Call(dispid::kDbClose);
  // With no match, the view is not asked to look anything up.
  if (count <= 0) return false;
  view.Call(dispid::kLookUpValue, {Variant(static_cast<int>(number)), Variant(value), Variant(SHORT{3})});
  // The look-up searches one field only, so ShowsParty checks both name and company on the contact
  // the view lands on.
  return ShowsParty(view, name, company);
}

// Writes the note on the contact the contact view shows.
void WriteNote(Object& view, const CallNoteFacts& call, const std::string& app_name) {
  // The Notes/History tab is selected first, because the new entry's row is then found in that
  // tab's list.
  view.Call(dispid::kSelectTab, {Variant("Notes/History")});
  const std::string entry =
      view.Text(dispid::kNewHistory, {Variant(static_cast<SHORT>(call.completed ? 1 : 0))}, kActFieldMax);
  Object notes = view.Child(dispid::kTabList);
  const long row = notes.Long(dispid::kRowOfId, {Variant(entry)});
  if (entry.empty() || row < 0) {
    LogMessage("ACT! made no history entry: the call note is not written (WriteActCallNote())");
    return;
  }
  std::string text;
  if (call.completed) {
    text = "[" + app_name + " Desktop / Call Duration: " + call.duration +
           "]\r\n\r\nDETAILS:\r\nCall made to: " + call.number;
    if (call.recorded) text += call.RecordingIdText();
  } else {
    text = "[" + app_name + " Desktop]\r\n\r\nDETAILS:\r\nCall attempted to: " + call.number;
  }
  notes.Call(dispid::kSetListField,
             {Variant(static_cast<int>(field::kName)), Variant(static_cast<int>(row)), Variant(text)});
  // An attempted call gets neither an attachment nor the closing kList1825 call.
  if (!call.completed) return;
  if (call.recorded) {
    const std::string attachment =
        view.Text(dispid::kNewAttachment, {Variant(kt::client::InstallFilePath(kViewrecFile))}, kActFieldMax);
    const long file_row = notes.Long(dispid::kRowOfId, {Variant(attachment)});
    // The attachment's row is renamed only when its name field is exactly the attached file's
    // name.
    if (file_row >= 0 &&
        notes.Text(dispid::kListField,
                   {Variant(static_cast<int>(field::kName)), Variant(static_cast<int>(file_row))},
                   kActFieldMax) == kViewrecFile) {
      notes.Call(dispid::kSetListField,
                 {Variant(static_cast<int>(field::kName)), Variant(static_cast<int>(file_row)),
                  Variant("Call Recording for \"" + call.recording + "\" ")});
    }
  }
  notes.Call(dispid::kList1825);
}

}  // namespace

// This returns at once when there is no main window, when no contact manager is set up (default 0
// and not multiple), or when act.exe is not counted as running exactly once.
void CDialout::WriteActCallNote(int row, int completed) {
  if (!m_pMainWnd) return;
  const kt::client::ClientSettings& settings = m_pMainWnd->m_settings;
  if (settings.m_nDefaultContactMgr == 0 && !settings.m_bMultContactMgrs) return;
  if (!ActProcessRunning()) return;

  // The party's facts are read before ACT! is contacted.
  const CallNoteFacts call = ReadCallNoteFacts(*this, row, completed != 0);
  const std::string& name = call.name;
  const std::string& company = call.company;

  Object app;
  if (FAILED(CreateActObject(kt::act::kAppObjectProgId, &app, "WriteActCallNote"))) return;
  if (app.Bool(dispid::kDatabaseLoaded)) {
    Object views = app.Child(dispid::kViews);
    Object view = views.Child(dispid::kCurrentView);
    long kind = view.Long(dispid::kViewKind, {}, 0);
    // From a contact list, the panel switches to the contact view. It looks up the selection only
    // when exactly one record id is selected, since the ids string is then exactly one id long.
    if (kind == kt::act::kViewContactList) {
      std::string ids;
      Object list = view.Child(dispid::kViewList);
      if (list.Long(dispid::kSelectedRow) >= 0) ids = list.Text(dispid::kSelectedIds, {}, kActIdsMax);
      view = views.Child(dispid::kViewOfType, {Variant(false), Variant(SHORT{kt::act::kViewContact})});
      if (ids.size() == kt::act::kRecordIdLength) view.Call(dispid::kLookUpIds, {Variant(ids)});
      // A mode other than 1, or no answer, which reads as 1 by the default given, leads to the
      // view being asked to switch with true.
      if (view.Long(dispid::kViewMode, {}, 1) != 1) view.Call(dispid::kSetViewMode, {Variant(true)});
      kind = view.Long(dispid::kViewKind, {}, 0);
    }
    // The note is written only when the contact view shows the party already, or when the database
    // search makes it show the party.
    if (kind == kt::act::kViewContact &&
        (ShowsParty(view, name, company) || SearchDatabase(app, view, name, company))) {
      WriteNote(view, call, settings.m_szAppName);
    }
  }
  // Any ACT! call that failed along the way is logged. The main window is brought forward whether
  // or not a note was written.
  LogActFailure(app, "WriteActCallNote");
  m_pMainWnd->BringToForeground();
}
