// The host with add-ins loaded in this process: the recording add-in
// (tests/addin) is registered, listed for the start and connected, and the
// script drives the windows as a user would; what the add-in was told is read
// back from its log.
#include <cstdlib>
#include <fstream>

#include "AddinHost.h"
#include "WindowActions.h"
#include "WindowObjects.h"
#include "addin_list.h"
#include "com/failure.h"
#include "host_fixture.h"
#include "outlook/office.h"
#include "recording_addin.h"
#include "win32/registry.h"

namespace {

namespace d = kt::outlook::dispid;
using kt::com::Variant;
using kt::outlookhost::AddinHost;

// Sets or clears the AfterMove preference for one Office version. With a value, it writes that
// DWORD under the current user's Outlook Preferences key, creating the key if it is missing. With
// nullopt, it deletes the value so the preference is absent. A failing ASSERT here only returns
// from this function, and the calling test goes on.
void SetAfterMove(const char* version, std::optional<DWORD> value) {
  const std::string path = std::string("Software\\Microsoft\\Office\\") + version + "\\Outlook\\Preferences";
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0,
                                          KEY_WRITE | KEY_READ, nullptr, &key, nullptr));
  if (value) {
    // The DWORD's own four bytes are stored as REG_DWORD, read through the optional.
    RegSetValueEx(key, "AfterMove", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&*value), sizeof *value);
  } else {
    RegDeleteValue(key, "AfterMove");
  }
  RegCloseKey(key);
}

// Each test registers the recording add-in's library, sends the recorder's log to a file in the
// test's root, and binds an in-process Application class to this test's state_. Connect then lists
// the recorder and builds the AddinHost, and Events reads the log piece by piece.
class AddinHostTest : public OutlookHostTest {
 protected:
  void SetUp() override {
    OutlookHostTest::SetUp();
    // Registering the library writes class entries machine-wide, so such writes are allowed just
    // for that call and switched off again right after.
    kt::registry::AllowMachineWrites(true);
    ASSERT_EQ(S_OK, kt::com::RegisterServerLibrary(KT_TEST_ADDIN_PATH));
    kt::registry::AllowMachineWrites(false);
    log_path_ = root_ / "addin.log";
    // The recorder appends to this file. Unsetting the actions drops any an earlier test left, so
    // a plain Connect gives a recorder that only logs.
    setenv("KT_TEST_ADDIN_LOG", log_path_.c_str(), 1);
    unsetenv("KT_TEST_ADDIN_ACTIONS");
    // With this class registered, an Application the add-in creates by CLSID is served from this
    // process with this test's state. That is what the app-explorers field of the connection line
    // counts.
    registrations_.push_back(
        kt::com::RegisterProcessClass(kt::outlookhost::InProcessApplicationClass(state_)));
  }
  void TearDown() override {
    // The host is destroyed while state_ and the environment variables still exist.
    addins_.reset();
    unsetenv("KT_TEST_ADDIN_LOG");
    unsetenv("KT_TEST_ADDIN_ACTIONS");
    OutlookHostTest::TearDown();
  }

  // Lists the recorder (with `actions`) and connects the listed add-ins.
  void Connect(const std::string& actions = "") {
    // An empty string leaves the variable as it is: unset after SetUp, or whatever an earlier
    // Connect in the same test set.
    if (!actions.empty()) setenv("KT_TEST_ADDIN_ACTIONS", actions.c_str(), 1);
    // Listed with load behaviour 3, which LoadAtStartup connects; the first test shows that an
    // entry listed with 2 is never loaded.
    ListAddin(recording_addin::kRecorderProgId, 3);
    addins_ =
        std::make_unique<AddinHost>(state_, [this](const std::string& line) { failures_.push_back(line); });
    // Giving state_ the host lets script commands such as unload and dump reach the add-ins.
    state_->addins = addins_.get();
    addins_->LoadAtStartup();
  }

  // The log lines since the last call.
  std::vector<std::string> Events() {
    std::vector<std::string> lines;
    std::ifstream in(log_path_);
    std::size_t n = 0;
    for (std::string line; std::getline(in, line); ++n) {
      if (n >= seen_) lines.push_back(line);
    }
    seen_ = n;
    return lines;
  }

  std::string NewContact(const std::string& name = "Jo Smith") {
    return Script("add-contact FullName=\"" + name + "\"");
  }
  std::string NewMail(const std::string& subject = "Hello") {
    return Script("add-mail Subject=\"" + subject + "\" SenderEmailAddress=jo@example.com");
  }
  std::string FolderOfItem(const std::string& entryId) {
    // The folder's name is its default property, read by DISPID_VALUE on the item's Parent.
    ComPtr<IDispatch> item = ItemById(entryId);
    ComPtr<IDispatch> parent = Get(item.Get(), d::kParent).ToDispatch();
    return Get(parent.Get(), DISPID_VALUE).ToAnsi();
  }
  // 0 stands for no active inspector.
  int ActiveInspector() { return state_->ActiveInspector() ? state_->ActiveInspector()->id : 0; }

  std::filesystem::path log_path_;
  std::size_t seen_ = 0;
  std::unique_ptr<AddinHost> addins_;
  std::vector<std::string> failures_;
};

using Lines = std::vector<std::string>;

TEST_F(AddinHostTest, ListedAddinsConnectAtTheStartAndBrokenOnesAreSkipped) {
  // A class whose library is gone.
  kt::registry::AllowMachineWrites(true);
  // Registered with a library path under root_ that does not exist, so creating this class fails.
  kt::com::InprocServerInfo gone{kt::com::Guid("{5D0C8E3F-7A41-4E2B-9F13-6C2B8D4A7E01}"), "gone",
                                 "OutlookHostTest.Gone", "", (root_ / "missing.so").string()};
  ASSERT_EQ(S_OK, kt::com::RegisterInprocServer(gone));
  kt::registry::AllowMachineWrites(false);
  ListAddin(recording_addin::kFailingProgId, 3);
  ListAddin(recording_addin::kPlainProgId, 3);
  ListAddin("OutlookHostTest.Gone", 3);
  ListAddin("No.Such.Addin", 3);
  // Load behaviour 2 is passed over at the start: this entry neither fails nor shows in the dump.
  ListAddin("OutlookHostTest.NotAtStart", 2);
  Connect();

  Lines events = Events();
  // The list's order is the registry's: the failing add-in may come first or last.
  const auto failing = std::find(events.begin(), events.end(), "Failing OnConnection");
  ASSERT_NE(events.end(), failing);
  // Removing the failing add-in's own line leaves the recorder's lines, in order.
  events.erase(failing);
  EXPECT_EQ((Lines{"OnConnection mode=1 progid=OutlookHostTest.Recorder explorers=1 version=11.0.6568 "
                   "app-explorers=1 custom=array",
                   "OnStartupComplete"}),
            events);
  // Four failures: the Failing, Plain and Gone classes and the unknown ProgID. NotAtStart is never
  // tried, and "No.Such" matches as part of the full ProgID.
  ASSERT_EQ(4u, failures_.size());
  for (const char* broken :
       {"OutlookHostTest.Failing", "OutlookHostTest.Plain", "OutlookHostTest.Gone", "No.Such"}) {
    EXPECT_TRUE(std::any_of(failures_.begin(), failures_.end(), [&](const std::string& f) {
      return f.find(broken) != std::string::npos;
    })) << broken;
  }
  const std::string dump = Script("dump");
  EXPECT_NE(std::string::npos, dump.find("addin OutlookHostTest.Recorder connected\n"));
  EXPECT_NE(std::string::npos, dump.find("addin OutlookHostTest.Plain failed"));
  EXPECT_EQ(std::string::npos, dump.find("NotAtStart"));

  // ShutDown first tells the add-in the host is shutting down, then disconnects it with mode 0.
  addins_->ShutDown();
  EXPECT_EQ((Lines{"OnBeginShutdown", "OnDisconnection mode=0"}), Events());
}

TEST_F(AddinHostTest, AnAddinThatCannotBeCreatedIsSkippedAndTheOthersStillConnect) {
  ListAddin(recording_addin::kFailingProgId, 3);
  // The next creation of the failing CLSID returns E_OUTOFMEMORY, so that add-in never reaches
  // OnConnection or its log line, while the recorder connects as usual.
  kt::com::FailNext(
      kt::com::Failure(kt::com::Call::Create, E_OUTOFMEMORY).Guid(recording_addin::kFailingClsid));
  Connect();
  EXPECT_EQ(1u, failures_.size());
  EXPECT_EQ(2u, Events().size());  // the recorder's connection and start-up
  kt::com::ClearFailures();
}

TEST_F(AddinHostTest, ExplorerEventsArriveInOrderAndTheClosingCountFollowsTheVersion) {
  const std::string a = NewContact("Ann"), b = NewContact("Bob");
  // Closing the last window: Outlook 2000 still counts it, though not as active.
  for (const char* version : {"11.0.6568", "9.0.0.4527"}) {
    SCOPED_TRACE(version);
    // Each pass starts without explorers and with a freshly connected recorder, so the first new
    // window is explorer1 in both versions; the Events call after Connect drops the connection
    // lines.
    state_->version = version;
    Script("explorer none");
    Connect();
    Events();
    Script("explorer new Inbox");
    const int id = state_->ActiveExplorer()->id;
    // Two selected contacts give selection=2. The folder switch is followed by its own
    // SelectionChange with 0, and select-none gives another.
    Script("select " + a + " " + b);
    Script("explorer folder Contacts");
    Script("select-none");
    Script("explorer activate " + std::to_string(id));
    Script("explorer close " + std::to_string(id));
    // "9.0.0.4527" starts with '9', so the closing explorer is still counted (explorers=1); with
    // "11.0.6568" the count is 0.
    const std::string closing =
        std::string("explorer1 Close explorers=") + (version[0] == '9' ? "1" : "0") + " active=0";
    EXPECT_EQ((Lines{"NewExplorer explorer1", "explorer1 Activate", "explorer1 SelectionChange selection=2",
                     "explorer1 FolderSwitch", "explorer1 SelectionChange selection=0",
                     "explorer1 SelectionChange selection=0", "explorer1 Activate", closing}),
              Events());
    EXPECT_TRUE(state_->explorers().empty());
    // Resetting disconnects this recorder before the next pass, and the following Events drops the
    // shutdown lines.
    addins_.reset();
    Events();
  }
}

TEST_F(AddinHostTest, AnOpenedItemGetsNewInspectorOpenActivateAndClosesItemFirst) {
  Connect();
  Events();
  const std::string contact = NewContact();
  const std::string mail = NewMail();
  // The mail window, opened second, is the active one, so the first close-inspector closes it. In
  // each window the item's Close comes before the window's Close, and class 40 and 43 are contact
  // and mail.
  Script("open " + contact);
  Script("open " + mail + " wordmail");
  Script("read");
  Script("close-inspector");
  Script("close-inspector");
  EXPECT_EQ((Lines{"NewInspector inspector1 class=40 caption=\"Jo Smith - Contact\" wordmail=0",
                   "inspector1 item Open", "inspector1 Activate",
                   "NewInspector inspector2 class=43 caption=\"Hello - Message\" wordmail=1",
                   "inspector2 item Open", "inspector2 Activate", "inspector2 item Read",
                   "inspector2 item Close", "inspector2 Close", "inspector1 item Close", "inspector1 Close"}),
            Events());
  EXPECT_TRUE(state_->inspectors().empty());
}

TEST_F(AddinHostTest, ASinkThatCancelsStopsWhatFollows) {
  const std::string mail = NewMail();
  struct Case {
    const char* action;
    const char* command;
    Lines events;
    std::size_t inspectorsAfter;
  } cases[] = {
      {"cancel-Open",
       "open",
       {"NewInspector inspector1 class=43 caption=\"Hello - Message\" wordmail=0", "inspector1 item Open"},
       0},
      {"cancel-Write", "save", {"inspector1 item Write"}, 1},
      {"cancel-Close", "close-inspector", {"inspector1 item Close"}, 1},
      {"cancel-Send", "send", {"inspector1 item Send"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    Connect(c.action);
    // For open, the log is drained first, so both NewInspector and the cancelled Open are seen.
    // The other cases open the mail, change its Subject in memory and drain, leaving only the
    // command's lines.
    if (std::string(c.command) == "open") {
      Events();
      Script("open " + mail);
    } else {
      Script("open " + mail);
      ComPtr<IDispatch> item = InspectorItemObject(*state_, ActiveInspector());
      Put(item.Get(), d::kSubject, Variant("Changed"));
      Events();
      Script(c.command);
    }
    EXPECT_EQ(c.events, Events());
    EXPECT_EQ(c.inspectorsAfter, state_->inspectors().size());
    // Whatever was cancelled, the mail stays in the Inbox and its stored Subject stays "Hello"; a
    // cancelled Open leaves no window.
    EXPECT_EQ("Inbox", FolderOfItem(mail));
    EXPECT_EQ("Hello", state_->LoadItem(mail)->Field("Subject"));  // nothing stored
    addins_.reset();                                               // first: its sink would cancel the close
    while (!state_->inspectors().empty()) Script("close-inspector");
    Events();
  }
}

TEST_F(AddinHostTest, AnAddinThatClosesTheWindowInsideAnEventClosesItOnce) {
  const std::string mail = NewMail();
  // close-in-Close calls the inspector's Close with olDiscard inside the item Close event, yet the
  // log shows one item Close and one window Close.
  Connect("close-in-Close,close-in-Reply");
  Script("open " + mail);
  Events();
  Script("close-inspector");
  EXPECT_EQ((Lines{"inspector1 item Close", "inspector1 Close"}), Events());

  // Replying: the add-in closes the answered window, the response opens.
  Script("open " + mail);
  Events();
  Script("reply");
  EXPECT_EQ((Lines{"inspector2 item Reply", "inspector2 item Close", "inspector2 Close",
                   "NewInspector inspector3 class=43 caption=\"RE: Hello - Message\" wordmail=0",
                   "inspector3 item Open", "inspector3 Activate"}),
            Events());
  // The reply is the only window left, with To filled from the original's sender.
  ASSERT_EQ(1u, state_->inspectors().size());
  EXPECT_EQ("jo@example.com", state_->inspectors()[0].item->Field("To"));
}

TEST_F(AddinHostTest, ASentMailGoesToSentItemsAndItsWindowClosesAsAfterMoveSays) {
  // A missing or 0 AfterMove leaves the window open after sending, and 1 closes it. In the last
  // case the add-in closes with olSave from Send, which writes the item first.
  struct Case {
    std::optional<DWORD> afterMove;
    const char* actions;
    Lines events;
  } cases[] = {
      {std::nullopt, "", {"inspector1 item Send"}},
      {0, "", {"inspector1 item Send"}},
      {1, "", {"inspector1 item Send", "inspector1 item Close", "inspector1 Close"}},
      // The add-in closes the window itself, saving, from its Send handler.
      {0,
       "close-in-Send",
       {"inspector1 item Send", "inspector1 item Write", "inspector1 item Close", "inspector1 Close"}},
  };
  for (const Case& c : cases) {
    // A missing AfterMove shows as -1 in the trace.
    SCOPED_TRACE(testing::Message() << (c.afterMove ? static_cast<int>(*c.afterMove) : -1) << c.actions);
    SetAfterMove("11.0", c.afterMove);
    // A fresh mail each pass, since the previous pass's mail is already in Sent Items.
    const std::string mail = NewMail();
    Connect(c.actions);
    Script("open " + mail);
    Events();
    Script("send");
    EXPECT_EQ(c.events, Events());
    EXPECT_EQ("Sent Items", FolderOfItem(mail));
    // Whether the window should be gone is read from the expected lines: only cases ending in
    // "inspector1 Close" close it.
    const bool closed = c.events.back() == "inspector1 Close";
    EXPECT_EQ(closed ? 0u : 1u, state_->inspectors().size());
    if (!closed) Script("close-inspector");
    addins_.reset();
    Events();
  }
}

TEST_F(AddinHostTest, UnloadingDisconnectsAsTheUserDoesAndNothingMoreArrives) {
  Connect();
  Events();
  Script("unload OutlookHostTest.Recorder");
  // Unloading through the script disconnects with mode 1, and windows opened afterwards send
  // nothing to the log.
  EXPECT_EQ((Lines{"OnDisconnection mode=1"}), Events());
  Script("explorer new");
  Script("open " + NewContact());
  EXPECT_TRUE(Events().empty());
  EXPECT_NE(std::string::npos, Script("dump").find("addin OutlookHostTest.Recorder disconnected"));
  std::string out;
  // RunScriptLine is called directly to capture the error text for a second unload of an add-in
  // already disconnected.
  kt::outlookhost::RunScriptLine(*state_, "unload OutlookHostTest.Recorder", &out);
  EXPECT_EQ("error: no connected add-in OutlookHostTest.Recorder\n", out);
  // ShutDown has no connected add-in left, so nothing is logged.
  addins_->ShutDown();
  EXPECT_TRUE(Events().empty());
}

TEST_F(AddinHostTest, AddedBarsAreClickedAndGoWithTheirWindows) {
  Connect("bar");
  Script("explorer new");
  const int explorer = state_->ActiveExplorer()->id;
  Script("open " + NewContact());
  const int inspector = ActiveInspector();
  Events();
  // "Recorder 1" clicks the first control of the Recorder bar in the given window.
  Script("click " + std::to_string(explorer) + " Recorder 1");
  Script("click " + std::to_string(inspector) + " Recorder 1");
  EXPECT_EQ((Lines{"explorer1 Click", "inspector1 Click"}), Events());
  EXPECT_NE(std::string::npos, Script("dump-bars " + std::to_string(inspector)).find("bar \"Recorder\""));

  // The set is kept past the window's close to check that the bar is gone and the set closed.
  std::shared_ptr<kt::outlookhost::CommandBarSet> bars = state_->FindInspector(inspector)->bars;
  Script("close-inspector");
  EXPECT_EQ(std::string::npos, kt::outlookhost::DumpBars(*bars).find("Recorder"));
  EXPECT_TRUE(bars->closed());
}

}  // namespace
