// The bar buttons' requests: the 804-byte record a running client gets, the
// client started with the request on its command line when none runs, the
// ownership test and the failure messages, on a real bar of the Outlook host.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ButtonCommands.h"
#include "CommandBars.h"
#include "client_stand_in.h"
#include "com/invoke.h"
#include "kt_test_root.h"
#include "modGlobals.h"
#include "outlook/office.h"
#include "started_program.h"
#include "ui/cross_process.h"
#include "ui/harness.h"
#include "win32/controls.h"

namespace {

namespace bar = kt::office::bardispid;
using kt::com::Variant;
using tessaroval_addin::BarButton;
using tessaroval_addin::WindowKind;

// The "\r" in each message splits it into two lines. The last case of
// WithoutAClientTheClientIsStartedWithTheRequestOrAMessageShown checks these texts against the
// boxes the handler shows.
constexpr char kLaunchMessage[] = "TessarovalDesktop could not be launched\rPlease try again.";
constexpr char kAddMessage[] = "That contact could not be added.\rPlease try again.";
constexpr char kDialMessage[] = "Your call could not be completed.\rPlease check the number and try again.";

// Each test gets a command bar named "Tessaroval" with one control on it. The install globals
// point the add-in at a recorder placed at root/client, so a started client leaves its arguments
// for TakeStart instead of running.
class ButtonCommandsTest : public KtTestRoot {
 protected:
  void SetUp() override {
    KtTestRoot::SetUp();
    modGlobals::gAppName = "Tessaroval";
    modGlobals::gInstallPath = root_.string();
    modGlobals::gAppExecName = "client";
    program_ = root_ / "client";
    addin_test::PlaceRecorder(program_);
    // Each Invoke below is asserted, so a fake bar that refuses a call stops SetUp before any test
    // uses a missing button_.
    ComPtr<IDispatch> bars = set_.Collection();
    Variant made;
    ASSERT_EQ(S_OK, kt::com::Invoke(bars.Get(), bar::kAdd, DISPATCH_METHOD, &made,
                                    {Variant("Tessaroval"), Variant(1), Variant(false), Variant(true)}));
    Variant controls;
    ASSERT_EQ(S_OK,
              kt::com::Invoke(made.ToDispatch().Get(), bar::kControls, DISPATCH_PROPERTYGET, &controls));
    Variant control;
    ASSERT_EQ(S_OK, kt::com::Invoke(controls.ToDispatch().Get(), bar::kControlsAdd, DISPATCH_METHOD, &control,
                                    {Variant(1), Variant::Missing(), Variant(static_cast<SHORT>(0)),
                                     Variant::Missing(), Variant(true)}));
    // Every click in these tests passes this same control. Its Parameter, Tag, DescriptionText and
    // HelpFile are what SetButton changes between cases.
    button_ = control.ToDispatch();
  }
  // The four properties are put in a fixed order, and the first failed put ends the test. The
  // handlers read Parameter for the ownership test, Tag as the entry id, and DescriptionText
  // followed by HelpFile as the store id.
  void SetButton(const std::string& parameter, const std::string& tag, const std::string& description,
                 const std::string& help) {
    for (auto [dispid, text] :
         {std::pair{bar::kParameter, parameter}, std::pair{bar::kTag, tag},
          std::pair{bar::kDescriptionText, description}, std::pair{bar::kHelpFile, help}}) {
      ASSERT_EQ(S_OK, kt::com::Invoke(button_.Get(), dispid, DISPATCH_PROPERTYPUT, nullptr, {Variant(text)}));
    }
  }

  // The arguments the stand-in client was started with; null when it was not.
  std::optional<std::string> TakeStart() {
    // The arguments file is removed whether or not a start came, so a later case cannot read a
    // start left over from an earlier one.
    std::optional<addin_test::StartRecord> started = addin_test::WaitForStart(program_);
    std::filesystem::remove(program_.string() + ".args");
    if (!started) return std::nullopt;
    return started->arguments;
  }

  // A message box that no ExpectBox call scripted fails the running test instead of waiting for a
  // user.
  kt::ui::Harness ui_{[](const std::string& m) { ADD_FAILURE() << m; }};
  kt::outlookhost::CommandBarSet set_;
  ComPtr<IDispatch> button_;
  std::filesystem::path program_;
};

QV_COPYDATA_COMMAND Decode(const std::string& bytes) { return QvReadCopyData(bytes.data(), bytes.size()); }

// The cases keep the order of the clicks. The client keeps its requests in arrival order, so
// request i answers case i.
TEST_F(ButtonCommandsTest, EachButtonSendsItsRecordToARunningClient) {
  struct Case {
    WindowKind kind;
    BarButton button;
    int cmdtype;
    int type;
    bool ids;  // the record carries the button's Tag and store id
  };
  const Case cases[] = {
      {WindowKind::Explorer, BarButton::Icon, 40, 0, false},
      {WindowKind::Explorer, BarButton::SelEntryId, 40, 0, false},
      {WindowKind::Explorer, BarButton::Launch, 40, 0, false},
      {WindowKind::Inspector, BarButton::Icon, 30, 0, false},
      {WindowKind::Inspector, BarButton::SelEntryId, 30, 0, false},
      {WindowKind::Inspector, BarButton::Launch, 30, 0, false},
      {WindowKind::Explorer, BarButton::Add, 30, 0, true},
      {WindowKind::Inspector, BarButton::Add, 30, 0, true},
      {WindowKind::Explorer, BarButton::DialBus1, 20, 1, true},
      {WindowKind::Explorer, BarButton::DialBus2, 20, 2, true},
      {WindowKind::Inspector, BarButton::DialMobile, 20, 3, true},
      {WindowKind::Inspector, BarButton::DialHome, 20, 4, true},
      {WindowKind::Explorer, BarButton::DialOther, 20, 5, true},
  };
  ClientStandIn client;
  // Parameter "100" equals the key 100 passed to each click, so every handler passes its ownership
  // test. "ABC" and "DEF" are joined into one store id, "ABCDEF".
  SetButton("100", "00AB", "ABC", "DEF");
  for (const Case& c : cases) tessaroval_addin::ButtonClick(c.kind, 100, c.button, button_.Get());
  const std::vector<std::string> requests = client.Requests();
  // There is exactly one request per click. Neither a duplicate nor a dropped send is allowed.
  ASSERT_EQ(std::size(cases), requests.size());
  for (std::size_t i = 0; i < requests.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(804u, requests[i].size());
    const QV_COPYDATA_COMMAND r = Decode(requests[i]);
    EXPECT_EQ(cases[i].cmdtype, r.cmdtype);
    // No button fills the phone field: all 21 bytes stay zero.
    EXPECT_EQ(std::string(21, '\0'), std::string(r.phone, sizeof r.phone));
    EXPECT_EQ(cases[i].ids ? "00AB" : "", std::string(r.eid));
    // Only Add and the dial buttons carry ids. For them, the store id is the description text
    // followed by the help file.
    EXPECT_EQ(cases[i].ids ? "ABCDEF" : "", std::string(r.sid));
    EXPECT_EQ(cases[i].type, r.autodialtype);
    // Every button click marks its record with source 1, whatever its window or button.
    EXPECT_EQ(1, r.source);
  }
  // A running client that answers means that no failure message is shown.
  EXPECT_TRUE(ui_.script().Boxes().empty());
}

// The Parameter "101" does not match the key 100, so the click sends nothing.
TEST_F(ButtonCommandsTest, OnlyTheOwningWrapperActs) {
  ClientStandIn client;
  SetButton("101", "00AB", "ABC", "");
  tessaroval_addin::ButtonClick(WindowKind::Inspector, 100, BarButton::Add, button_.Get());
  EXPECT_TRUE(client.Requests().empty());
  // A Parameter that does not read as a number does not stop the handler.
  SetButton("one hundred", "00AB", "ABC", "");
  // Parameter "one hundred" with key 100 still passes the ownership test here, and the record is
  // sent.
  tessaroval_addin::ButtonClick(WindowKind::Inspector, 100, BarButton::Add, button_.Get());
  const std::vector<std::string> requests = client.Requests();
  ASSERT_EQ(1u, requests.size());
  EXPECT_EQ("ABC", std::string(Decode(requests[0]).sid));
}

// The eid field is 256 bytes at offset 25, so a 300-character Tag keeps 255 characters and a NUL.
// The sid field is 515 bytes at offset 281, and the joined 400 + 200 = 600 characters keep 514:
// 400 S and 114 T, then a NUL.
TEST_F(ButtonCommandsTest, LongIdsAreCutInsideTheirFields) {
  ClientStandIn client;
  SetButton("0", std::string(300, 'E'), std::string(400, 'S'), std::string(200, 'T'));
  tessaroval_addin::ButtonClick(WindowKind::Explorer, 0, BarButton::DialHome, button_.Get());
  const std::vector<std::string> requests = client.Requests();
  ASSERT_EQ(1u, requests.size());
  const std::string& bytes = requests[0];
  ASSERT_EQ(804u, bytes.size());
  EXPECT_EQ(std::string(255, 'E') + '\0', bytes.substr(25, 256));
  EXPECT_EQ(std::string(400, 'S') + std::string(114, 'T') + '\0', bytes.substr(281, 515));
  // DialHome puts 4 in autodialtype even when both ids are cut.
  EXPECT_EQ(4, Decode(bytes).autodialtype);
}

TEST_F(ButtonCommandsTest, AClientThatDoesNotAnswerGetsOneFailureMessage) {
  // A stuck client publishes its window but takes no messages, so the send cannot be answered
  // until Release.
  ClientStandIn client(/*stuck=*/true);
  SetButton("0", "00AB", "", "");
  ui_.clock().SetDriverThread(std::this_thread::get_id(), std::chrono::milliseconds(200));
  ui_.script().ExpectBox("Tessaroval", kDialMessage, IDOK);
  const auto before = ui_.clock().Ticks();
  tessaroval_addin::ButtonClick(WindowKind::Explorer, 0, BarButton::DialBus1, button_.Get());
  // The send gives up after exactly 5000 ticks of the harness clock, and one failure box follows.
  EXPECT_EQ(5000u, ui_.clock().Ticks() - before);
  ASSERT_EQ(1u, ui_.script().Boxes().size());
  // Releasing the client lets its thread reach the message loop, so the destructor's WM_QUIT can
  // end it.
  client.Release();
}

// No ClientStandIn runs here, so every click goes down the path for when no client is found.
TEST_F(ButtonCommandsTest, WithoutAClientTheClientIsStartedWithTheRequestOrAMessageShown) {
  struct Case {
    WindowKind kind;
    BarButton button;
    const char* tag;
    const char* storeId;
    const char* started;  // the command line, or null: nothing started
    const char* message;  // the message shown, or null
  };
  // Empty ids become "0" on the command line: an Add with neither id starts "30,0,0". An item
  // window's Add with a store id but no Tag, and a dial without a Tag, start nothing and show
  // their message.
  const Case cases[] = {
      {WindowKind::Explorer, BarButton::Launch, "00AB", "S1", "", nullptr},
      {WindowKind::Inspector, BarButton::Icon, "", "", "", nullptr},
      {WindowKind::Explorer, BarButton::Add, "", "", "30,0,0", nullptr},
      {WindowKind::Explorer, BarButton::Add, "00AB", "S1", "30,00AB,S1", nullptr},
      {WindowKind::Inspector, BarButton::Add, "", "S1", nullptr, kAddMessage},
      {WindowKind::Inspector, BarButton::Add, "00AB", "", "30,00AB,0", nullptr},
      {WindowKind::Explorer, BarButton::DialMobile, "", "S1", nullptr, kDialMessage},
      {WindowKind::Inspector, BarButton::DialOther, "00AB", "S1", "20,00AB,5,S1", nullptr},
      {WindowKind::Explorer, BarButton::DialBus2, "00AB", "", "20,00AB,2,0", nullptr},
  };
  std::size_t boxes = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag + std::string("/") + (c.started ? c.started : "-"));
    // Parameter "0" matches the key 0 passed below, so each handler passes its ownership test.
    SetButton("0", c.tag, c.storeId, "");
    if (c.message) ui_.script().ExpectBox("Tessaroval", c.message, IDOK);
    tessaroval_addin::ButtonClick(c.kind, 0, c.button, button_.Get());
    // boxes counts the messages so far, so each case checks that it added exactly one box or none.
    EXPECT_EQ(c.message ? ++boxes : boxes, ui_.script().Boxes().size());
    // A message is shown only when nothing is started, so a start would
    // already have been made and recorded by now.
    if (c.started) {
      EXPECT_EQ(c.started, TakeStart().value_or("(not started)"));
    }
  }
  // Every start was taken by TakeStart, which deletes its arguments file. A leftover file would
  // mean a start that no case expected.
  EXPECT_FALSE(std::filesystem::exists(program_.string() + ".args"));
}

TEST_F(ButtonCommandsTest, TheLaunchMessageNamesTheProduct) {
  // A stuck client makes both launches fail. An item window's Launch shows the Add message, not
  // the Launch one.
  ClientStandIn client(/*stuck=*/true);
  SetButton("0", "", "", "");
  ui_.clock().SetDriverThread(std::this_thread::get_id(), std::chrono::milliseconds(200));
  ui_.script().ExpectBox("Tessaroval", kLaunchMessage, IDOK);
  ui_.script().ExpectBox("Tessaroval", kAddMessage, IDOK);
  tessaroval_addin::ButtonClick(WindowKind::Explorer, 0, BarButton::Launch, button_.Get());
  tessaroval_addin::ButtonClick(WindowKind::Inspector, 0, BarButton::Launch, button_.Get());
  EXPECT_EQ(2u, ui_.script().Boxes().size());
  client.Release();
}

// The debug log of a click: only a main window's launch-type and add
// handlers write lines, from right after the ownership test to their end,
// whichever way the request went.
TEST_F(ButtonCommandsTest, OnlyAMainWindowsLaunchAndAddClicksAreLogged) {
  // The debug flag is set directly on the global and is cleared at the end, because later tests
  // share the module state.
  modGlobals::gEnableDebug = 1;
  struct Case {
    WindowKind kind;
    BarButton button;
    const char* parameter;
    bool client;  // a client runs
    std::vector<std::string> lines;
  };
  // With Parameter "7" and key 0 the ownership test fails before the first line is written. Dial
  // buttons and every item-window click write nothing at all.
  const Case cases[] = {
      {WindowKind::Explorer,
       BarButton::Icon,
       "0",
       false,
       {"**iconButton_Click()**", "hPrevWnd not found", "**End iconButton_Click()**"}},
      {WindowKind::Explorer,
       BarButton::SelEntryId,
       "0",
       true,
       {"**selEntryId_Click()**", "hPrevWnd found", "**End selEntryId_Click()**"}},
      {WindowKind::Explorer,
       BarButton::Launch,
       "0",
       true,
       {"**launchButton_Click()**", "hPrevWnd found", "**End launchButton_Click()**"}},
      {WindowKind::Explorer,
       BarButton::Add,
       "0",
       true,
       {"**addButton_Click()**", "hPrevWnd found", "**End addButton_Click()**"}},
      {WindowKind::Explorer, BarButton::Add, "7", true, {}},
      {WindowKind::Explorer, BarButton::DialBus1, "0", true, {}},
      {WindowKind::Inspector, BarButton::Launch, "0", true, {}},
      {WindowKind::Inspector, BarButton::Add, "0", true, {}},
  };
  const std::filesystem::path log = root_ / "outl_log.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.button)) +
                 (c.kind == WindowKind::Explorer ? " explorer" : " inspector"));
    // Each case reads only its own lines, because the log is removed first.
    std::filesystem::remove(log);
    std::optional<ClientStandIn> client;
    if (c.client) client.emplace();
    SetButton(c.parameter, "00AB", "S1", "");
    tessaroval_addin::ButtonClick(c.kind, 0, c.button, button_.Get());
    // With no client, the Icon click starts the recorder. Taking that start keeps its arguments
    // file from being read as the next case's start.
    if (!c.client) TakeStart();
    std::vector<std::string> lines;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
      if (line.ends_with('\r')) line.pop_back();
      // Each line's stamp ends at "- ", and only the text after it is compared.
      lines.push_back(line.substr(line.find("- ") + 2));
    }
    EXPECT_EQ(c.lines, lines);
  }
  modGlobals::gEnableDebug = 0;
}

// A client window whose process runs under another user gets no request:
// the window system refuses to talk to it, and the click ends in the failure
// message.
TEST_F(ButtonCommandsTest, AWindowOfAnotherUserGetsNoRequest) {
  // Switching the child process to uid and gid 65534 requires root.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  std::vector<std::string> refusals;
  kt::ui::SetCrossProcessLog([&refusals](const std::string& line) { refusals.push_back(line); });
  ASSERT_TRUE(kt::ui::StartCrossProcessMessages());
  const std::filesystem::path folder = kt::ui::CrossProcessSocketPath().parent_path();
  // Window handles carry their process's slot above 20 bits of index; the
  // other user's listener takes a slot no process of ours uses.
  constexpr std::uint32_t kSlot = 4000;
  // The listener takes the socket name that cross-process messages expect for slot 4000, inside
  // the folder of this process's own socket.
  const std::string socket_path = (folder / (std::to_string(kSlot) + ".sock")).string();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path must hold the NUL terminator too, so the path has to be strictly shorter than the
  // field.
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
  // The runtime folder is private: opened only for the moment of the bind.
  const std::vector<std::filesystem::path> dirs{root_, folder.parent_path(), folder};
  // The unprivileged child must be able to reach the folder chain and create its socket there. The
  // parent restores 0700 once the child reports it is listening.
  for (const auto& d : dirs) chmod(d.c_str(), 0777);
  int ready[2];
  ASSERT_EQ(0, pipe(ready));
  const pid_t child = fork();
  if (child == 0) {
    // Only system calls here: the parent has other threads.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 4) != 0) _exit(3);
    (void)!write(ready[1], "r", 1);
    const int peer = accept(fd, nullptr, nullptr);
    if (peer < 0) _exit(4);
    char byte = 0;
    // An exit status of 0 means that the peer closed the connection before sending even one byte.
    _exit(read(peer, &byte, 1) == 0 ? 0 : 1);  // 0: closed without a request
  }
  close(ready[1]);
  char byte = 0;
  // Reading the pipe blocks until the child has bound and is listening. An early exit of the child
  // closes the pipe and gives false.
  const bool listening = read(ready[0], &byte, 1) == 1;
  close(ready[0]);
  for (const auto& d : dirs) chmod(d.c_str(), 0700);
  ASSERT_TRUE(listening);

  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                      QV_INSTANCE_MAPPING_SIZE, QV_INSTANCE_MAPPING_NAME);
  ASSERT_TRUE(mapping);
  void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, QV_INSTANCE_MAPPING_SIZE);
  // (4000 << 20) | 1 = 4194304001, a handle with index 1 in slot 4000. Written to the
  // single-instance block, it makes the add-in find the other user's listener as a running client.
  const DWORD window = (kSlot << 20) | 1;
  std::memcpy(view, &window, sizeof window);
  UnmapViewOfFile(view);

  SetButton("0", "", "", "");
  ui_.clock().SetDriverThread(std::this_thread::get_id(), std::chrono::milliseconds(200));
  ui_.script().ExpectBox("Tessaroval", kLaunchMessage, IDOK);
  tessaroval_addin::ButtonClick(WindowKind::Explorer, 0, BarButton::Launch, button_.Get());
  EXPECT_EQ(1u, ui_.script().Boxes().size());
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  // A nonzero status means the child read a byte, that is, a request reached the other user's
  // window.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other user's window got a request";
  CloseHandle(mapping);
  kt::ui::StopCrossProcessMessages();
  kt::ui::SetCrossProcessLog(nullptr);
  // The refusal is logged exactly once, and names the listener's user.
  ASSERT_EQ(1u, refusals.size());
  EXPECT_NE(std::string::npos, refusals[0].find("refused a listener from user 65534"));
}

}  // namespace
