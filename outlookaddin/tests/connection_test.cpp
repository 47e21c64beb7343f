// The add-in's connection: what OnConnection does with each state of the
// settings, the window hooks and the wrapper lists, the item windows that get
// the add-in, the removal refusals and OnDisconnection's two modes.
#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

#include "ExplWrap.h"
#include "InspWrap.h"
#include "addin_fixture.h"
#include "com/failure.h"
#include "started_program.h"
#include "win32/process.h"
#include "win32/thread.h"

namespace {

using fake_outlook::Variant;
using namespace tessaroval_addin;

// The AddInInst Outlook passes: its ProgId.
class AddInInst : public kt::com::DispatchObject<IDispatch> {
 public:
  // Answers a read of ProgId with the add-in's ProgID. Tests make that read fail by its dispid.
  AddInInst() {
    Members().Property("ProgId", kt::office::addindispid::kProgId, [](const kt::com::DispArgs&, VARIANT* r) {
      return fake_outlook::Give(Variant("Tessaroval.Application"), r);
    });
  }
};

class ConnectionTest : public AddinTest {
 protected:
  void SetUp() override {
    AddinTest::SetUp();
    // The add-in object is made through its own factory, and the test talks to it only through
    // IDTExtensibility2.
    ASSERT_TRUE(SUCCEEDED(CreateApplicationObject(
        kt::office::IID_IDTExtensibility2, reinterpret_cast<void**>(connection.ReleaseAndGetAddressOf()))));
    instance = kt::com::Make<AddInInst>();
  }
  void TearDown() override {
    connection.Reset();
    AddinTest::TearDown();
  }

  // With fire, Open raises NewExplorer to the sinks. Without it the window is only listed, like
  // one that was open before the connection.
  ComPtr<IDispatch> OpenExplorer(bool fire = false) {
    ComPtr<IDispatch> explorer(kt::com::Make<fake_outlook::Explorer>().Get());
    if (fire) {
      app->explorers->Open(explorer.Get());
    } else {
      app->explorers->windows.push_back(explorer);
    }
    return explorer;
  }
  // Inspectors are always opened with the event, and each gets a new folder and item of the given
  // class and kind.
  ComPtr<IDispatch> OpenInspector(const std::string& messageClass, long kind, const std::string& caption,
                                  bool wordMail = false) {
    auto folder = kt::com::Make<fake_outlook::Folder>("Inbox");
    auto item = kt::com::Make<fake_outlook::Item>(messageClass, kind, folder.Get());
    ComPtr<IDispatch> inspector(kt::com::Make<fake_outlook::Inspector>(item.Get(), caption, wordMail).Get());
    app->inspectors->Open(inspector.Get());
    return inspector;
  }
  // Connects as if at Outlook's startup.
  void Connect() { connection->OnConnection(app.Get(), kt::office::ext_cm_Startup, instance.Get(), nullptr); }

  // The wrapper collections are indexed from 1, and keys are listed in collection order.
  std::vector<std::string> Keys(bool explorers) const {
    std::vector<std::string> keys;
    const long count = explorers ? gcolExplWrap().Count() : gcolInspWrap().Count();
    for (long i = 1; i <= count; ++i) {
      keys.push_back(
          std::to_string(explorers ? gcolExplWrap().Item(i)->Key() : gcolInspWrap().Item(i)->Key()));
    }
    return keys;
  }
  // The texts of the debug log's lines, without their time stamps.
  std::vector<std::string> LogTexts(const std::string& install) const {
    std::ifstream in(std::filesystem::path(install) / "outl_log.txt");
    std::vector<std::string> texts;
    for (std::string line; std::getline(in, line);) {
      const auto mark = line.find("- ");
      if (!line.empty() && line.back() == '\r') line.pop_back();
      texts.push_back(mark == std::string::npos ? line : line.substr(mark + 2));
    }
    return texts;
  }

  ComPtr<kt::office::IDTExtensibility2> connection;
  ComPtr<AddInInst> instance;
};

// With no install path the base object and the ProgID still exist, but no mutex is made, nothing
// is hooked and no window is wrapped.
TEST_F(ConnectionTest, WithoutAnInstallFolderNothingHappens) {
  PutUser("EnableDebug", 1);
  OpenExplorer();
  Connect();
  ASSERT_TRUE(gBaseClass);
  EXPECT_EQ(0, gBaseClass->MutexHandle());
  EXPECT_EQ(0u, app->explorers->Sinks());
  EXPECT_EQ(0, gcolExplWrap().Count());
  EXPECT_EQ("Tessaroval.Application", gProgId);
}

TEST_F(ConnectionTest, WithoutTheClientsNamesTheMutexIsMadeButNothingHooked) {
  const std::string install = Install();
  // An empty AppExecName overwrites the value Install put, so the client's names are incomplete.
  kt_test::PutRegistryText(HKEY_LOCAL_MACHINE, QV_SETTINGS_KEY, "AppExecName", "");
  OpenExplorer();
  Connect();
  EXPECT_NE(0, gBaseClass->MutexHandle());
  EXPECT_EQ(0u, app->explorers->Sinks());
  EXPECT_EQ(0, gcolExplWrap().Count());
}

TEST_F(ConnectionTest, ExplorersAreWrappedWithGrowingKeysAcrossReconnections) {
  const std::string install = Install();
  PutUser("EnableDebug", 1);
  for (int i = 0; i < 3; ++i) OpenExplorer();
  Connect();
  // Explorer keys start at 0 and follow the order of the Explorers collection, and Item(2) wraps
  // the second window.
  EXPECT_EQ((std::vector<std::string>{"0", "1", "2"}), Keys(true));
  EXPECT_EQ(app->explorers->windows[1].Get(), gcolExplWrap().Item(2)->Explorer());
  EXPECT_EQ(1u, app->explorers->Sinks());
  EXPECT_EQ(1u, app->inspectors->Sinks());
  // The first connection read the debug flag only after its first lines.
  const std::vector<std::string> first = LogTexts(install);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ("olApp.Explorers.Count=3", first[0]);

  // The NewExplorer event gives the fourth window key 3.
  OpenExplorer(true);
  EXPECT_EQ((std::vector<std::string>{"0", "1", "2", "3"}), Keys(true));

  // Disconnecting unhooks both event sources, and the wrappers already made stay in the list.
  connection->OnDisconnection(kt::office::ext_dm_HostShutdown, nullptr);
  EXPECT_EQ(0u, app->explorers->Sinks());
  EXPECT_EQ(0u, app->inspectors->Sinks());
  OpenExplorer(true);
  EXPECT_EQ(4, gcolExplWrap().Count()) << "no events after the disconnection";

  // The five open windows (three, one opened through the event, one after the disconnection) are
  // wrapped again with keys 4 to 8, next to the four old wrappers.
  Connect();  // the earlier wrappers stay until their windows close
  EXPECT_EQ((std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7", "8"}), Keys(true));
  const std::vector<std::string> texts = LogTexts(install);
  const std::vector<std::string> expected = {"**oExplorers_NewExplorer()**",
                                             "**AddExpl()**",
                                             "Added gcolExplWrap",
                                             "**End AddExpl()**",
                                             "**End oExplorers_NewExplorer()**",
                                             "**OnDisconnection()**",
                                             "**UnInitHandler()**",
                                             "gcolExplWrap count=4",
                                             "Set oInspectors = Nothing",
                                             "Set oExplorers = Nothing",
                                             "Checking mlngHMutex...",
                                             "mlngMutex closed",
                                             "**End UnInitHandler()**",
                                             "**End OnDisconnection()**",
                                             std::string(29, '-'),
                                             "**InitHandler()**",
                                             "olApp.Explorers.Count=5"};
  // The connection's own lines in order (the wrappers log between them).
  std::vector<std::string> own;
  // Skips the first connection's lines, so only lines from the event onward are compared.
  for (auto it = texts.begin() + static_cast<long>(first.size()); it != texts.end(); ++it) {
    if (std::find(expected.begin(), expected.end(), *it) != expected.end()) own.push_back(*it);
  }
  // The new wrappers repeat lines such as "**AddExpl()**", so own is trimmed to the expected
  // length before the comparison.
  own.resize(std::min(own.size(), expected.size()));
  EXPECT_EQ(expected, own);
  EXPECT_EQ("**End InitHandler()**", texts.back());
}

// Per case, the fixture is torn down, the root renewed and SetUp run again, so that each
// connection starts from a fresh module and an empty log.
TEST_F(ConnectionTest, WithoutAnyWindowOnlyTheMonitorIsStarted) {
  const std::string ids =
      " /p " + std::to_string(GetCurrentProcessId()) + " /t " + std::to_string(GetCurrentThreadId());
  const struct {
    bool progIdReadable;
    const char* logged;     // the monitor's line, after "\Sentiwatch.exe"
    const char* arguments;  // as the monitor gets them, before the ids
  } cases[] = {
      {true, " /n Tessaroval.Application", "/n Tessaroval.Application"},
      // The ProgID cannot be read: logged as it is, and still one (empty) argument.
      {false, " /n ", "/n \"\""},
  };
  for (const auto& c : cases) {
    TearDown();
    RenewRoot();
    SetUp();
    const std::string install = Install();
    PutUser("EnableDebug", 1);
    addin_test::PlaceRecorder(std::filesystem::path(install) / "Sentiwatch.exe");
    if (!c.progIdReadable) {
      // Only the next read of ProgId fails, so the monitor gets the ProgID argument as an empty
      // quoted string.
      kt::com::FailNext(
          kt::com::Failure(kt::com::Call::PropertyGet, E_FAIL).Dispid(kt::office::addindispid::kProgId));
    }
    Connect();
    // Clears the failure so that a read it did not hit cannot fail later in the case.
    kt::com::ClearFailures();
    const auto started = addin_test::WaitForStart(std::filesystem::path(install) / "Sentiwatch.exe");
    ASSERT_TRUE(started) << c.logged;
    EXPECT_EQ(install + "\\Sentiwatch.exe", started->program);
    EXPECT_EQ(c.arguments + ids, started->arguments);
    // A windowless connection hooks no events, so windows opened later stay unwrapped.
    EXPECT_EQ(0u, app->explorers->Sinks());
    OpenExplorer(true);
    OpenInspector("IPM.Note", 43, "A mail");
    EXPECT_EQ(0, gcolExplWrap().Count());
    EXPECT_EQ(0, gcolInspWrap().Count());
    EXPECT_EQ((std::vector<std::string>{"olApp.Explorers.Count=0", "\\Sentiwatch.exe" + (c.logged + ids),
                                        "olApp.Explorers.Count=0", "**End InitHandler()**"}),
              LogTexts(install));
  }
}

// No monitor program is placed, and the connection neither shows a box nor wraps anything.
TEST_F(ConnectionTest, AMissingMonitorIsNoError) {
  Install();
  Connect();
  EXPECT_TRUE(boxes.Boxes().empty());
  EXPECT_EQ(0, gcolExplWrap().Count());
}

TEST_F(ConnectionTest, ItemWindowsGetTheAddinByKindAndOptions) {
  Install();
  OpenExplorer();
  Connect();
  // Outlook's active item window is still another one when a new one opens.
  auto folder = kt::com::Make<fake_outlook::Folder>("Inbox");
  auto item = kt::com::Make<fake_outlook::Item>("IPM.Note", 43, folder.Get());
  // The active inspector stays another window, so no opened item window matches it.
  app->activeInspector =
      ComPtr<IDispatch>(kt::com::Make<fake_outlook::Inspector>(item.Get(), "Active").Get());
  const struct {
    const char* messageClass;
    long kind;
    bool wordMail;
    const char* option;  // switched off for this case; null: none
    bool wrapped;
  } cases[] = {
      {"IPM.Note", 43, false, nullptr, true},
      {"IPM.Note.Receipt", 46, false, nullptr, true},
      {"IPM.Note", 43, true, nullptr, false},
      {"IPM.Note", 43, false, "EnableTBEI", false},
      {"IPM.Contact", 40, false, nullptr, true},
      {"IPM.Contact", 40, false, "EnableTBCTI", false},
      {"IPM.Appointment", 26, false, nullptr, true},
      {"IPM.Appointment", 26, false, "EnableTBCLI", false},
      {"IPM.Activity", 42, false, nullptr, true},
      {"IPM.Activity", 42, false, "EnableTBJI", false},
      {"IPM.Task", 48, false, nullptr, true},
      {"IPM.TaskRequest", 49, false, nullptr, true},  // through SetOutlItem
      {"IPM.Task", 48, false, "EnableTBTI", false},
      {"IPM.Post", 45, false, nullptr, false},
      {"ipm.note", 43, false, nullptr, false},
  };
  // Inspector keys start at 100 and grow by one for each wrapper.
  std::int16_t next = 100;
  int caption = 0;
  for (const auto& c : cases) {
    std::int16_t* option = nullptr;
    if (c.option) {
      const std::string name = c.option;
      // Any option name not matched above selects gEnableTBTI.
      option = name == "EnableTBEI"    ? &modGlobals::gEnableTBEI
               : name == "EnableTBCTI" ? &modGlobals::gEnableTBCTI
               : name == "EnableTBCLI" ? &modGlobals::gEnableTBCLI
               : name == "EnableTBJI"  ? &modGlobals::gEnableTBJI
                                       : &modGlobals::gEnableTBTI;
      *option = 0;
    }
    const long before = gcolInspWrap().Count();
    auto inspector = OpenInspector(c.messageClass, c.kind, "Window " + std::to_string(++caption), c.wordMail);
    // The option is switched back on right after the open, because the wrapping decision is made
    // only while the window opens.
    if (option) *option = 1;
    ASSERT_EQ(before + (c.wrapped ? 1 : 0), gcolInspWrap().Count()) << c.messageClass << " " << c.option;
    if (!c.wrapped) continue;
    const auto wrapper = gcolInspWrap().Item(gcolInspWrap().Count());
    EXPECT_EQ(next, wrapper->Key());
    EXPECT_EQ(inspector.Get(), wrapper->m_objInsp());
    ++next;
  }

  // Keys are never reused after a wrapper leaves.
  const auto first = gcolInspWrap().Item(1);
  // Removing the first wrapper does not free its key, so the next one still gets next.
  KillInsp(first->Key(), first.get());
  OpenInspector("IPM.Contact", 40, "Another");
  EXPECT_EQ(next, gcolInspWrap().Item(gcolInspWrap().Count())->Key());
}

TEST_F(ConnectionTest, UnreadableTestsCountAsMet) {
  Install();
  OpenExplorer();
  Connect();
  // The message class cannot be read: the item is taken for a mail.
  kt::com::FailNext(
      kt::com::Failure(kt::com::Call::PropertyGet, E_FAIL).Dispid(fake_outlook::dispid::kMessageClass));
  // A failed read of the message class lets even an IPM.Post, which is normally unwrapped, get a
  // wrapper.
  OpenInspector("IPM.Post", 45, "Unknown class");
  EXPECT_EQ(1, gcolInspWrap().Count());
  // Whether it is Word mail cannot be read: no wrapper.
  kt::com::FailNext(
      kt::com::Failure(kt::com::Call::PropertyGet, E_FAIL).Dispid(fake_outlook::dispid::kIsWordMail));
  // A failed Word-mail read blocks the wrapper, so the count stays 1.
  OpenInspector("IPM.Note", 43, "Editor unknown");
  EXPECT_EQ(1, gcolInspWrap().Count());
  kt::com::ClearFailures();
}

TEST_F(ConnectionTest, WrappersLeaveOnlyThroughTheirOwnEntry) {
  Install();
  OpenExplorer();
  OpenExplorer();
  Connect();
  const auto first = gcolExplWrap().Item(1);
  const auto second = gcolExplWrap().Item(2);
  // A key and a wrapper that do not belong together are refused with kUnexpectedError, and so is
  // an unknown key, and both wrappers stay.
  EXPECT_EQ(kUnexpectedError, KillExpl(first->Key(), second.get()));
  EXPECT_EQ(kUnexpectedError, KillExpl(7, first.get()));
  EXPECT_EQ(2, gcolExplWrap().Count());
  EXPECT_EQ(S_OK, KillExpl(first->Key(), first.get()));
  // The right pair removes only that wrapper, and key 1 remains.
  EXPECT_EQ((std::vector<std::string>{"1"}), Keys(true));

  OpenInspector("IPM.Contact", 40, "Contact");
  OpenInspector("IPM.Task", 48, "Task");
  const auto contact = gcolInspWrap().Item(1);
  const auto task = gcolInspWrap().Item(2);
  // A mismatched pair and an unknown key leave the inspector list unchanged as well.
  KillInsp(contact->Key(), task.get());
  KillInsp(99, contact.get());
  EXPECT_EQ(2, gcolInspWrap().Count());
  KillInsp(task->Key(), task.get());
  // The contact's wrapper, key 100, remains after the task's wrapper, key 101, leaves.
  EXPECT_EQ((std::vector<std::string>{"100"}), Keys(false));
}

TEST_F(ConnectionTest, UnloadingByTheUserDeletesTheActiveExplorersBarOnly) {
  Install();
  auto active = OpenExplorer();
  auto other = OpenExplorer();
  app->activeExplorer = active;
  // Each disconnection clears gBaseClass. Across both modes, the active explorer's bar is deleted
  // exactly once, and the other explorer keeps its bar.
  for (const long mode : {kt::office::ext_dm_HostShutdown, kt::office::ext_dm_UserClosed}) {
    Connect();
    connection->OnDisconnection(mode, nullptr);
    EXPECT_FALSE(gBaseClass);
  }
  auto* activeExplorer = static_cast<fake_outlook::Explorer*>(active.Get());
  auto* otherExplorer = static_cast<fake_outlook::Explorer*>(other.Get());
  EXPECT_EQ((std::vector<std::string>{"Tessaroval"}), activeExplorer->deletedBars);
  EXPECT_TRUE(otherExplorer->deletedBars.empty());
}

TEST_F(ConnectionTest, UnInitHandlerOfAnUnusedAddinOnlyLogs) {
  const std::string install = Install();
  // Reading the install path first makes the debug log go to the install folder.
  modGlobals::GetInstallPath();
  modGlobals::gEnableDebug = 1;
  // A fresh OutAddIn was never connected, so it has no mutex and no wrappers.
  auto addin = std::make_shared<OutAddIn>();
  addin->UnInitHandler();
  EXPECT_EQ((std::vector<std::string>{"**UnInitHandler()**", "gcolExplWrap count=0", "Checking mlngHMutex...",
                                      "mlngMutex already = 0: did nothing", "**End UnInitHandler()**"}),
            LogTexts(install));
  // Disconnecting without a connection: a fresh add-in object does the same.
  connection->OnDisconnection(kt::office::ext_dm_HostShutdown, nullptr);
  // The third line from the end comes just before the two "End" lines of UnInitHandler and
  // OnDisconnection.
  EXPECT_EQ("mlngMutex already = 0: did nothing", LogTexts(install).end()[-3]);
}

TEST_F(ConnectionTest, TheMutexIsClosedOnceWhenTheLastWindowClosedBeforeTheDisconnection) {
  const std::string install = Install();
  PutUser("EnableDebug", 1);
  OpenExplorer();
  Connect();
  EXPECT_NE(0, gBaseClass->MutexHandle());
  // Closing Outlook's last window runs UnInitHandler, which closes the mutex and sets its handle
  // to 0.
  gBaseClass->UnInitHandler();  // Outlook's last window closed
  EXPECT_EQ(0, gBaseClass->MutexHandle());
  connection->OnDisconnection(kt::office::ext_dm_HostShutdown, nullptr);
  const std::vector<std::string> texts = LogTexts(install);
  EXPECT_EQ(1, std::count(texts.begin(), texts.end(), "mlngMutex closed"));
  // The disconnection finds the handle already 0 and does not close it again.
  EXPECT_EQ("mlngMutex already = 0: did nothing", texts.end()[-3]);
}

}  // namespace

namespace {

// What AddInsp does with a second item window beside a first one of the same kind.
enum class Outcome { kNewWrapper, kHandedOver, kNoWrapper };
// Marks a case with no unreadable property, because -1 is passed to no Dispid.
constexpr DISPID kNone = -1;

// The first window is always captioned "First" in the Inbox. Whether the second is handed over
// depends on the version, the kind, the caption, the folder, the left position and whether the
// first mail was opened, as each case shows.
TEST_F(ConnectionTest, ASecondItemWindowIsHandedToTheWrapperOfTheSameWindow) {
  const struct {
    const char* name;
    const char* version;
    long kind;            // of both items
    bool firstLoaded;     // the first mail's Open ran
    const char* caption;  // of the second window ("Active": the caption of Outlook's active one)
    const char* folder;   // of the second item
    long left;
    DISPID unreadable;  // a property of the windows that cannot be read; kNone: none
    Outcome outcome;
  } cases[] = {
      {"same mail window", "11.0.6568", 43, true, "First", "Inbox", 10, kNone, Outcome::kHandedOver},
      {"first mail not loaded", "11.0.6568", 43, false, "First", "Inbox", 10, kNone, Outcome::kNoWrapper},
      {"other caption", "11.0.6568", 43, true, "Second", "Inbox", 10, kNone, Outcome::kNewWrapper},
      {"in the Outbox", "11.0.6568", 43, true, "First", "Outbox", 10, kNone, Outcome::kNewWrapper},
      {"moved window", "11.0.6568", 43, true, "First", "Inbox", 300, kNone, Outcome::kNewWrapper},
      {"position unreadable", "11.0.6568", 43, true, "First", "Inbox", 300, fake_outlook::dispid::kLeft,
       Outcome::kHandedOver},
      {"caption unreadable", "11.0.6568", 43, true, "Second", "Inbox", 10, DISPID_VALUE,
       Outcome::kHandedOver},
      {"Outlook 9 compares the active window", "9.0.0.4527", 43, true, "First", "Inbox", 10, kNone,
       Outcome::kNewWrapper},
      {"Outlook 9, the active window", "9.0.0.4527", 43, true, "Active", "Inbox", 10, kNone,
       Outcome::kHandedOver},
      {"contact like the active window", "11.0.6568", 40, false, "Active", "Contacts", 300, kNone,
       Outcome::kHandedOver},
      {"contact in another window", "11.0.6568", 40, false, "First", "Contacts", 10, kNone,
       Outcome::kNewWrapper},
      {"task request", "11.0.6568", 49, false, "Active", "Tasks", 10, kNone, Outcome::kNewWrapper},
  };
  // The array is indexed by item kind, and 50 slots cover the largest kind used, 49.
  const char* classes[50] = {};
  classes[43] = "IPM.Note";
  classes[40] = "IPM.Contact";
  classes[49] = "IPM.TaskRequest";
  for (const auto& c : cases) {
    TearDown();
    RenewRoot();
    // Each case starts from a fresh module, so inspector keys begin at 100 again.
    SetUp();
    Install();
    app->version = c.version;
    OpenExplorer();
    Connect();
    auto activeFolder = kt::com::Make<fake_outlook::Folder>("Inbox");
    auto activeItem = kt::com::Make<fake_outlook::Item>("IPM.Note", 43, activeFolder.Get());
    app->activeInspector =
        ComPtr<IDispatch>(kt::com::Make<fake_outlook::Inspector>(activeItem.Get(), "Active").Get());

    OpenInspector(classes[c.kind], c.kind, "First");
    ASSERT_EQ(1, gcolInspWrap().Count()) << c.name;
    const auto first = gcolInspWrap().Item(1);
    // Runs the first wrapper's Open handler, which marks its mail as loaded.
    if (c.firstLoaded) first->mItem_Open();

    auto folder = kt::com::Make<fake_outlook::Folder>(c.folder);
    auto item = kt::com::Make<fake_outlook::Item>(classes[c.kind], c.kind, folder.Get());
    auto second = kt::com::Make<fake_outlook::Inspector>(item.Get(), c.caption, false, c.left, 20);
    if (c.unreadable != kNone) {
      // The property fails on every read until ClearFailures, so every compare that needs it sees
      // it as unreadable.
      kt::com::FailNext(kt::com::Failure(kt::com::Call::PropertyGet, E_FAIL)
                            .Dispid(c.unreadable)
                            .Times(kt::com::Failure::kForever));
    }
    app->inspectors->Open(second.Get());
    kt::com::ClearFailures();

    // A hand-over and a refusal both leave a single wrapper, and only a new wrapper makes two.
    const long expected = c.outcome == Outcome::kNewWrapper ? 2 : 1;
    EXPECT_EQ(expected, gcolInspWrap().Count()) << c.name;
    if (c.kind == 43 && c.firstLoaded) {
      // A hand-over binds the new mail, which is not open yet.
      EXPECT_EQ(c.outcome != Outcome::kHandedOver, first->item_loaded()) << c.name;
    }
    if (expected == 2) {
      // A second wrapper takes the key after the first's 100.
      EXPECT_EQ(101, gcolInspWrap().Item(2)->Key()) << c.name;
    }
  }
}

}  // namespace
