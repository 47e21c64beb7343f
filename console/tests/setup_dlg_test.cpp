// The moderator set-up on the real panel inside the real main window, made
// through the program's own factories: the checks of OK as one table (text,
// caption, focus, selection, nothing stored), accepted forms read back from
// "modinfo.cfg", the form as it loads, OK's and Cancel's follow-ups, and the
// help text of "What's this?".
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "client/DialPermissions.h"
#include "client/ModeratorInfo.h"
#include "client/SetupDlg.h"
#include "console/ClientParts.h"
#include "console/HelpDlg.h"
#include "kt_accented_texts.h"
#include "panel_fixture.h"
#include "skin/skin_control.h"
#include "win32/controls.h"
#include "win32/list_controls.h"

using namespace kt::client;
using namespace kt::console;

namespace {

using Fields = std::map<UINT, std::string>;

std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// "modinfo.cfg" as the client writes it.
std::string ModeratorFile(const std::string& name, const std::string& company, const ModeratorNumbers& n,
                          int def) {
  return "NAME=" + name + "\nCOMPANY=" + company + "\nWORK1=" + n.work1 + "\nWORK1EXT=" + n.work1ext +
         "\nWORK2=" + n.work2 + "\nWORK2EXT=" + n.work2ext + "\nMOBILE=" + n.mobile + "\nHOME=" + n.home +
         "\nOTHER=" + n.other + "\nOTHEREXT=" + n.otherext + "\nDEF=" + std::to_string(def) + "\n";
}

const ModeratorNumbers kStoredNumbers{.work1 = "2125550100", .work1ext = "12", .work2 = "3125550111"};

}  // namespace

class SetupDlgTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    RegisterSetupDlgResources();
    RegisterHelpDlgResources();
    const MainWindowParts program = MakeMainWindowParts();
    parts_.setup = [this, make = program.setup](CTessarovalDlg& main) {
      auto setup = make(main);
      setup_ = setup.get();
      return setup;
    };
    parts_.show_help = program.show_help;
    parts_.close_help_window = program.close_help_window;
    SetAllowIntl(false);
    SetAllowTollFree(false);
    std::filesystem::create_directories(InstallFolderPath());
    std::filesystem::create_directories(DataFolder());
  }

  std::filesystem::path InstallFolderPath() const { return root_ / "install"; }
  std::filesystem::path ModinfoPath() const { return DataFolder() / kModeratorFile; }
  std::filesystem::path CbinfoPath() const { return InstallFolderPath() / kLegacyCallbackFile; }
  void StoreModerator(const std::string& name, const ModeratorNumbers& numbers = kStoredNumbers,
                      int def = 1) {
    ASSERT_TRUE(SaveModeratorInfo(DataFolder().string(), name, "Example Inc", numbers, def));
  }

  HWND Dialog() const { return setup_->m_hWnd; }
  HWND Control(UINT id) const { return ::GetDlgItem(Dialog(), static_cast<int>(id)); }
  bool Shown() const { return setup_ && ::IsWindowVisible(Dialog()) != FALSE; }

  // The set-up as the panel's command opens it (main window disabled).
  void Open() {
    panel().OnModeratorSetup();
    ASSERT_NE(nullptr, setup_);
    ASSERT_TRUE(Shown());
  }
  void Fill(const Fields& fields) {
    for (const auto& [id, text] : fields)
      ASSERT_TRUE(ui().SetText(Dialog(), static_cast<int>(id), text)) << id;
  }
  void Tick(UINT radio) {
    for (UINT id : kSetupFormIds.radios) ::CheckDlgButton(Dialog(), static_cast<int>(id), BST_UNCHECKED);
    if (radio) ::CheckDlgButton(Dialog(), static_cast<int>(radio), BST_CHECKED);
  }
  // The selection of box `id` as [start, end).
  std::pair<DWORD, DWORD> Selection(UINT id) const {
    DWORD start = 0;
    DWORD end = 0;
    ::SendMessageA(Control(id), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {start, end};
  }

  CDialog* setup_ = nullptr;
};

// Every refusal of OK in turn: its text and caption with a warning icon, the
// box that has the focus (its text selected for a number or extension
// fault), the dialog still open and "modinfo.cfg" untouched.
TEST_F(SetupDlgTest, EachFaultShowsItsBoxFocusesItsFieldAndStoresNothing) {
  struct Case {
    Fields fields;
    std::string caption;
    std::string text;
    UINT focus;
    bool selected;
  };
  const std::string re_enter = " \nPlease re-enter the phone number.";
  const std::string ext_text =
      " extension number may only contain digits, # or *. To insert a pause, use a semicolon (;). \nPlease "
      "re-enter the extension number.";
  const std::vector<Case> cases = {
      {{{IDC_SETUP_NAME, ""}}, "Setup", "Please enter your name", IDC_SETUP_NAME, false},
      {{{IDC_SETUP_NAME, "Pat * Moderator"}},
       "Setup",
       "Your name cannot contain '*'.",
       IDC_SETUP_NAME,
       false},
      {{{IDC_SETUP_WORK1, "800 555 1234"}},
       "Moderator Set Up",
       "The Business 1 phone number cannot be toll free." + re_enter,
       IDC_SETUP_WORK1,
       true},
      {{{IDC_SETUP_WORK2, "011 44 20 7946 0000"}},
       "Moderator Set Up",
       "The Business 2 phone number must be a 10-digit domestic number." + re_enter,
       IDC_SETUP_WORK2,
       true},
      {{{IDC_SETUP_MOBILE, "555-0101"}},
       "Moderator Set Up",
       "The Mobile phone number must be 10 digits.",
       IDC_SETUP_MOBILE,
       true},
      {{{IDC_SETUP_HOME, "212-555-01A1"}},
       "Moderator Set Up",
       "The Home phone number contains some invalid digits." + re_enter,
       IDC_SETUP_HOME,
       true},
      {{{IDC_SETUP_OTHER, "(888) 555-0100"}},
       "Moderator Set Up",
       "The Alternate phone number cannot be toll free." + re_enter,
       IDC_SETUP_OTHER,
       true},
      {{{IDC_SETUP_WORK1_EXT, "12x"}},
       "Moderator Set Up",
       "The Business 1" + ext_text,
       IDC_SETUP_WORK1_EXT,
       true},
      {{{IDC_SETUP_OTHER, "2125550199"}, {IDC_SETUP_OTHER_EXT, "9 9"}},
       "Moderator Set Up",
       "The Alternate" + ext_text,
       IDC_SETUP_OTHER_EXT,
       true},
      {{{IDC_SETUP_WORK2, ""}, {IDC_SETUP_WORK2_EXT, "7"}},
       "Moderator Set Up",
       "You must enter the Business 2 phone number if you have entered a corresponding extension number.",
       IDC_SETUP_WORK2,
       false},
      {{{IDC_SETUP_OTHER_EXT, "#9"}},
       "Moderator Set Up",
       "You must enter the Alternate phone number if you have entered a corresponding extension number.",
       IDC_SETUP_OTHER,
       false},
      {{{IDC_SETUP_WORK1, ""}, {IDC_SETUP_WORK1_EXT, ""}, {IDC_SETUP_WORK2, ""}},
       "Moderator Set Up",
       "You must enter a least one phone number.",
       IDC_SETUP_WORK1,
       false},
  };
  StoreModerator("Pat Moderator");
  const std::string stored = FileText(ModinfoPath());
  RunPanel([&](CTessarovalDlg& main, CDialout&) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.text);
      Open();
      Fill(c.fields);
      ui().script().ExpectBox(c.caption, c.text, IDOK);
      const std::size_t before = ui().script().Boxes().size();
      ASSERT_TRUE(ui().Click(Dialog(), IDOK));
      const auto boxes = ui().script().Boxes();
      ASSERT_EQ(before + 1, boxes.size());
      EXPECT_EQ(static_cast<UINT>(MB_ICONWARNING), boxes.back().icon());
      EXPECT_TRUE(Shown());
      EXPECT_EQ(Control(c.focus), ui().Focus());
      const auto [start, end] = Selection(c.focus);
      const std::size_t length = ui().Text(Dialog(), static_cast<int>(c.focus)).size();
      if (c.selected) {
        EXPECT_EQ(0u, start);
        EXPECT_EQ(length, end);
      }
      EXPECT_FALSE(::IsWindowEnabled(main.m_hWnd));
      EXPECT_EQ(stored, FileText(ModinfoPath()));
      ASSERT_TRUE(ui().Click(Dialog(), IDCANCEL));
      EXPECT_TRUE(::IsWindowEnabled(main.m_hWnd));
    }
  });
}

// Forms that pass, read back from "modinfo.cfg": numbers as ten digits,
// extensions with their symbols, the company trimmed, the default number as
// the ticked radio or the first number given picks it, ExtWaitSecs reset
// only for a default number without an extension.
TEST_F(SetupDlgTest, AcceptedFormsAreStoredAsTheRulesSay) {
  struct Case {
    std::string name;
    Fields fields;
    UINT radio;
    std::string file;
    int ext_wait;
    std::string phone;
    const char* box = nullptr;  // a box that says what was left out
  };
  const auto numbers = [](std::string work1, std::string work1ext, std::string work2, std::string mobile,
                          std::string home) {
    return ModeratorNumbers{.work1 = std::move(work1),
                            .work1ext = std::move(work1ext),
                            .work2 = std::move(work2),
                            .mobile = std::move(mobile),
                            .home = std::move(home)};
  };
  const Fields cleared = {{IDC_SETUP_WORK1, ""}, {IDC_SETUP_WORK1_EXT, ""}, {IDC_SETUP_WORK2, ""}};
  const auto with = [&](Fields more) {
    Fields all = cleared;
    for (auto& [id, text] : more) all[id] = text;
    return all;
  };
  const std::vector<Case> cases = {
      {"dashes",
       with({{IDC_SETUP_NAME, "Ann Lee"},
             {IDC_SETUP_COMPANY, "  --Acme Co "},
             {IDC_SETUP_WORK1, "555-123-4567"}}),
       IDC_SETUP_DEF_WORK1, ModeratorFile("Ann Lee", "Acme Co", numbers("5551234567", "", "", "", ""), 1), 0,
       "5551234567"},
      {"leading one and an extension with a pause",
       with({{IDC_SETUP_COMPANY, "***"},
             {IDC_SETUP_WORK1, "1 (555) 123-4567"},
             {IDC_SETUP_WORK1_EXT, "123;45#"}}),
       IDC_SETUP_DEF_WORK1,
       ModeratorFile("Pat Moderator", "", numbers("5551234567", "123;45#", "", "", ""), 1), 7, "5551234567"},
      {"Mobile ticked but empty: the first number",
       with({{IDC_SETUP_WORK2, "212 555 0111"}, {IDC_SETUP_HOME, "2125550122"}}), IDC_SETUP_DEF_MOBILE,
       ModeratorFile("Pat Moderator", "Example Inc", numbers("", "", "2125550111", "", "2125550122"), 2), 0,
       "2125550111"},
      {"Home ticked and given",
       with({{IDC_SETUP_WORK1, "2125550100"}, {IDC_SETUP_WORK1_EXT, "5"}, {IDC_SETUP_HOME, "2125550122"}}),
       IDC_SETUP_DEF_HOME,
       ModeratorFile("Pat Moderator", "Example Inc", numbers("2125550100", "5", "", "", "2125550122"), 4), 0,
       "2125550122"},
      {"no radio ticked", with({{IDC_SETUP_WORK1, "2125550100"}, {IDC_SETUP_WORK1_EXT, "5"}}), 0,
       ModeratorFile("Pat Moderator", "Example Inc", numbers("2125550100", "5", "", "", ""), 1), 7,
       "2125550100"},
      {"a company with a control character (U+0085) is left out, with a word",
       with({{IDC_SETUP_COMPANY, "Acme\xC2\x85 Co"}, {IDC_SETUP_WORK1, "2125550100"}}), 0,
       ModeratorFile("Pat Moderator", "", numbers("2125550100", "", "", "", ""), 1), 0, "2125550100",
       "Your company was left out because it is invalid."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreModerator("Pat Moderator");
    RunPanel([&](CTessarovalDlg& main, CDialout&) {
      main.SetExtWaitSecs(7);
      Open();
      Fill(c.fields);
      Tick(c.radio);
      if (c.box) ui().script().ExpectBox("Moderator Set Up", c.box, IDOK);
      ASSERT_TRUE(ui().Click(Dialog(), IDOK));
      EXPECT_EQ(0u, ui().script().UnusedScript());
      EXPECT_FALSE(Shown());
      EXPECT_TRUE(::IsWindowEnabled(main.m_hWnd));
      EXPECT_EQ(c.file, FileText(ModinfoPath()));
      EXPECT_EQ(c.ext_wait, main.m_settings.m_nExtWaitSecs);
      EXPECT_EQ(0, main.m_bSetupRequired);
      char number[32] = {};
      main.GetModeratorPhone(number, sizeof number);
      EXPECT_EQ(c.phone, number) << "the main window's default number";
    });
  }
}

// A first set-up from the legacy call-back file: Cancel disabled, the file's
// name and number shown; OK stores the moderator, removes "cbinfo.cfg" and
// clears the call list's selection.
TEST_F(SetupDlgTest, FirstSetUpCannotBeCancelledAndOkRetiresTheLegacyFile) {
  {
    std::ofstream cbinfo(CbinfoPath());
    cbinfo << "Pat,(212) 555-0100,42\n";
  }
  RunPanel([&](CTessarovalDlg& main, CDialout&) {
    EXPECT_EQ(1, main.m_bSetupRequired);
    const int row = AddParty(10, "Ann");
    kt::skin::ClearSkinCalls();
    Open();
    std::map<std::string, int> skins;
    for (const kt::skin::SkinCall& call : kt::skin::SkinCalls()) {
      if (call.dispid == 21 && call.args.size() == 3 && call.args[2].ToLong() == 0)
        ++skins[call.args[1].ToAnsi()];
    }
    EXPECT_EQ(10, skins["EditLgt"]);
    EXPECT_EQ(1, skins["BlueTxt"]);
    const auto limit = [&](UINT id) { return ::SendMessageA(Control(id), EM_GETLIMITTEXT, 0, 0); };
    EXPECT_EQ(127, limit(IDC_SETUP_NAME));
    EXPECT_EQ(127, limit(IDC_SETUP_COMPANY));
    EXPECT_EQ(20, limit(IDC_SETUP_OTHER));
    EXPECT_EQ(10, limit(IDC_SETUP_OTHER_EXT));
    EXPECT_EQ("Moderator Set Up", ui().Text(Dialog()));
    EXPECT_EQ("Enter your name and at least one phone number where you will be making calls.",
              ui().Text(Dialog(), IDC_SETUP_INTRO));
    EXPECT_EQ("What's this?", ui().Text(Dialog(), IDC_SETUP_WHATS_THIS));
    EXPECT_FALSE(ui().IsEnabled(Dialog(), IDCANCEL));
    EXPECT_EQ("Pat", ui().Text(Dialog(), IDC_SETUP_NAME));
    EXPECT_EQ("212-555-0100", ui().Text(Dialog(), IDC_SETUP_WORK1));
    EXPECT_EQ("42", ui().Text(Dialog(), IDC_SETUP_WORK1_EXT));
    EXPECT_EQ(static_cast<UINT>(BST_CHECKED), ui().Checked(Dialog(), IDC_SETUP_DEF_WORK1));
    EXPECT_EQ(Control(IDC_SETUP_NAME), ui().Focus());
    Select({row});
    ASSERT_TRUE(ui().Click(Dialog(), IDOK));
    EXPECT_FALSE(Shown());
    EXPECT_FALSE(std::filesystem::exists(CbinfoPath()));
    EXPECT_EQ(-1, parties().GetSelectedRow());
    EXPECT_EQ(ModeratorFile("Pat", "", {.work1 = "2125550100", .work1ext = "42"}, 1),
              FileText(ModinfoPath()));
    EXPECT_EQ(0, main.m_bSetupRequired);
    Open();
    EXPECT_TRUE(ui().IsEnabled(Dialog(), IDCANCEL)) << "once stored, the set-up can be cancelled";
    ASSERT_TRUE(ui().Click(Dialog(), IDCANCEL));
  });
}

// With nothing stored (neither "modinfo.cfg" nor "cbinfo.cfg") the first
// set-up cannot be cancelled: the form shows the placeholder name without its
// marks, no number, Business 1 as the default, and refuses the untouched name.
TEST_F(SetupDlgTest, NothingStoredShowsAnEmptyFormThatAsksForTheName) {
  RunPanel([&](CTessarovalDlg&, CDialout&) {
    Open();
    EXPECT_FALSE(ui().IsEnabled(Dialog(), IDCANCEL));
    EXPECT_EQ("(Your Name)", ui().Text(Dialog(), IDC_SETUP_NAME));
    for (UINT id : kSetupFormIds.numbers) EXPECT_EQ("", ui().Text(Dialog(), static_cast<int>(id)));
    EXPECT_EQ(static_cast<UINT>(BST_CHECKED), ui().Checked(Dialog(), IDC_SETUP_DEF_WORK1));
    Fill({{IDC_SETUP_WORK1, "2125550100"}});
    ui().script().ExpectBox("Setup", "Please enter your name", IDOK);
    ASSERT_TRUE(ui().Click(Dialog(), IDOK));
    EXPECT_TRUE(Shown());
    EXPECT_FALSE(std::filesystem::exists(ModinfoPath()));
    Fill({{IDC_SETUP_NAME, "Pat"}});
    ASSERT_TRUE(ui().Click(Dialog(), IDOK));
    EXPECT_FALSE(Shown());
    Open();
    EXPECT_TRUE(ui().IsEnabled(Dialog(), IDCANCEL)) << "once stored, the set-up can be cancelled";
    ASSERT_TRUE(ui().Click(Dialog(), IDCANCEL));
  });
}

// A stored name with the marks shows without them and, not edited, is stored
// as it was; the stored numbers show formatted with the stored default
// ticked. Cancel stores nothing and gives the main window back.
TEST_F(SetupDlgTest, StoredFormLoadsAsStoredAndAnUneditedNameKeepsItsMarks) {
  ModeratorNumbers numbers = kStoredNumbers;
  numbers.other = "6465550199";
  numbers.otherext = "*7";
  StoreModerator("Pat Moderator", numbers, 2);
  RunPanel([&](CTessarovalDlg& main, CDialout&) {
    // The file's reader drops the marks; a name from elsewhere may keep them.
    std::snprintf(main.m_moderator.name, sizeof main.m_moderator.name, "%s", "* Pat Moderator *");
    Open();
    EXPECT_EQ("Pat Moderator", ui().Text(Dialog(), IDC_SETUP_NAME));
    EXPECT_EQ("Example Inc", ui().Text(Dialog(), IDC_SETUP_COMPANY));
    EXPECT_EQ("212-555-0100", ui().Text(Dialog(), IDC_SETUP_WORK1));
    EXPECT_EQ("12", ui().Text(Dialog(), IDC_SETUP_WORK1_EXT));
    EXPECT_EQ("312-555-0111", ui().Text(Dialog(), IDC_SETUP_WORK2));
    EXPECT_EQ("646-555-0199", ui().Text(Dialog(), IDC_SETUP_OTHER));
    EXPECT_EQ("*7", ui().Text(Dialog(), IDC_SETUP_OTHER_EXT));
    for (int row = 0; row < 5; ++row) {
      EXPECT_EQ(static_cast<UINT>(row == 1 ? BST_CHECKED : BST_UNCHECKED),
                ui().Checked(Dialog(), static_cast<int>(kSetupFormIds.radios[row])));
    }
    Fill({{IDC_SETUP_WORK2, "3125550112"}});
    ASSERT_TRUE(ui().Click(Dialog(), IDCANCEL));
    EXPECT_FALSE(Shown());
    EXPECT_TRUE(::IsWindowEnabled(main.m_hWnd));
    numbers.work2 = "3125550111";
    EXPECT_EQ(ModeratorFile("Pat Moderator", "Example Inc", numbers, 2), FileText(ModinfoPath()));

    Open();
    EXPECT_EQ("312-555-0111", ui().Text(Dialog(), IDC_SETUP_WORK2)) << "a cancelled edit is not kept";
    Fill({{IDC_SETUP_WORK2, "3125550112"}});
    ASSERT_TRUE(ui().Click(Dialog(), IDOK));
    numbers.work2 = "3125550112";
    EXPECT_EQ(ModeratorFile("* Pat Moderator *", "Example Inc", numbers, 2), FileText(ModinfoPath()));
    char name[128] = {};
    main.GetModeratorName(name, sizeof name);
    EXPECT_STREQ("* Pat Moderator *", name);
  });
}

// A name and company beyond ASCII, typed in the form: stored, and kept by the
// next start (no "(Enter Your Name)", no set-up asked for again). A file left
// in Windows-1252 is read as such, and written back in UTF-8 by the next OK.
TEST_F(SetupDlgTest, AccentedNamesTypedOrLeftInWindows1252AreKeptByTheNextStart) {
  const auto expect_kept = [&](const std::string& name, const std::string& company) {
    RunPanel([&](CTessarovalDlg& main, CDialout&) {
      char stored[128] = {};
      main.GetModeratorName(stored, sizeof stored);
      EXPECT_EQ(name, stored);
      EXPECT_EQ(0, main.m_bSetupRequired);
      Open();
      EXPECT_EQ(name, ui().Text(Dialog(), IDC_SETUP_NAME));
      EXPECT_EQ(company, ui().Text(Dialog(), IDC_SETUP_COMPANY));
      ASSERT_TRUE(ui().Click(Dialog(), IDCANCEL));
    });
  };
  for (const kt_test::AccentedText& t : kt_test::AccentedTexts()) {
    SCOPED_TRACE(t.utf8);
    std::filesystem::remove(ModinfoPath());
    RunPanel([&](CTessarovalDlg&, CDialout&) {
      Open();
      Fill({{IDC_SETUP_NAME, t.utf8}, {IDC_SETUP_COMPANY, t.utf8}, {IDC_SETUP_WORK1, "2125550100"}});
      ASSERT_TRUE(ui().Click(Dialog(), IDOK));
      EXPECT_FALSE(Shown());
    });
    EXPECT_EQ(ModeratorFile(t.utf8, t.utf8, {.work1 = "2125550100"}, 1), FileText(ModinfoPath()));
    expect_kept(t.utf8, t.utf8);
    if (t.cp1252.empty()) continue;

    std::ofstream(ModinfoPath(), std::ios::binary | std::ios::trunc)
        << ModeratorFile(t.cp1252, t.cp1252, kStoredNumbers, 1);
    expect_kept(t.utf8, t.utf8);
    RunPanel([&](CTessarovalDlg&, CDialout&) {
      Open();
      Fill({{IDC_SETUP_WORK2, "3125550112"}});
      ASSERT_TRUE(ui().Click(Dialog(), IDOK));
    });
    ModeratorNumbers numbers = kStoredNumbers;
    numbers.work2 = "3125550112";
    EXPECT_EQ(ModeratorFile(t.utf8, t.utf8, numbers, 1), FileText(ModinfoPath()));
  }
  // A name longer than the form keeps is cut between letters, never inside one.
  std::string long_name;
  for (int i = 0; i < 70; ++i) long_name += "\xC3\xA9";
  std::filesystem::remove(ModinfoPath());
  RunPanel([&](CTessarovalDlg&, CDialout&) {
    Open();
    Fill({{IDC_SETUP_NAME, long_name}, {IDC_SETUP_COMPANY, ""}, {IDC_SETUP_WORK1, "2125550100"}});
    ASSERT_TRUE(ui().Click(Dialog(), IDOK));
  });
  expect_kept(long_name.substr(0, 126), "");

  // A name the reader would refuse (a control character) is not taken either.
  RunPanel([&](CTessarovalDlg&, CDialout&) {
    Open();
    // Pasted: the text set whole, as typing the escape would close the form.
    ::SetDlgItemTextA(Dialog(), IDC_SETUP_NAME, "Ann\x1b Lee");
    ::SendDlgItemMessageA(Dialog(), IDC_SETUP_NAME, EM_SETMODIFY, TRUE, 0);
    ui().script().ExpectBox("Setup", "Please enter your name", IDOK);
    ASSERT_TRUE(ui().Click(Dialog(), IDOK));
    EXPECT_TRUE(Shown());
    ASSERT_TRUE(ui().Click(Dialog(), IDCANCEL));
  });
}

// "What's this?" opens the help window modally over the set-up with the
// set-up's text, each "<CR>" a line break; the main window's request path
// closes an open help window.
TEST_F(SetupDlgTest, WhatsThisShowsTheHelpTextAndARequestClosesIt) {
  StoreModerator("Pat Moderator");
  std::vector<std::string> shown;
  RunPanel([&](CTessarovalDlg& main, CDialout&) {
    Open();
    ui().script().OnModal(IDD_HELP, [&](HWND help) {
      char caption[64] = {};
      ::GetWindowTextA(help, caption, sizeof caption);
      EXPECT_STREQ("Tessaroval Help", caption);
      EXPECT_FALSE(::IsWindowEnabled(Dialog())) << "modal over the set-up";
      HWND list = ::GetDlgItem(help, IDC_HELP_TEXT);
      const int count = static_cast<int>(::SendMessageA(list, LB_GETCOUNT, 0, 0));
      for (int i = 0; i < count; ++i) {
        char line[128] = {};
        ::SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(line));
        shown.emplace_back(line);
      }
      // As the main window does before a request of another program.
      parts_.close_help_window(main);
    });
    ui().script().ExpectBox("CPicture Error", "", IDOK);  // no pictures in this install folder
    ui().script().ExpectBox("CPicture Error", "", IDOK);
    ASSERT_TRUE(ui().Click(Dialog(), IDC_SETUP_WHATS_THIS));
    EXPECT_EQ(nullptr, ::FindWindowA(nullptr, "Tessaroval Help"));
    EXPECT_TRUE(Shown());
    ASSERT_TRUE(ui().Click(Dialog(), IDCANCEL));
  });
  EXPECT_EQ(WrapHelpText(kSetupHelpText), shown);
  ASSERT_GE(shown.size(), 6u);
  EXPECT_EQ("Enter your name to identify yourself in the ", shown[0]);
  const auto blank = std::find(shown.begin(), shown.end(), "");
  ASSERT_NE(shown.end(), blank);
  EXPECT_EQ("You must also provide at least one phone ", *(blank + 1))
      << "<CR> <CR>: a line break and a blank line";
}

// The set-up opens with the name's whole text selected, the first time and
// each time again, so that typing replaces it (never "AnnPat Moderator");
// a caret the person placed stays while the form goes behind another window
// and comes back.
TEST_F(SetupDlgTest, OpeningSelectsTheNameSoTypingReplacesIt) {
  StoreModerator("Jos\xC3\xA9 N\xC3\xBA\xC3\xB1\x65z");
  const auto type_at_focus = [&](const std::string& text) {
    for (char c : text) ::PostMessageA(::GetFocus(), WM_CHAR, static_cast<unsigned char>(c), 1);
    ui().RunUntilIdle();
  };
  RunPanel([&](CTessarovalDlg& main, CDialout&) {
    const std::string name = "Jos\xC3\xA9 N\xC3\xBA\xC3\xB1\x65z";
    for (int opening = 0; opening < 2; ++opening) {
      SCOPED_TRACE(opening);
      Open();
      EXPECT_EQ(Control(IDC_SETUP_NAME), ui().Focus());
      EXPECT_EQ(std::make_pair(DWORD{0}, static_cast<DWORD>(name.size())), Selection(IDC_SETUP_NAME));
      type_at_focus("Ann");
      EXPECT_EQ("Ann", ui().Text(Dialog(), IDC_SETUP_NAME));
      ASSERT_TRUE(ui().Click(Dialog(), IDCANCEL));
    }
    Open();
    ::SendMessageA(Control(IDC_SETUP_NAME), EM_SETSEL, 3, 3);
    ::SetActiveWindow(main.m_hWnd);
    ::SetActiveWindow(Dialog());
    EXPECT_EQ(Control(IDC_SETUP_NAME), ui().Focus());
    EXPECT_EQ(std::make_pair(DWORD{3}, DWORD{3}), Selection(IDC_SETUP_NAME));
    type_at_focus("-");
    EXPECT_EQ("Jos-" + name.substr(3), ui().Text(Dialog(), IDC_SETUP_NAME));
    type_at_focus(std::string(1, '\b'));
    ASSERT_TRUE(ui().Click(Dialog(), IDOK));
  });
  EXPECT_EQ(ModeratorFile("Jos\xC3\xA9 N\xC3\xBA\xC3\xB1\x65z", "Example Inc", kStoredNumbers, 1),
            FileText(ModinfoPath()));
}
