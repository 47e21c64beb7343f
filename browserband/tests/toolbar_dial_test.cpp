// The toolbar dial sequence (Dial button, Enter, drop) and the hand-off to
// the client: the number as the user edited it reaches the client, and the
// client's reply decides what the band shows.
#include <unistd.h>

#include <fstream>
#include <future>
#include <sstream>

#include "ClientLauncher.h"
#include "band_fixture.h"
#include "client_probe_run.h"
#include "win32/ole_drop.h"
#include "win32/process.h"

namespace {

constexpr char kLoginRequired[] = "Log In Required";

// The parent process of `pid` (0 when it cannot be read).
pid_t ParentOf(DWORD pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const auto close = line.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(line.substr(close + 1));
  char state = 0;
  pid_t parent = 0;
  rest >> state >> parent;
  return parent;
}
// The clients this test's launcher started: children of this process.
std::vector<DWORD> StartedClients(const std::filesystem::path& program) {
  std::vector<DWORD> started;
  for (DWORD pid : kt::process::FindProcessesByName(program.filename().string())) {
    if (ParentOf(pid) == getpid()) started.push_back(pid);
  }
  return started;
}
constexpr char kInvalidNumber[] = "Invalid Phone Number";

TEST_F(BandTest, DialDialsTheTextAsEditedAndKeepsItInTheHistory) {
  Site();
  ClientProbe client(1, root_ / "requests.txt");
  SetWindowTextA(Combo(), "(555) 123-4567");
  ClickButton(ID_DIAL);
  // The user edits the number and dials again: the edited text is what goes.
  SetWindowTextA(Combo(), "1-800-FLOWERS");
  ClickButton(ID_DIAL);
  const std::vector<std::string> requests = client.Requests();
  ASSERT_EQ(2u, requests.size());
  EXPECT_EQ("cmd=20 phone=5551234567 eid= sid= type=1 source=4 src=Manual Entry size=2888", requests[0]);
  EXPECT_EQ("cmd=20 phone=8003569377 eid= sid= type=1 source=4 src=Manual Entry size=2888", requests[1]);
  // Kept as typed, newest first; in the registry too.
  EXPECT_EQ((std::vector<std::string>{"1-800-FLOWERS", "(555) 123-4567"}), History());
  EXPECT_EQ(History(), StoredHistory());
  EXPECT_TRUE(ui_.script().Boxes().empty());
}

TEST_F(BandTest, EnterAndDropDialWithTheirOwnSourceNames) {
  Site();
  ClientProbe client(1, root_ / "requests.txt");
  EXPECT_EQ(S_OK, EnterInCombo("555.123.4567"));
  DWORD effect = DROPEFFECT_NONE;
  EXPECT_EQ(S_OK, kt::ui::DropText(Combo(), "212 555 0100", &effect));
  EXPECT_EQ(DROPEFFECT_COPY, effect);
  const std::vector<std::string> requests = client.Requests();
  ASSERT_EQ(2u, requests.size());
  EXPECT_NE(std::string::npos, requests[0].find("phone=5551234567 ")) << requests[0];
  EXPECT_NE(std::string::npos, requests[0].find("src=Manual Entry ")) << requests[0];
  EXPECT_NE(std::string::npos, requests[1].find("phone=2125550100 ")) << requests[1];
  EXPECT_NE(std::string::npos, requests[1].find("src=Drop Down Selection ")) << requests[1];
  EXPECT_EQ((std::vector<std::string>{"212 555 0100", "555.123.4567"}), History());
}

TEST_F(BandTest, InvalidNumbersAreReportedAndNeitherDialledNorKept) {
  Site();
  ClientProbe client(1, root_ / "requests.txt");
  const char* const invalid[] = {
      "",                                      // empty
      "555-1234",                              // too short
      "011 44 20 7946 0958",                   // international
      "555-abc-4567",                          // lower-case letters
      "555 123 4567 x",                        // a stray character
      "555-123-4567                        ",  // longer than the working copy holds
  };
  for (const char* text : invalid) {
    ui_.script().ExpectBox(
        kInvalidNumber,
        "You're attempting to dial an invalid phone number. \nPlease check the number and try again.", IDOK);
    SetWindowTextA(Combo(), text);
    ClickButton(ID_DIAL);
  }
  ui_.script().ExpectBox(kInvalidNumber, "", IDOK);
  EXPECT_EQ(S_OK, kt::ui::DropText(Combo(), "call me"));
  // Enter and drop leave the whole text selected for the user to correct.
  EXPECT_EQ(MAKELRESULT(0, 7), SendMessageA(Combo(), CB_GETEDITSEL, 0, 0));
  for (const auto& box : ui_.script().Boxes()) {
    EXPECT_EQ(MB_ICONWARNING, box.icon());
  }
  EXPECT_TRUE(client.Requests().empty());
  EXPECT_TRUE(History().empty());
  EXPECT_TRUE(StoredHistory().empty());
}

TEST_F(BandTest, AClientNotLoggedInGivesLogInRequiredAndTheNumberStaysInTheHistory) {
  Site();
  ClientProbe client(2, root_ / "requests.txt");
  ui_.script().ExpectBox(kLoginRequired,
                         "First, please launch Tessaroval Desktop and Log In with your User ID and Moderator "
                         "Passcode. \nThen try your call again.",
                         IDOK);
  SetWindowTextA(Combo(), "555-123-4567");
  ClickButton(ID_DIAL);
  ui_.script().ExpectBox(kLoginRequired, "", IDOK);
  EXPECT_EQ(S_FALSE, EnterInCombo("555-123-4567"));
  EXPECT_EQ(2u, client.Requests().size());
  EXPECT_EQ((std::vector<std::string>{"555-123-4567"}), History());
}

TEST_F(BandTest, TheDirectRouteDialsNothingUntilItIsThere) {
  Site();
  MakePluginKey();
  Toolbar().SetEnableHttpProt(true);
  ClientProbe client(1, root_ / "requests.txt");
  // Nothing stored: the PIN is asked for first; cancelled, nothing is dialled.
  ui_.script().OnModal(IDD_PIN, kt::ui::DialogControlStep("click", IDCANCEL, ""));
  EXPECT_EQ(S_FALSE, EnterInCombo("555-123-4567"));
  EXPECT_TRUE(client.Requests().empty());
  EXPECT_TRUE(ui_.script().Boxes().empty());
}

TEST_F(BandTest, NoClientAndNoneStartedGivesLogInRequiredAfterTheLookUps) {
  Site();
  ui_.script().ExpectBox(kLoginRequired, "", IDOK);
  SetWindowTextA(Combo(), "555-123-4567");
  ClickButton(ID_DIAL);
  EXPECT_EQ((std::vector<std::uint64_t>{5000, 1000, 1000, 1000, 1000, 1000}), ui_.clock().Pauses());
}

TEST_F(BandTest, TheLauncherStartsTheClientFromItsInstallFolderAndSendsOnceItIsThere) {
  const std::filesystem::path program = KT_CLIENT_PROBE_PATH;
  SetMachineString("InstallPath", program.parent_path().string());
  SetMachineString("AppExecName", program.filename().string());
  const std::filesystem::path out = root_ / "requests.txt";
  setenv("KT_CLIENT_PROBE_OUT", out.c_str(), 1);
  setenv("KT_CLIENT_PROBE_REPLY", "1", 1);
  ui_.clock().SetAutoAdvance(false);
  auto reply = std::async(std::launch::async, [] {
    CClientLauncher launcher;
    return launcher.SendDialRequest("5551234567", "Manual Entry");
  });
  // The launcher waits 5 s after the start; the client publishes its window meanwhile.
  ASSERT_TRUE(ui_.clock().WaitForDeadline(5000));
  ASSERT_TRUE(WaitForPublishedClient());
  ui_.clock().Advance(5000);
  // It finds the window at its first look and answers. Were it to look
  // again, it would pause on a clock no one moves: after two minutes (a bound
  // that only ends a broken test) the test lets it go and fails instead.
  if (reply.wait_for(std::chrono::minutes(2)) != std::future_status::ready) {
    ADD_FAILURE() << "the launcher is still waiting";
    ui_.clock().SetAutoAdvance(true);
    ui_.clock().Advance(5000);
  }
  EXPECT_EQ(1, reply.get());
  EXPECT_EQ((std::vector<std::uint64_t>{5000}), ui_.clock().Pauses());
  unsetenv("KT_CLIENT_PROBE_OUT");
  unsetenv("KT_CLIENT_PROBE_REPLY");
  const std::vector<DWORD> started = StartedClients(program);
  // Started in its install folder.
  for (DWORD pid : started) {
    std::error_code ec;
    EXPECT_EQ(std::filesystem::canonical(program.parent_path()),
              std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/cwd", ec));
  }
  for (DWORD pid : started) ClientProbe::End(static_cast<pid_t>(pid));
  ASSERT_EQ(1u, started.size());
  const std::vector<std::string> requests = ProbeRequests(out);
  ASSERT_EQ(1u, requests.size());
  EXPECT_EQ("cmd=20 phone=5551234567 eid= sid= type=1 source=4 src=Manual Entry size=2888", requests[0]);
}

TEST_F(BandTest, LaunchFromTheMenuSendsNoRequest) {
  Site();
  ClientProbe client(1, root_ / "requests.txt");
  kt::ui::QueuePopupPick(ID_MENU_LAUNCH);
  ClickButton(ID_PRODUCT);
  const std::vector<kt::ui::ShownPopup> shown = kt::ui::ShownPopups();
  ASSERT_EQ(1u, shown.size());
  EXPECT_EQ(static_cast<UINT>(ID_MENU_LAUNCH), shown[0].picked);
  EXPECT_TRUE(client.Requests().empty());
}

TEST_F(BandTest, LaunchWithoutAClientStartsItAndDoesNotWait) {
  const std::filesystem::path program = KT_CLIENT_PROBE_PATH;
  SetMachineString("InstallPath", program.parent_path().string());
  SetMachineString("AppExecName", program.filename().string());
  const std::filesystem::path out = root_ / "requests.txt";
  setenv("KT_CLIENT_PROBE_OUT", out.c_str(), 1);
  EXPECT_EQ(0, CClientLauncher().LaunchClient());
  unsetenv("KT_CLIENT_PROBE_OUT");
  EXPECT_TRUE(ui_.clock().Pauses().empty());
  EXPECT_TRUE(WaitForPublishedClient());
  const std::vector<DWORD> started = StartedClients(program);
  for (DWORD pid : started) ClientProbe::End(static_cast<pid_t>(pid));
  EXPECT_EQ(1u, started.size());
  EXPECT_TRUE(ProbeRequests(out).empty());
}

}  // namespace
