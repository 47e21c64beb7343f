// The program: registered and started as the client finds it, reached by
// ProgID over the wire from this process, set up and read back through its
// script, and ended by SIGTERM with its sockets gone.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "addin_list.h"
#include "com/classes.h"
#include "com/invoke.h"
#include "kt_test_root.h"
#include "outlook/dispids.h"
#include "outlook/mail_utils.h"
#include "outlook/office.h"
#include "outlook_program.h"
#include "recording_addin.h"
#include "win32/process.h"
#include "win32/registry.h"
#include "win32/safearray.h"
#include "win32/version.h"

namespace {

namespace d = kt::outlook::dispid;
namespace u = kt::outlook::utildispid;
namespace o = kt::outlook;
using kt::com::Variant;

// Each test gets its own root directory from KtTestRoot and its own COM apartment. outlook_ is
// started by each test with that test's arguments.
class OutlookProgramTest : public KtTestRoot {
 protected:
  void SetUp() override {
    KtTestRoot::SetUp();
    // CoInitialize must succeed before any CreateDispatch in the tests; TearDown undoes it with
    // CoUninitialize.
    ASSERT_EQ(S_OK, CoInitialize(nullptr));
  }
  void TearDown() override {
    CoUninitialize();
    KtTestRoot::TearDown();
  }

  // Whether `pid` is among the programs the client's "outlook.exe" check finds.
  static bool Running(pid_t pid) {
    // The check uses the same by-name process lookup as the client, so a pass means the client
    // would see the host running.
    for (DWORD id : kt::process::FindProcessesByName("outlook.exe")) {
      if (static_cast<pid_t>(id) == pid) return true;
    }
    return false;
  }

  // Invoking with METHOD | PROPERTYGET lets one helper read both properties and methods. A failure
  // is reported with the dispid in hex, but the result is still returned to the caller.
  static kt::com::Variant Get(IDispatch* object, DISPID id, std::initializer_list<Variant> args = {}) {
    Variant result;
    EXPECT_EQ(S_OK, kt::com::Invoke(object, id, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &result, args))
        << std::hex << id;
    return result;
  }

  OutlookProgram outlook_;
};

TEST_F(OutlookProgramTest, ServesItsObjectsToAnotherProcessAndSavesWhatTheyWrite) {
  // The store is a file under the test's root, so each test starts from its own store.
  ASSERT_TRUE(outlook_.Start({"--store", (root_ / "outlook.sqlite").string()}));
  EXPECT_TRUE(Running(outlook_.pid()));
  const std::string jo = outlook_.Command(
      "add-contact FullName=\"Jo Smith\" CompanyName=Acme "
      "BusinessTelephoneNumber=\"(555) 100-2000\" "
      "Email1Address=jo@example.com Email1AddressType=SMTP");
  const std::string mail = outlook_.Command(
      "add-mail Subject=hi SenderName=\"Ann Lee\" SenderEmailAddress=ann@b.example SenderEmailType=SMTP "
      "\"recipient=Jo Smith <jo@example.com>\" HTMLBody=<p>hi</p>");
  // The EntryID is compared later with hex produced by kBinaryToHex, so its text form must have
  // this length.
  ASSERT_EQ(56u, jo.size()) << jo;
  // Selecting the mail first makes it Item(1) and the contact Item(2).
  outlook_.Command("select " + mail + " " + jo);

  ComPtr<IDispatch> app;
  // The object is created by ProgID from the test process, so every call below crosses to the host
  // program.
  ASSERT_EQ(S_OK, kt::com::CreateDispatch(o::kApplicationProgId, &app));
  ComPtr<IDispatch> ns = Get(app.Get(), d::kGetNamespace, {Variant("MAPI")}).ToDispatch();
  ASSERT_TRUE(ns);
  // Logon with all four optional arguments missing must succeed.
  EXPECT_EQ(S_OK, kt::com::Invoke(
                      ns.Get(), d::kLogon, DISPATCH_METHOD, nullptr,
                      {Variant::Missing(), Variant::Missing(), Variant::Missing(), Variant::Missing()}));
  // The selection, with the item's class by name.
  ComPtr<IDispatch> selection =
      Get(Get(app.Get(), d::kActiveExplorer).ToDispatch().Get(), d::kSelection).ToDispatch();
  ASSERT_EQ(2, Get(selection.Get(), d::kCount).ToLong());
  ComPtr<IDispatch> second = Get(selection.Get(), d::kItem, {Variant(2)}).ToDispatch();
  Variant cls;
  ASSERT_EQ(S_OK, kt::com::InvokeByName(second.Get(), "MessageClass", DISPATCH_PROPERTYGET, &cls));
  EXPECT_EQ("IPM.Contact", cls.ToAnsi());
  EXPECT_EQ("(555) 100-2000", Get(second.Get(), d::kBusinessTelephoneNumber).ToAnsi());
  // The selected mail goes back to the host to be read by the mail object.
  o::QVMailItem util;
  ASSERT_EQ(S_OK, o::QVMailItem::Create(&util));
  ASSERT_EQ(S_OK, util.Attach(Get(selection.Get(), d::kItem, {Variant(1)}).ToDispatch().Get()));
  EXPECT_EQ("Ann Lee", util.SenderName());
  EXPECT_EQ("ann@b.example", util.Sender().Address());
  EXPECT_EQ("SMTP", util.PropertyText(o::kPrSenderAddrType));
  EXPECT_EQ("jo@example.com", util.Recipients().Item(1).Address());
  std::string text, folder;
  EXPECT_EQ(S_OK, util.HtmlText(&text));
  EXPECT_EQ("<p>hi</p>", text);
  // The scripted mail's parent folder reads as "Inbox".
  EXPECT_EQ(S_OK, util.Parent().Name(&folder));
  EXPECT_EQ("Inbox", folder);
  // No inspector: a null object.
  Variant none = Get(app.Get(), d::kActiveInspector);
  EXPECT_EQ(VT_DISPATCH, none.vt);
  EXPECT_EQ(nullptr, none.pdispVal);

  // The contacts' Items go back to the host as a table's source.
  ComPtr<IDispatch> contacts = Get(ns.Get(), d::kGetDefaultFolder, {Variant(10)}).ToDispatch();
  ComPtr<IDispatch> table;
  ASSERT_EQ(S_OK, kt::com::CreateDispatch(o::kMapiTableProgId, &table));
  // The Items collection obtained from the host is handed back to the table as its source. The
  // table must therefore accept an object that lives in the other process.
  ASSERT_EQ(S_OK, kt::com::Invoke(
                      table.Get(), u::kTableSource, DISPATCH_PROPERTYPUT, nullptr,
                      {Variant(static_cast<IUnknown*>(Get(contacts.Get(), d::kItems).ToDispatch().Get()))}));
  ComPtr<IDispatch> restriction = Get(table.Get(), u::kTableRestriction).ToDispatch();
  // The leaf's relation, tag and value are put in a loop, and each put must succeed.
  ComPtr<IDispatch> leaf = Get(restriction.Get(), u::kRestrictionAddChild, {Variant(3)}).ToDispatch();
  ASSERT_TRUE(leaf);
  for (auto [id, value] : {std::pair{u::kLeafRelation, Variant(1)},
                           std::pair{u::kLeafPropTag, Variant(static_cast<int>(o::kPrBusinessTelephone))},
                           std::pair{u::kLeafValue, Variant("100-2000")}}) {
    EXPECT_EQ(S_OK, kt::com::Invoke(leaf.Get(), id, DISPATCH_PROPERTYPUT, nullptr, {value}));
  }
  // Restrict answers true because the scripted business number contains "100-2000".
  EXPECT_TRUE(Get(restriction.Get(), u::kRestrictionRestrict, {Variant(true)}).ToBool());
  // A one-element array asks for the EntryID column alone.
  SAFEARRAY* columns = SafeArrayCreateVector(VT_VARIANT, 0, 1);
  LONG zero = 0;
  Variant entryTag(static_cast<int>(o::kPrEntryId));
  SafeArrayPutElement(columns, &zero, &entryTag);
  ASSERT_EQ(S_OK, kt::com::Invoke(table.Get(), u::kTableColumns, DISPATCH_PROPERTYPUT, nullptr,
                                  {Variant::Array(columns)}));
  Variant row = Get(table.Get(), u::kTableFirstRow);
  ASSERT_EQ(VT_ARRAY | VT_VARIANT, row.vt);
  Variant entryId;
  SafeArrayGetElement(row.parray, &zero, &entryId);
  ComPtr<IDispatch> utils;
  ASSERT_EQ(S_OK, kt::com::CreateDispatch(o::kMapiUtilsProgId, &utils));
  // The hex from the first row must equal the EntryID text the script printed, which ties the
  // table's binary id to the script's id.
  EXPECT_EQ(jo, Get(utils.Get(), u::kBinaryToHex, {entryId}).ToAnsi());

  // A journal entry linked to the contact, saved by Close(0).
  ComPtr<IDispatch> journal = Get(app.Get(), d::kCreateItem, {Variant(4)}).ToDispatch();
  ASSERT_TRUE(journal);
  EXPECT_EQ(S_OK,
            kt::com::Invoke(journal.Get(), d::kType, DISPATCH_PROPERTYPUT, nullptr, {Variant("Phone Call")}));
  // The contact is found with the store id missing and becomes the journal's link.
  ComPtr<IDispatch> contact =
      Get(ns.Get(), d::kGetItemFromID, {Variant(jo), Variant::Missing()}).ToDispatch();
  ComPtr<IDispatch> links = Get(journal.Get(), d::kLinks).ToDispatch();
  EXPECT_EQ(S_OK,
            kt::com::Invoke(links.Get(), d::kLinksAdd, DISPATCH_METHOD, nullptr, {Variant(contact.Get())}));
  EXPECT_EQ(S_OK, kt::com::Invoke(journal.Get(), d::kClose, DISPATCH_METHOD, nullptr, {Variant(0)}));
  // The dump comes through the program's own command channel. It shows the journal saved with its
  // type and its link to the contact.
  const std::string dump = outlook_.Dump();
  EXPECT_NE(std::string::npos, dump.find("\"IPM.Activity\"\n    Type \"Phone Call\"\n    link " + jo + "\n"))
      << dump;
  // Logoff must succeed once all the namespace calls are done.
  EXPECT_EQ(S_OK, kt::com::Invoke(ns.Get(), d::kLogoff, DISPATCH_METHOD, nullptr, {}));
}

TEST_F(OutlookProgramTest, SigtermEndsItCleanlyAndItsObjectsThenFail) {
  const std::string store = (root_ / "outlook.sqlite").string();
  ASSERT_TRUE(outlook_.Start({"--store", store}));
  ComPtr<IDispatch> app;
  ASSERT_EQ(S_OK, kt::com::CreateDispatch(o::kApplicationProgId, &app));
  const pid_t pid = outlook_.pid();
  // Stop is expected to return 0 as the program's exit status, and afterward no process of that
  // pid is found by name.
  EXPECT_EQ(0, outlook_.Stop());
  EXPECT_FALSE(Running(pid));
  Variant result;
  // The proxy still held in `app` now has no server behind it. Only FAILED is checked, not a
  // particular code.
  const HRESULT hr =
      kt::com::Invoke(app.Get(), d::kGetNamespace, DISPATCH_METHOD, &result, {Variant("MAPI")});
  EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
  // No socket is left behind, and a new creation fails at once.
  std::error_code ec;
  // The error_code overload keeps the iterator from throwing if run() is gone or unreadable.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(run(), ec)) {
    EXPECT_NE(".sock", entry.path().extension().string()) << entry.path();
  }
  ComPtr<IDispatch> again;
  // With the server gone and no socket left, a new creation must fail.
  EXPECT_TRUE(FAILED(kt::com::CreateDispatch(o::kApplicationProgId, &again)));
}

// The install step also leaves what marks Outlook installed for the programs
// that look before they call it (the install root) and read its version (the
// App Paths entry, whose folder holds the stamped "outllib.dll"); removing
// the host removes both.
TEST_F(OutlookProgramTest, RegisteringMarksOutlookInstalledAndUnregisteringUndoesIt) {
  // Reads the machine key's Path value. It answers "none" when the key is missing and "no path"
  // when the value is missing, so the checks can tell the two states apart.
  const auto folder_of = [](const char* key_path) -> std::string {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key_path, 0, KEY_READ, &key) != ERROR_SUCCESS) return "none";
    char path[1024] = {};
    DWORD size = sizeof path;
    const LONG read = RegQueryValueEx(key, "Path", nullptr, nullptr, reinterpret_cast<BYTE*>(path), &size);
    RegCloseKey(key);
    return read == ERROR_SUCCESS ? std::string(path) : "no path";
  };
  constexpr const char* kKeys[] = {
      "SOFTWARE\\Microsoft\\Office\\10.0\\Outlook\\InstallRoot",
      "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\OUTLOOK.EXE",
  };
  CLSID clsid{};
  // Before registering, neither key exists.
  for (const char* key : kKeys) EXPECT_EQ("none", folder_of(key)) << key;
  ASSERT_TRUE(OutlookProgram::Register());
  // After registering, both keys name the program's own folder, with a trailing "/".
  const std::string folder = std::filesystem::path(OutlookProgram::Path()).parent_path().string() + "/";
  for (const char* key : kKeys) EXPECT_EQ(folder, folder_of(key)) << key;
  EXPECT_EQ(S_OK, CLSIDFromProgID(u"Outlook.Application", &clsid));

  // The library beside the program names Outlook 2003 by its FileVersion.
  const std::string library = folder + "outllib.dll";
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSize(library.c_str(), &handle);
  ASSERT_NE(0u, size) << library;
  std::vector<char> block(size);
  ASSERT_TRUE(GetFileVersionInfo(library.c_str(), handle, size, block.data()));
  void* value = nullptr;
  UINT length = 0;
  // Reads the FileVersion string from the library's version block and expects the exact text
  // below.
  ASSERT_TRUE(VerQueryValue(block.data(), "\\StringFileInfo\\040904b0\\FileVersion", &value, &length));
  EXPECT_STREQ("11.0.5510.0", static_cast<const char*>(value));

  // Unregistering runs the program itself with --unregister. It must exit with 0, remove both keys
  // and stop the ProgID from resolving.
  ASSERT_EQ(0, KtHostProgram::Run(OutlookProgram::Path(), {"--unregister"}));
  for (const char* key : kKeys) EXPECT_EQ("none", folder_of(key)) << key;
  EXPECT_TRUE(FAILED(CLSIDFromProgID(u"Outlook.Application", &clsid)));
}

// An add-in library registered and unregistered through the host, as an installer does.
TEST_F(OutlookProgramTest, AddinLibraryRegistersAndUnregistersThroughIt) {
  CLSID clsid{};
  // The narrow ProgID is widened one char per char16_t, which keeps the text only while it is
  // ASCII.
  const std::u16string progId(
      recording_addin::kRecorderProgId,
      recording_addin::kRecorderProgId + std::strlen(recording_addin::kRecorderProgId));
  const auto progIdText = reinterpret_cast<LPCOLESTR>(progId.c_str());
  // The host registers and unregisters the add-in library, exiting 0 each time, and a library path
  // that does not exist gives a nonzero exit.
  ASSERT_EQ(0, KtHostProgram::Run(OutlookProgram::Path(), {"--register-addin", KT_TEST_ADDIN_PATH}));
  EXPECT_EQ(S_OK, CLSIDFromProgID(progIdText, &clsid));
  ASSERT_EQ(0, KtHostProgram::Run(OutlookProgram::Path(), {"--unregister-addin", KT_TEST_ADDIN_PATH}));
  EXPECT_TRUE(FAILED(CLSIDFromProgID(progIdText, &clsid)));
  EXPECT_NE(
      0, KtHostProgram::Run(OutlookProgram::Path(), {"--register-addin", (root_ / "missing.dll").string()}));
}

TEST_F(OutlookProgramTest, ScriptFileRunsThenServesAndTheStoreStays) {
  const std::filesystem::path script = root_ / "setup.txt";
  {
    std::FILE* f = std::fopen(script.c_str(), "w");
    ASSERT_TRUE(f);
    // One comment line and two commands. Three reply lines are read below: the new EntryID first,
    // then two "ok".
    std::fputs("# a contact\nadd-contact FullName=\"File Contact\"\nexplorer folder Inbox\n", f);
    std::fclose(f);
  }
  const std::string store = (root_ / "outlook.sqlite").string();
  ASSERT_TRUE(outlook_.Start({"--store", store, "--script", script.string()}));
  EXPECT_EQ(0u, outlook_.program().ReadLine().find("00000000"));  // the new EntryID
  EXPECT_EQ("ok", outlook_.program().ReadLine());
  EXPECT_EQ("ok", outlook_.program().ReadLine());
  ComPtr<IDispatch> app;
  ASSERT_EQ(S_OK, kt::com::CreateDispatch(o::kApplicationProgId, &app));
  ComPtr<IDispatch> folder =
      Get(Get(app.Get(), d::kActiveExplorer).ToDispatch().Get(), d::kCurrentFolder).ToDispatch();
  EXPECT_EQ("Inbox", Get(folder.Get(), d::kFolderName).ToAnsi());
  // Both proxies are released before the program is stopped.
  app = nullptr;
  folder = nullptr;
  EXPECT_EQ(0, outlook_.Stop());

  // Standard input: its end ends the host; the store kept the contact.
  OutlookProgram again;
  ASSERT_TRUE(again.Start({"--store", store}));
  EXPECT_NE(std::string::npos, again.Dump().find("FullName \"File Contact\""));
  again.program().CloseInput();
  EXPECT_EQ(0, again.program().Wait());
}

// The recording add-in (tests/addin) registered and listed for the start, logging into the root.
class OutlookProgramAddinTest : public OutlookProgramTest {
 protected:
  void SetUp() override {
    OutlookProgramTest::SetUp();
    // Machine registry writes are allowed only around the library's registration and are turned
    // off again right after.
    kt::registry::AllowMachineWrites(true);
    ASSERT_EQ(S_OK, kt::com::RegisterServerLibrary(KT_TEST_ADDIN_PATH));
    kt::registry::AllowMachineWrites(false);
    // The recorder and the failing add-in are both listed with the same value, 3.
    for (const char* progId : {recording_addin::kRecorderProgId, recording_addin::kFailingProgId}) {
      ListAddin(progId, 3);
    }
    // The log path reaches the add-in through the started program's environment.
    outlook_.program().SetEnvironment("KT_TEST_ADDIN_LOG", (root_ / "addin.log").string());
  }

  // The recorder's log lines; whether the failing add-in was tried (the list's order is the registry's).
  std::vector<std::string> Log(bool* failingTried = nullptr) const {
    std::vector<std::string> lines;
    std::ifstream in(root_ / "addin.log");
    for (std::string line; std::getline(in, line);) {
      if (line != "Failing OnConnection") {
        lines.push_back(line);
      } else if (failingTried) {
        *failingTried = true;
      }
    }
    return lines;
  }
};

TEST_F(OutlookProgramAddinTest,
       ListedAddinsAreConnectedAtTheStartAnsweredByTheScriptAndDisconnectedAtTheEnd) {
  // This action makes the recorder raise a box while an item opens; the script's answer line
  // supplies the reply.
  outlook_.program().SetEnvironment("KT_TEST_ADDIN_ACTIONS", "box-on-Open");
  // --version sets the version text that Application.Version and the add-in's OnConnection both
  // report.
  ASSERT_TRUE(outlook_.Start({"--store", (root_ / "outlook.sqlite").string(), "--version", "9.0.0.4527"}));
  ComPtr<IDispatch> app;
  ASSERT_EQ(S_OK, kt::com::CreateDispatch(o::kApplicationProgId, &app));
  EXPECT_EQ("9.0.0.4527", Get(app.Get(), d::kVersion).ToAnsi());

  const std::string jo = outlook_.Command("add-contact FullName=\"Jo Smith\"");
  // The answer is given before "open" so the box raised during the open finds it waiting; the dump
  // records answer=1.
  outlook_.Command("answer Recorder \"Open Jo Smith - Contact\" ok");
  outlook_.Command("open " + jo);
  const std::string dump = outlook_.Dump();
  EXPECT_NE(std::string::npos, dump.find("box \"Recorder\" \"Open Jo Smith - Contact\" type=0 answer=1\n"))
      << dump;
  EXPECT_NE(std::string::npos, dump.find("addin OutlookHostTest.Recorder connected\n"));
  // The failing add-in is recorded as failed, while the recorder stays connected.
  EXPECT_NE(std::string::npos, dump.find("addin OutlookHostTest.Failing failed\n"));
  // The proxy is released before Stop.
  app.Reset();
  EXPECT_EQ(0, outlook_.Stop());

  // The recorder's expected log in order: connection and startup, the inspector's events around
  // the box, then shutdown and disconnection mode=0 at Stop.
  const std::vector<std::string> expected = {
      "OnConnection mode=1 progid=OutlookHostTest.Recorder explorers=1 version=9.0.0.4527 app-explorers=1 "
      "custom=array",
      "OnStartupComplete",
      "NewInspector inspector1 class=40 caption=\"Jo Smith - Contact\" wordmail=0",
      "inspector1 item Open",
      "inspector1 box answer=1",
      "inspector1 Activate",
      "OnBeginShutdown",
      "OnDisconnection mode=0"};
  bool failingTried = false;
  EXPECT_EQ(expected, Log(&failingTried));
  EXPECT_TRUE(failingTried);
}

// SIGTERM while an add-in's modal dialog waits for an answer the script did
// not give: the dialog ends unanswered, the script line behind it is not run,
// and the host ends as after "quit", its add-ins disconnected.
TEST_F(OutlookProgramAddinTest, SigtermOverAWaitingDialogEndsItWithoutRunningTheRestOfTheScript) {
  // This action makes the add-in wait in a modal dialog while the item opens, and the script gives
  // no answer for it.
  outlook_.program().SetEnvironment("KT_TEST_ADDIN_ACTIONS", "dialog-on-Open");
  const std::string store = (root_ / "outlook.sqlite").string();
  ASSERT_TRUE(outlook_.Start({"--store", store}));
  const std::string jo = outlook_.Command("add-contact FullName=\"Jo Smith\"");
  // Both lines in one write: the second waits behind the dialog.
  outlook_.program().Send("open " + jo + "\nadd-contact FullName=\"After Signal\"");
  // Polls the log every 20 ms for up to two minutes for the recorder's "item Open" line, which is
  // written once the dialog is waiting.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  auto logged = [&](const std::string& line) {
    const std::vector<std::string> lines = Log();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  while (!logged("inspector1 item Open") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(logged("inspector1 item Open")) << "the dialog did not open";

  // After Stop the dialog logs result=-1 and the add-in is disconnected, as after "quit".
  EXPECT_EQ(0, outlook_.Stop());
  EXPECT_TRUE(logged("inspector1 dialog result=-1"));
  EXPECT_TRUE(logged("OnDisconnection mode=0"));
  // Reopening the store shows the contact added before the signal, while "After Signal" never ran.
  OutlookProgram again;
  ASSERT_TRUE(again.Start({"--store", store}));
  const std::string dump = again.Dump();
  EXPECT_NE(std::string::npos, dump.find("FullName \"Jo Smith\"")) << dump;
  EXPECT_EQ(std::string::npos, dump.find("After Signal")) << dump;
  again.program().CloseInput();
  EXPECT_EQ(0, again.program().Wait());
}

TEST_F(OutlookProgramAddinTest, StartedByAutomationItHasNoWindow) {
  // --automation with no --version: the reported version is "11.0.6568", there are no explorers,
  // and ActiveExplorer is null.
  ASSERT_TRUE(outlook_.Start({"--store", (root_ / "outlook.sqlite").string(), "--automation"}));
  ComPtr<IDispatch> app;
  ASSERT_EQ(S_OK, kt::com::CreateDispatch(o::kApplicationProgId, &app));
  EXPECT_EQ("11.0.6568", Get(app.Get(), d::kVersion).ToAnsi());
  ComPtr<IDispatch> explorers = Get(app.Get(), d::kExplorers).ToDispatch();
  EXPECT_EQ(0, Get(explorers.Get(), d::kCount).ToLong());
  EXPECT_EQ(nullptr, Get(app.Get(), d::kActiveExplorer).pdispVal);
  // Both proxies are released before Stop.
  explorers.Reset();
  app.Reset();
  EXPECT_EQ(0, outlook_.Stop());
  const std::vector<std::string> log = Log();
  ASSERT_LE(1u, log.size());
  // The first log line's "explorers=0" shows that add-ins connect even when there is no window.
  EXPECT_EQ(0u, log[0].find("OnConnection mode=1 progid=OutlookHostTest.Recorder explorers=0 ")) << log[0];
}

}  // namespace
