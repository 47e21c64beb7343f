// The ACT! host's automation objects, called through the client's wrappers in
// this process, and its script.
#include <gtest/gtest.h>

#include <span>
#include <vector>

#include "act/automation.h"
#include "act_host_fixture.h"
#include "com/invoke.h"
#include "kt_test_root.h"

namespace {

using kt::act::Object;
using kt::act::Variant;
namespace dispid = kt::act::dispid;
namespace field = kt::act::field;

// Each test gets a new host over act.sqlite in its root. The host's classes are registered in this
// process, so CreateObject with the ACT! ProgIds reaches that host.
class ActObjectsTest : public KtTestRoot {
 protected:
  void SetUp() override {
    KtTestRoot::SetUp();
    // COM is started before the host registers its classes and before any object is created.
    // TearDown stops it last.
    CoInitialize(nullptr);
    // The host and its registrations must exist before CreateObject, or the ProgId would not reach
    // this host.
    objects_ = std::make_unique<ActHostObjects>((root_ / "act.sqlite").string());
    ASSERT_TRUE(SUCCEEDED(kt::act::CreateObject(kt::act::kAppObjectProgId, &app_)));
    views_ = app_.Child(dispid::kViews);
    ASSERT_TRUE(views_);
  }
  // The client's references are released first, then the host and its class registrations, and COM
  // is stopped only after that. This way no object outlives the host that serves it.
  void TearDown() override {
    views_ = Object();
    app_ = Object();
    objects_.reset();
    CoUninitialize();
  }
  std::string Script(const std::string& line) { return objects_->Script(line); }
  // The two arguments of kViewOfType are true and the view type. A type with no open view gives a
  // null Object, as View(2) and View(4) show.
  Object View(short type) { return views_.Child(dispid::kViewOfType, {Variant(true), Variant(type)}); }

  std::unique_ptr<ActHostObjects> objects_;
  Object app_;
  Object views_;
};

TEST_F(ActObjectsTest, ContactViewListsAndLookUps) {
  // Each "contact" command answers with the new record's 12-character id. Ids are joined without a
  // separator to pass several at once, as cy + bob does.
  const std::string ann = Script("contact 26=Ann 25=Acme 35=2125550100");
  const std::string bob = Script("contact 26=Bob 25=Bolt");
  const std::string cy = Script("contact 26=Cy");
  ASSERT_EQ(12u, ann.size());
  EXPECT_TRUE(app_.Bool(dispid::kDatabaseLoaded));
  EXPECT_EQ("Contacts", app_.Text(dispid::kDatabaseName));

  // The contact view is always there and current; the list view is not open yet.
  Object current = views_.Child(dispid::kCurrentView);
  // Before any look-up, the current view is kind 1 and shows the first contact added.
  EXPECT_EQ(1, current.Long(dispid::kViewKind));
  EXPECT_EQ("Ann", current.Text(dispid::kFieldOfCurrent, {Variant(26)}));
  // Field 74 was never set for Ann.
  EXPECT_EQ("", current.Text(dispid::kFieldOfCurrent, {Variant(74)}));  // empty field: empty text
  EXPECT_FALSE(View(2));

  // Looking ids up changes what the contact view and the contact list show.
  EXPECT_TRUE(SUCCEEDED(current.Call(dispid::kLookUpIds, {Variant(cy + bob)})));
  EXPECT_EQ("Cy", current.Text(dispid::kFieldOfCurrent, {Variant(26)}));
  // Opening the type-2 view also makes it the current view, which the next line checks through
  // kViewKind.
  Object list_view = views_.Child(dispid::kOpenView, {Variant(short{2}), Variant("contactlistview")});
  ASSERT_TRUE(list_view);
  EXPECT_EQ(2, views_.Child(dispid::kCurrentView).Long(dispid::kViewKind));
  Object list = list_view.Child(dispid::kViewList);
  EXPECT_EQ(2, list.Long(dispid::kRowCount));
  EXPECT_EQ("Bob", list.Text(dispid::kListField, {Variant(26), Variant(1)}));
  // Nothing is selected yet, so the selected row is -1 and the selected ids are empty.
  EXPECT_EQ(-1, list.Long(dispid::kSelectedRow));
  EXPECT_EQ("", list.Text(dispid::kSelectedIds));

  // Selection by the list's own member and by the script, read in row order.
  EXPECT_TRUE(SUCCEEDED(list.Call(dispid::kList1818, {Variant(1), Variant(true)})));
  EXPECT_EQ(1, list.Long(dispid::kSelectedRow));
  // "lookup all" refills the list with the three contacts in the order they were added: Ann is row
  // 0, Bob row 1 and Cy row 2.
  EXPECT_EQ("ok", Script("lookup all"));
  EXPECT_EQ("ok", Script("select list " + cy + " " + ann));
  // Cy was named before Ann, yet the selected row is 0 and the ids read ann + cy. Both follow the
  // rows, not the order of selection.
  EXPECT_EQ(0, list.Long(dispid::kSelectedRow));
  EXPECT_EQ(ann + cy, list.Text(dispid::kSelectedIds));
  EXPECT_EQ(2, list.Long(dispid::kRowOfId, {Variant(cy)}));
  // An id of the right form that no contact holds gives -1.
  EXPECT_EQ(-1, list.Long(dispid::kRowOfId, {Variant("C99999999999")}));

  // Look-up by value ignores case; an unknown row is an error, not a text.
  EXPECT_TRUE(
      SUCCEEDED(View(1).Call(dispid::kLookUpValue, {Variant(25), Variant("BOLT"), Variant(short{3})})));
  // The match is Bob, whose field 25 is "Bolt".
  EXPECT_EQ("Bob", View(1).Text(dispid::kFieldOfCurrent, {Variant(26)}));
  // Row 7 lies past the list's rows.
  EXPECT_TRUE(FAILED(list.Call(dispid::kListField, {Variant(26), Variant(7)})));
}

TEST_F(ActObjectsTest, NullObjectsWhereNothingExists) {
  Script("contact 26=Ann");
  Object contact_view = View(1);
  // The contact view has no list, so Child returns a null Object rather than one whose calls fail.
  EXPECT_FALSE(contact_view.Child(dispid::kViewList));
  EXPECT_FALSE(contact_view.Child(dispid::kTabList));  // no tab selected
  EXPECT_EQ("ok", Script("view groups"));
  Object groups = View(3);
  EXPECT_FALSE(groups.Child(dispid::kGroupContacts));  // no group shown
  EXPECT_FALSE(View(4));
  // After "unload", kDatabaseLoaded reads false, and app_ reports no failed call.
  EXPECT_EQ("ok", Script("unload"));
  EXPECT_FALSE(app_.Bool(dispid::kDatabaseLoaded));
  EXPECT_EQ(S_OK, app_.Failure());
}

TEST_F(ActObjectsTest, HistoryAndAttachmentsOfTheCurrentContact) {
  const std::string ann = Script("contact 26=Ann");
  Object view = View(1);
  // History and attachment rows appear in the tab list only once the "Notes/History" tab is
  // selected. Without a tab, kTabList is null, as the previous test checks.
  ASSERT_TRUE(SUCCEEDED(view.Call(dispid::kSelectTab, {Variant("Notes/History")})));
  // kNewHistory, with kind 1, and kNewAttachment, with a path, each return the new record's id.
  // The ids are used below to find their rows.
  const std::string note = view.Text(dispid::kNewHistory, {Variant(short{1})});
  // In the list, field 26 of the attachment shows only "viewrec.qvc", the part after the back
  // slash. The dump keeps the whole path, with the back slash escaped.
  const std::string file = view.Text(dispid::kNewAttachment, {Variant("/opt/tessaroval\\viewrec.qvc")});
  Object notes = view.Child(dispid::kTabList);
  ASSERT_TRUE(notes);
  EXPECT_EQ(2, notes.Long(dispid::kRowCount));
  // Rows are found by id, so the test does not depend on how the note and the file are ordered.
  const long note_row = notes.Long(dispid::kRowOfId, {Variant(note)});
  const long file_row = notes.Long(dispid::kRowOfId, {Variant(file)});
  EXPECT_EQ("viewrec.qvc",
            notes.Text(dispid::kListField, {Variant(26), Variant(static_cast<int>(file_row))}));
  // The CR LF written into the note appears in the dump as the escapes \r\n. The C++ literal
  // doubles each back slash.
  ASSERT_TRUE(SUCCEEDED(notes.Call(dispid::kSetListField, {Variant(26), Variant(static_cast<int>(note_row)),
                                                           Variant("line 1\r\nline 2")})));
  const std::string dump = objects_->Dump();
  EXPECT_NE(std::string::npos,
            dump.find("history " + note + " contact=" + ann + " kind=1\n  26=\"line 1\\r\\nline 2\"\n"))
      << dump;
  EXPECT_NE(std::string::npos, dump.find("attachment " + file + " contact=" + ann +
                                         " file=\"/opt/tessaroval\\\\viewrec.qvc\"\n"))
      << dump;
}

TEST_F(ActObjectsTest, DatabaseTableLooksUpWithoutRegardToCase) {
  Script("contact 26=Ann 25=Acme");
  Script("contact 26=ann 25=Other");
  Script("contact 26=Bob");
  Object db;
  ASSERT_TRUE(SUCCEEDED(kt::act::CreateObject(kt::act::kDatabaseProgId, &db)));
  // An unknown database name leaves the object closed and without a contact table. The name
  // reported by the app object opens it.
  db.Call(dispid::kDbOpen, {Variant("nope")});
  EXPECT_FALSE(db.Bool(dispid::kDbIsOpen));
  EXPECT_FALSE(db.Child(dispid::kDbContactTable));
  db.Call(dispid::kDbOpen, {Variant(app_.Text(dispid::kDatabaseName))});
  ASSERT_TRUE(db.Bool(dispid::kDbIsOpen));
  Object table = db.Child(dispid::kDbContactTable);
  // Field 26 matched against "ANN" with option 1 finds both "Ann" and "ann". The first match is
  // the first contact added, whose field 25 is "Acme".
  table.Call(dispid::kTableLookUp, {Variant(short{26}), Variant("ANN"), Variant(short{1})});
  table.Call(dispid::kTableFirst);
  EXPECT_EQ(2, table.Long(dispid::kTableCount));
  EXPECT_EQ("Acme", table.Text(dispid::kTableField, {Variant(short{25})}));
  // After one kTableNext the table is on the second match. The second kTableNext moves past the
  // end.
  table.Call(dispid::kTableNext);
  EXPECT_FALSE(table.Bool(dispid::kTableAtEnd));
  table.Call(dispid::kTableNext);
  EXPECT_TRUE(table.Bool(dispid::kTableAtEnd));
  db.Call(dispid::kDbClose);
  EXPECT_FALSE(db.Bool(dispid::kDbIsOpen));
}

TEST_F(ActObjectsTest, EmailMessageAndNewActivityAreStored) {
  const std::string ann = Script("contact 26=Ann");
  // "user" sets the e-mail setup name, which the user object returns.
  EXPECT_EQ("ok", Script("user \"Internet Mail\""));
  EXPECT_EQ("Internet Mail", app_.Child(dispid::kUser).Text(dispid::kUserEmailSetup));

  // kOpenViewOfType only finds a view that is already open. kOpenView opens one.
  EXPECT_FALSE(views_.Child(dispid::kOpenViewOfType, {Variant(kt::act::kTypeEmail)}));  // not open yet
  Object email = views_.Child(dispid::kOpenView, {Variant(kt::act::kTypeEmail), Variant("emailview")});
  ASSERT_TRUE(SUCCEEDED(email.Call(dispid::kSetEmailUser, {Variant("Internet Mail")})));
  EXPECT_EQ("Internet Mail", email.Text(dispid::kEmailUser));
  // The subject, the body and the attached file become fields 1, 2 and 3 of a stored record, as
  // the first dump check shows.
  Object message = email.Child(dispid::kNewMessage);
  message.Call(dispid::kMessageSubject, {Variant("Conference")});
  message.Call(dispid::kMessageBody, {Variant("Dial in")});
  message.Call(dispid::kMessageAttach, {Variant("/tmp/a.ics")});

  // A new activity of the current contact, written through the task list.
  Object tasks_view = views_.Child(dispid::kOpenView, {Variant(kt::act::kTypeTask), Variant("taskview")});
  // kView2002, given "0", returns the row to write. Field 27 of that row is then set, followed by
  // kList1825 and kList1818(row, false). The dump then shows a record of the current contact with
  // field 27 and with field 40 holding Ann's id.
  const long row = tasks_view.Long(dispid::kView2002, {Variant("0")});
  Object tasks = tasks_view.Child(dispid::kTaskList);
  tasks.Call(dispid::kSetListField,
             {Variant(27), Variant(static_cast<int>(row)), Variant("Conference call")});
  tasks.Call(dispid::kList1825);
  tasks.Call(dispid::kList1818, {Variant(static_cast<int>(row)), Variant(false)});
  // kApp24 with 1337 succeeds, and app_ reports no failure afterwards.
  EXPECT_TRUE(SUCCEEDED(app_.Call(dispid::kApp24, {Variant(short{1337})})));
  EXPECT_EQ(S_OK, app_.Failure());

  const std::string dump = objects_->Dump();
  EXPECT_NE(std::string::npos, dump.find("\n  1=\"Conference\"\n  2=\"Dial in\"\n  3=\"/tmp/a.ics\"\n"))
      << dump;
  EXPECT_NE(std::string::npos,
            dump.find(" contact=" + ann + "\n  27=\"Conference call\"\n  40=\"" + ann + "\"\n"))
      << dump;
}

TEST_F(ActObjectsTest, ValuesNeverChangeAQuery) {
  // The name and the company contain quotes and SQL text. Looking up that exact name finds only
  // that contact, the text comes back unchanged, and the dump still lists the record.
  const std::string odd = "x' OR '1'='1";
  // In a script line, double quotes let a value hold spaces and single quotes.
  const std::string id = Script("contact 26=\"" + odd + "\" 25=\"'); DROP TABLE records;--\"");
  Script("contact 26=Bob");
  View(1).Call(dispid::kLookUpValue, {Variant(26), Variant(odd), Variant(short{3})});
  Object list = views_.Child(dispid::kOpenView, {Variant(short{2}), Variant("contactlistview")})
                    .Child(dispid::kViewList);
  EXPECT_EQ(1, list.Long(dispid::kRowCount));
  EXPECT_EQ(odd, list.Text(dispid::kListField, {Variant(26), Variant(0)}));
  EXPECT_NE(std::string::npos, objects_->Dump().find("contact " + id + "\n"));
}

TEST_F(ActObjectsTest, ScriptAnswersErrorsPlainly) {
  // Every refused line gets a one-line "error: …" answer. C00000000042 has the form of an id that
  // no contact has.
  const struct {
    const char* line;
    const char* answer;
  } cases[] = {
      {"bogus", "error: unknown command bogus"},
      {"contact 26=\"open", "error: a quote is not closed"},
      {"contact name=Ann", "error: not a field: name=Ann"},
      {"activity C00000000042 27=x", "error: no such contact"},
      {"view nowhere", "error: no such view"},
      {"select list C00000000042", "error: not in the list: C00000000042"},
      {"show C00000000042", "error: no such contact"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.answer, Script(c.line)) << c.line;
  // A refused command leaves nothing behind.
  EXPECT_EQ(std::string::npos, objects_->Dump().find("contact ")) << objects_->Dump();
}

// The auxiliary commands: added, tested and removed by name; the calls noted
// in order; a call of the wrong shape refused without a trace.
TEST_F(ActObjectsTest, AuxiliaryCommandsByNameAndBadCallsRefused) {
  Object aux;
  ASSERT_TRUE(SUCCEEDED(kt::act::CreateObject(kt::act::kAuxCommandsProgId, &aux)));
  // The eight arguments are the name, the command line, the folder, the menu text, the title, two
  // program paths and a short flag. The later restart test shows these names in the dump. Only the
  // name varies here.
  const auto add = [&](const char* name) {
    return aux.Long(dispid::kAuxAdd, {Variant(name), Variant("C:\\X\\prog 99"), Variant("C:\\X"),
                                      Variant("Dial Selected Contacts"), Variant("T Desktop"),
                                      Variant("C:\\X\\prog"), Variant("C:\\X\\prog"), Variant(short{0})});
  };
  EXPECT_EQ(0, aux.Long(dispid::kAuxExists, {Variant("prog")}));
  EXPECT_EQ(1, add("prog"));
  EXPECT_EQ(0, add("prog"));  // a held name keeps its command
  EXPECT_EQ(0, add(""));      // a command needs a name
  EXPECT_NE(0, aux.Long(dispid::kAuxExists, {Variant("prog")}));
  // Names match exactly here, unlike contact look-ups, so "PROG" is not found.
  EXPECT_EQ(0, aux.Long(dispid::kAuxExists, {Variant("PROG")}));
  // kAuxAdded and kAuxBeforeRemove take a number and a name. They appear only as auxcall 7 and 8
  // lines in the dump.
  EXPECT_TRUE(SUCCEEDED(aux.Call(dispid::kAuxAdded, {Variant(2), Variant("prog")})));
  EXPECT_TRUE(SUCCEEDED(aux.Call(dispid::kAuxBeforeRemove, {Variant(short{3}), Variant("prog")})));

  // These calls go through kt::com::Invoke directly so that wrong counts and types can be passed.
  // The last kAuxAdd case shows that the flag must be a short, not the text "0".
  const struct {
    DISPID member;
    std::vector<Variant> args;
    HRESULT hr;
  } bad[] = {
      {dispid::kAuxExists, {}, DISP_E_BADPARAMCOUNT},
      {dispid::kAuxExists, {Variant("prog"), Variant("prog")}, DISP_E_BADPARAMCOUNT},
      {dispid::kAuxExists, {Variant(3)}, DISP_E_TYPEMISMATCH},
      {dispid::kAuxRemove, {Variant(true)}, DISP_E_TYPEMISMATCH},
      {dispid::kAuxAdd, {Variant("other"), Variant("line")}, DISP_E_BADPARAMCOUNT},
      {dispid::kAuxAdd,
       {Variant("other"), Variant("l"), Variant("f"), Variant("m"), Variant("t"), Variant("p"), Variant("p"),
        Variant("0")},
       DISP_E_TYPEMISMATCH},
      {dispid::kAuxAdd,
       {Variant("other"), Variant(1), Variant("f"), Variant("m"), Variant("t"), Variant("p"), Variant("p"),
        Variant(short{0})},
       DISP_E_TYPEMISMATCH},
      {dispid::kAuxAdded, {Variant("1"), Variant("prog")}, DISP_E_TYPEMISMATCH},
      {dispid::kAuxBeforeRemove, {Variant(1), Variant(2)}, DISP_E_TYPEMISMATCH},
      {dispid::kAuxBeforeRemove, {Variant(1)}, DISP_E_BADPARAMCOUNT},
  };
  for (const auto& c : bad) {
    Variant result;
    // The Variant elements are handed to Invoke as a span of VARIANT.
    const std::span<const VARIANT> args(static_cast<const VARIANT*>(c.args.data()), c.args.size());
    EXPECT_EQ(c.hr, kt::com::Invoke(aux.Get(), c.member, DISPATCH_METHOD, &result, args)) << c.member;
  }

  // Remove returns 1 for a held name and 0 once it is gone.
  EXPECT_EQ(1, aux.Long(dispid::kAuxRemove, {Variant("prog")}));
  EXPECT_EQ(0, aux.Long(dispid::kAuxRemove, {Variant("prog")}));
  EXPECT_EQ(S_OK, aux.Failure());
  // No auxcommand record remains. The auxcall lines list every accepted call in order: 3 for each
  // Exists, 1 for each Add, including the two refused ones, 7 and 8 for the notices, and 2 for
  // each Remove. None of the bad calls appears.
  const std::string dump = objects_->Dump();
  EXPECT_EQ(std::string::npos, dump.find("auxcommand")) << dump;
  EXPECT_NE(std::string::npos, dump.find("auxcall 3 \"prog\"\n"
                                         "auxcall 1 \"prog\"\n"
                                         "auxcall 1 \"prog\"\n"
                                         "auxcall 1 \"\"\n"
                                         "auxcall 3 \"prog\"\n"
                                         "auxcall 3 \"PROG\"\n"
                                         "auxcall 7 2 \"prog\"\n"
                                         "auxcall 8 3 \"prog\"\n"
                                         "auxcall 2 \"prog\"\n"
                                         "auxcall 2 \"prog\"\nend\n"))
      << dump;
  EXPECT_EQ("error: no such command: prog", Script("run-command prog"));
  // Without a name, run-command answers with its usage.
  EXPECT_EQ("error: run-command NAME", Script("run-command"));
}

}  // namespace
