// The problem report as the user opens it from the main window's menu (the
// program's own part and template): its text and picture; the mail texts;
// the three routes read back from where they end: the Outlook host
// program's dump (the mail left open, addressed, with the copy attached),
// the act program's dump (the message with the copy attached), and the
// shell's recorded "mailto:" address with the copy on the desktop; their
// boxes when the program is missing or not running; the copies replaced on
// each report, never written through a link planted at their names.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "act_program.h"
#include "client/LogMessage.h"
#include "client/MailRoute.h"
#include "client/ProblemsDlg.h"
#include "console/ClientParts.h"
#include "kt_dump_quoted.h"
#include "main_window_fixture.h"
#include "outlook_program.h"
#include "win32/files.h"
#include "win32/gdi.h"

using namespace kt::client;
namespace fs = std::filesystem;

namespace {

constexpr char kSupport[] = "support@example.com";
constexpr char kTrouble[] =
    "If you are having trouble logging on or making calls, contact customer service for assistance.";
constexpr char kMailBody[] =
    "[Describe the type of problem you are having here]\r\n\r\n"
    "---------------------------------------------------------------------------\r\n"
    "[In addition, please provide the following info (if known)]:\r\n"
    "1. [Your Desktop User ID (email address)]\r\n"
    "2. [Your Conference ID]\r\n"
    "3. [Phone number where you can be reached]\r\n"
    "---------------------------------------------------------------------------\r\n"
    "\r\n";
constexpr char kMailtoAddress[] =
    "mailto:support@example.com?subject=Desktop Customer Service Request&body="
    "[For expedited service, please attach a copy of the file 'TBSHOOT.LOG' to this email. "
    "This file can be found on your desktop.]%0A%0A"
    "[Describe the type of problem you are having here]%0A%0A"
    "---------------------------------------------------------------------------%0A"
    "[In addition, please provide the following info (if known)]:%0A"
    "1. [Your Desktop User ID (email address)]%0A"
    "2. [Your Conference ID]%0A"
    "3. [Phone number where you can be reached]%0A"
    "---------------------------------------------------------------------------%0A";
// The copy's box names the folder the copy is in (the test's root holds the desktop too).
std::string SavedBox(const fs::path& folder) {
  return "The file \"TBSHOOT.LOG\" has been saved to " + folder.string() +
         ".\n\nTo expedite customer service, attach a copy of this file in an email and send your inquiry "
         "to: "
         "support@example.com";
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool IsLink(const fs::path& path) { return fs::is_symlink(fs::symlink_status(path)); }

class ProblemsDlgTest : public MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    RegisterProblemsDlgResources();
    parts_.problems = kt::console::MakeMainWindowParts().problems;
    PutMachine("SupportEmail", kSupport);
    fs::create_directories(root_ / "install");
    fs::copy_file(KT_HELP_GIF, root_ / "install" / "help.gif");
  }
  void TearDown() override {
    outlook_.Kill();
    act_.Kill();
    MainWindowTest::TearDown();
  }

  // The client runs with this contact manager and mail route; `body` runs in it.
  void RunWith(int contact_manager, int mail_route, const std::function<void(CTessarovalDlg&)>& body) {
    Run([&](CTessarovalDlg& main) {
      ui().RunUntilIdle();
      main.m_settings.m_nDefaultContactMgr = contact_manager;
      main.m_nMailVia = mail_route;
      body(main);
    });
  }
  // Opens the report from the menu; `step` runs inside it. Answers once it closed.
  void Report(CTessarovalDlg& main, std::function<void(HWND dialog)> step) {
    ui().script().OnModal(IDD_PROBLEMS, std::move(step));
    ui().Command(main.m_hWnd, ID_PROBLEMS);
  }
  // Opens the report, marks the log with `marker` and presses "Email
  // Customer Service": the dialog is to close.
  void ReportClosing(CTessarovalDlg& main, const std::string& marker) {
    Report(main, [&](HWND dialog) {
      LogMessage("%s", marker.c_str());
      ASSERT_TRUE(ui().Click(dialog, IDC_PROBLEMS_EMAIL));
      EXPECT_FALSE(::IsWindowVisible(dialog)) << "the report closes";
    });
  }
  // Presses the button expecting the box `text` with `icon`; the dialog stays
  // open and is cancelled.
  void ReportStaying(CTessarovalDlg& main, const std::string& text, UINT icon) {
    Report(main, [&](HWND dialog) {
      ui().script().ExpectBox(kSupportCaption, text, IDOK);
      const std::size_t before = ui().script().Boxes().size();
      ASSERT_TRUE(ui().Click(dialog, IDC_PROBLEMS_EMAIL));
      const auto boxes = ui().script().Boxes();
      ASSERT_EQ(before + 1, boxes.size());
      EXPECT_EQ(icon, boxes.back().icon());
      EXPECT_TRUE(::IsWindowVisible(dialog)) << "the report stays open";
      ASSERT_TRUE(ui().Click(dialog, IDCANCEL));
    });
  }

  static fs::path LogPath() { return DataFolder() / kSupportLogName; }
  static fs::path ReportCopy() { return DataFolder() / kSupportReportName; }
  static fs::path DesktopCopy() {
    char folder[MAX_PATH] = {};
    EXPECT_EQ(S_OK, SHGetFolderPath(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, folder));
    return fs::path(folder) / kSupportReportName;
  }

  void InstallOutlook() {
    kt_test::PutRegistryText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Office\\10.0\\Outlook\\InstallRoot",
                             "Path", (root_ / "office").string());
  }
  bool StartAct() {
    ActProgram installer;
    installer.Start({"--register"});
    if (installer.Stop() != 0) return false;
    return act_.Start({"--store", (root_ / "act.sqlite").string()});
  }

  OutlookProgram outlook_;
  ActProgram act_;
};

TEST(ProblemsMailTest, TextsAreTheSystemsOwn) {
  EXPECT_EQ(kMailBody, SupportMailBody());
  EXPECT_EQ(kMailtoAddress, SupportMailtoAddress(kSupport));
}

// The menu's text in 1327 beside help.gif, drawn at its own size 2 % of the
// width in and 35 % of its height down; a long text is cut to 511 characters;
// Cancel closes the report and nothing is copied.
TEST_F(ProblemsDlgTest, ShowsTheGivenTextBesideTheHelpPicture) {
  RunWith(-1, kMailViaDefault, [&](CTessarovalDlg& main) {
    Report(main, [&](HWND dialog) {
      char caption[32] = {};
      ::GetWindowTextA(dialog, caption, sizeof caption);
      EXPECT_STREQ("Problems?", caption);
      EXPECT_EQ(kTrouble, ui().Text(dialog, IDC_PROBLEMS_TEXT));
      EXPECT_EQ("Email Customer Service", ui().Text(dialog, IDC_PROBLEMS_EMAIL));
      kt::ui::ClearDrawnOps(dialog);
      ::SendMessageA(dialog, WM_PAINT, 0, 0);
      RECT client{};
      ::GetClientRect(dialog, &client);
      int pictures = 0;
      for (const kt::ui::DrawOp& op : kt::ui::DrawnOps(dialog)) {
        if (op.kind != "picture") continue;
        ++pictures;
        EXPECT_EQ(static_cast<int>(0.02 * client.right), op.rect.left);
        EXPECT_EQ(static_cast<int>(0.35 * 48), op.rect.top);
        EXPECT_EQ(48, op.rect.right - op.rect.left);
        EXPECT_EQ(48, op.rect.bottom - op.rect.top);
      }
      EXPECT_EQ(1, pictures);
      ASSERT_TRUE(ui().Click(dialog, IDCANCEL));
    });
    const std::string long_text(600, 'x');
    ProblemsDlg problems(main, long_text.c_str());
    EXPECT_EQ(std::string(kProblemsTextMax, 'x'), problems.Text());
    ui().script().OnModal(IDD_PROBLEMS, [&](HWND dialog) {
      EXPECT_EQ(std::string(kProblemsTextMax, 'x'), ui().Text(dialog, IDC_PROBLEMS_TEXT));
      ::PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(IDCANCEL, problems.DoModal());
  });
  EXPECT_FALSE(fs::exists(ReportCopy()));
  EXPECT_TRUE(ui().script().Boxes().empty());
  EXPECT_TRUE(shell_.Calls().empty());
}

// Outlook as the contact manager: a mail left open in Outlook, addressed to
// the support address, with the subject, the body and the fresh copy of the
// log attached (the stale copy replaced); without a log, the log's own path.
TEST_F(ProblemsDlgTest, OutlookShowsAnAddressedMailWithTheFreshCopyAttached) {
  InstallOutlook();
  ASSERT_TRUE(outlook_.Start({"--store", (root_ / "outlook.sqlite").string()}));
  fs::create_directories(DataFolder());
  { std::ofstream(ReportCopy()) << "stale copy\n"; }
  std::string copy;
  RunWith(0, kMailViaDefault, [&](CTessarovalDlg& main) {
    ReportClosing(main, "first report");
    copy = ReadAll(ReportCopy());
    Report(main, [&](HWND dialog) {
      fs::remove(LogPath());
      ASSERT_TRUE(ui().Click(dialog, IDC_PROBLEMS_EMAIL));
    });
  });
  EXPECT_NE(std::string::npos, copy.find("first report")) << copy;
  EXPECT_EQ(std::string::npos, copy.find("stale copy"));
  const std::string dump = outlook_.Dump();
  const std::size_t first = dump.find("item=unsaved \"IPM.Note\"");
  ASSERT_NE(std::string::npos, first) << dump;
  const std::size_t second = dump.find("item=unsaved \"IPM.Note\"", first + 1);
  ASSERT_NE(std::string::npos, second) << dump;
  const std::string one = dump.substr(first, second - first);
  const std::string two = dump.substr(second);
  for (const std::string& mail : {one, two}) {
    EXPECT_NE(std::string::npos, mail.find("Subject \"Desktop Customer Service Request\"\n")) << dump;
    EXPECT_NE(std::string::npos, mail.find("To \"support@example.com\"\n")) << dump;
    EXPECT_NE(std::string::npos, mail.find("Body " + Quoted(kMailBody) + "\n")) << dump;
  }
  EXPECT_NE(std::string::npos, one.find("  attachment " + Quoted(ReportCopy().string()) +
                                        " type=1 position=0 name=\"TBSHOOT.LOG\"\n"))
      << dump;
  EXPECT_NE(std::string::npos,
            two.find("  attachment " + Quoted(LogPath().string()) + " type=1 position=0 name=\"KQV.LOG\"\n"))
      << dump;
  EXPECT_TRUE(ui().script().Boxes().empty());
  EXPECT_EQ(0, outlook_.Stop());
}

// Outlook not installed: the report closes without a mail; installed but not
// running: the box, and the report stays open.
TEST_F(ProblemsDlgTest, OutlookMissingClosesAndOutlookNotRunningSaysSo) {
  RunWith(0, kMailViaAct, [&](CTessarovalDlg& main) {
    ReportClosing(main, "no outlook");
    EXPECT_TRUE(ui().script().Boxes().empty());
    InstallOutlook();
    ASSERT_TRUE(OutlookProgram::Register());
    ReportStaying(main, "Please launch Microsoft Outlook before creating your email invitation",
                  MB_ICONERROR);
  });
  EXPECT_TRUE(shell_.Calls().empty());
  EXPECT_NE(std::string::npos, ReadAll(ReportCopy()).find("no outlook"));
}

// ACT! as the mail route: a message with the subject, the body and the copy
// attached; without an e-mail system set up, the box and the report closes;
// ACT! not running: its box, and the report stays open.
TEST_F(ProblemsDlgTest, ActStoresTheMessageOrSaysWhatIsMissing) {
  bool act_was_missing = false;
  RunWith(1, kMailViaAct, [&](CTessarovalDlg& main) {
    // An "act" of another test running beside this one would count as ACT! running:
    // the process table is read just before the click, to keep that window short.
    Report(main, [&](HWND dialog) {
      if (!kt::process::FindProcessesByName("act.exe").empty()) {
        ASSERT_TRUE(ui().Click(dialog, IDCANCEL));
        return;
      }
      act_was_missing = true;
      ui().script().ExpectBox(kSupportCaption, "Please launch ACT! before emailing support", IDOK);
      ASSERT_TRUE(ui().Click(dialog, IDC_PROBLEMS_EMAIL));
      EXPECT_EQ(static_cast<UINT>(MB_ICONERROR), ui().script().Boxes().back().icon());
      EXPECT_TRUE(::IsWindowVisible(dialog)) << "the report stays open";
      ASSERT_TRUE(ui().Click(dialog, IDCANCEL));
    });
    ASSERT_TRUE(StartAct());
    Report(main, [&](HWND dialog) {
      ui().script().ExpectBox(kSupportCaption,
                              "Please set up an email system in ACT! before using this feature.", IDOK);
      ASSERT_TRUE(ui().Click(dialog, IDC_PROBLEMS_EMAIL));
      EXPECT_EQ(static_cast<UINT>(MB_ICONERROR), ui().script().Boxes().back().icon());
    });
    ASSERT_EQ("ok", act_.Command("user \"Internet Mail\""));
    ReportClosing(main, "act report");
  });
  const std::string dump = act_.Dump();
  EXPECT_NE(std::string::npos, dump.find("\n  1=\"Desktop Customer Service Request\"\n  2=" +
                                         Quoted(kMailBody) + "\n  3=" + Quoted(ReportCopy().string()) + "\n"))
      << dump;
  EXPECT_NE(std::string::npos, ReadAll(ReportCopy()).find("act report"));
  EXPECT_EQ(act_was_missing ? 2u : 1u, ui().script().Boxes().size());
  EXPECT_TRUE(shell_.Calls().empty());
}

// Neither: the copy on the desktop too, the box naming the support address,
// and the shell's "open" of the mailto address. A second report replaces both
// copies, also when links were planted at their names (the links go, what
// they named stays as it was). Without a log: no copy, no box, the address all
// the same.
TEST_F(ProblemsDlgTest, DefaultMailProgramGetsTheAddressAndTheDesktopTheCopy) {
  ASSERT_EQ(root_ / "desktop" / kSupportReportName, DesktopCopy());
  const fs::path victim = root_ / "victim.txt";
  { std::ofstream(victim) << "not to be touched\n"; }
  RunWith(1, kMailViaDefault, [&](CTessarovalDlg& main) {
    ui().script().ExpectBox(kSupportCaption, SavedBox(DesktopCopy().parent_path()), IDOK);
    ReportClosing(main, "report one");
    EXPECT_NE(std::string::npos, ReadAll(DesktopCopy()).find("report one"));
    EXPECT_EQ(ReadAll(DesktopCopy()), ReadAll(ReportCopy()));
    struct stat st {};
    ASSERT_EQ(0, ::stat(DesktopCopy().c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777) << "private like the log";

    fs::remove(DesktopCopy());
    fs::remove(ReportCopy());
    fs::create_symlink(victim, DesktopCopy());
    fs::create_symlink(victim, ReportCopy());
    ui().script().ExpectBox(kSupportCaption, SavedBox(DesktopCopy().parent_path()), IDOK);
    ReportClosing(main, "report two");
    for (const fs::path& copy : {DesktopCopy(), ReportCopy()}) {
      EXPECT_FALSE(IsLink(copy)) << copy;
      const std::string text = ReadAll(copy);
      EXPECT_NE(std::string::npos, text.find("report two")) << copy;
    }

    Report(main, [&](HWND dialog) {
      fs::remove(LogPath());
      ASSERT_TRUE(ui().Click(dialog, IDC_PROBLEMS_EMAIL));
    });
    EXPECT_FALSE(fs::exists(DesktopCopy()));
    EXPECT_FALSE(fs::exists(ReportCopy()));
  });
  EXPECT_EQ("not to be touched\n", ReadAll(victim));
  EXPECT_EQ(2u, ui().script().Boxes().size());
  for (const auto& box : ui().script().Boxes()) EXPECT_EQ(static_cast<UINT>(MB_ICONINFORMATION), box.icon());
  const auto calls = shell_.Calls();
  ASSERT_EQ(3u, calls.size());
  for (const kt::process::ShellCall& call : calls) {
    EXPECT_EQ("open", call.verb);
    EXPECT_EQ(kMailtoAddress, call.file);
    EXPECT_EQ("", call.parameters);
  }
}

// Only the copy in the data folder could be made (the desktop copy's name is
// a folder): the box says where the copy is.
TEST_F(ProblemsDlgTest, WithoutADesktopCopyTheBoxNamesTheDataFolder) {
  fs::create_directories(DesktopCopy() / "in the way");
  RunWith(-1, kMailViaDefault, [&](CTessarovalDlg& main) {
    ui().script().ExpectBox(kSupportCaption, SavedBox(DataFolder()), IDOK);
    ReportClosing(main, "desktop blocked");
  });
  EXPECT_EQ(1u, ui().script().Boxes().size());
  EXPECT_EQ(1u, shell_.Calls().size());
  EXPECT_TRUE(fs::is_directory(DesktopCopy()));
}

}  // namespace
