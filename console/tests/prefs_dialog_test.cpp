// The Preferences dialog on the real panel inside the real main window, made
// through the program's own factories and opened from the menu: the pages as
// they open and where they sit, each value stored and read back from the
// registry or "modinfo.cfg", the refusals of OK as one table, Cancel and Esc,
// and the pages' rules while logged in or during a call.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "client/DialPermissions.h"
#include "client/ModeratorInfo.h"
#include "client/NetworkPrefs.h"
#include "client/Passcode.h"
#include "client/PrefsDlg.h"
#include "client/SettingsStore.h"
#include "console/ClientParts.h"
#include "panel_fixture.h"
#include "skin/skin_control.h"
#include "win32/common_controls.h"
#include "win32/controls.h"
#include "win32/gdi.h"
#include "win32/list_controls.h"
#include "win32/shellapi.h"

using namespace kt::client;
using namespace kt::console;

namespace {

using Fields = std::map<UINT, std::string>;

// Reads the whole file in binary mode, so two snapshots of "modinfo.cfg" compare byte for byte,
// line endings included.
std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The moderator numbers StoreModerator writes unless told otherwise. They are stored as bare
// digits and shown with dashes, so work1 "2125550100" appears in the Moderator page as
// "212-555-0100", with work1ext "12" beside it.
const ModeratorNumbers kStoredNumbers{.work1 = "2125550100", .work1ext = "12", .work2 = "3125550111"};

// What the registry holds of the saved log-in.
struct StoredLogin {
  // The user id as it sits in the registry, after the dialog has lower-cased it.
  std::string user_id;
  // The passcode in clear: ReadStoredLogin unscrambles the stored text, and StoreLogin scrambles
  // this value before writing it.
  std::string passcode;
  // Zero-initialised so that a freshly made StoredLogin has a defined flag. 1 means automatic
  // log-in, as the tests' cases use it.
  DWORD flag = 0;
  // Defaulted equality over all three fields, so one EXPECT_EQ checks a whole stored log-in.
  bool operator==(const StoredLogin&) const = default;
};
// Lets gtest print both sides of a failed StoredLogin comparison as {user, passcode, flag}.
std::ostream& operator<<(std::ostream& out, const StoredLogin& l) {
  return out << "{" << l.user_id << ", " << l.passcode << ", " << l.flag << "}";
}

// Unscrambles the passcode only when the PID value could be read. Otherwise login.passcode stays
// empty, and the user id and flag are read independently of it.
StoredLogin ReadStoredLogin() {
  StoredLogin login;
  std::string stored;
  // The stored text is scrambled, so it goes through UnscramblePasscode before it can be compared
  // with what the test typed.
  if (ReadUserText(qv_settings::PID, stored)) UnscramblePasscode(stored, login.passcode);
  ReadUserText(qv_settings::UID, login.user_id);
  ReadUserDword(qv_settings::AutoLoginFlag, login.flag);
  return login;
}

// Writes a log-in the way the dialog stores one: the passcode is scrambled first. A failed ASSERT
// inside this void helper ends only the helper, not the calling test.
void StoreLogin(const StoredLogin& login) {
  std::string stored;
  ASSERT_TRUE(ScramblePasscode(login.passcode, stored));
  ASSERT_TRUE(WriteUserText(qv_settings::PID, stored));
  ASSERT_TRUE(WriteUserText(qv_settings::UID, login.user_id));
  ASSERT_TRUE(WriteUserDword(qv_settings::AutoLoginFlag, login.flag));
}

// True as soon as one tray icon is not hidden. With no icons at all, or with only hidden ones, the
// result is false.
bool TrayShown() {
  for (const kt::ui::TrayIcon& icon : kt::ui::TrayIcons()) {
    if (!icon.hidden) return true;
  }
  return false;
}

}  // namespace

// Runs the real main window with the program's own prefs factory. Its helpers drive the dialog
// through page indexes; for the four tabbed pages the index is also the tab index.
class PrefsDlgTest : public PanelTest {
 protected:
  // Resources are registered before any panel runs, so the dialog and its Network page can be made
  // when the main window asks for them.
  void SetUp() override {
    PanelTest::SetUp();
    RegisterPrefsDlgResources();
    RegisterNetworkPrefsResources();
    const MainWindowParts program = MakeMainWindowParts();
    // Wraps the program's factory, which is captured by value, so that prefs_ records the dialog
    // each time the main window makes one. The created object is still returned to the main
    // window, so the fixture never owns it. If the object is not a PrefsDlg, dynamic_cast leaves
    // prefs_ null.
    parts_.prefs = [this, make = program.prefs](CTessarovalDlg& main) {
      auto prefs = make(main);
      prefs_ = dynamic_cast<PrefsDlg*>(prefs.get());
      return prefs;
    };
    SetAllowIntl(false);
    SetAllowTollFree(false);
    // The install folder holds the logo, which the first test expects to be painted as exactly one
    // picture. LoadModeratorInfo also takes this folder as its second location.
    std::filesystem::create_directories(root_ / "install");
    std::filesystem::create_directories(DataFolder());
    std::filesystem::copy_file(KT_LOGO_BMP, root_ / "install" / "logo.bmp");
  }

  // Writes "modinfo.cfg" to the data folder. def picks the default number: def 2 shows as
  // radios[1] checked, and ticking radios[3] later reads back as DefaultNumberType 4, so radio i
  // stands for type i + 1.
  void StoreModerator(const std::string& name, const ModeratorNumbers& numbers = kStoredNumbers,
                      int def = 1) {
    ASSERT_TRUE(SaveModeratorInfo(DataFolder().string(), name, "Example Inc", numbers, def));
  }
  std::filesystem::path ModinfoPath() const { return DataFolder() / kModeratorFile; }

  // Dereferences prefs_, so it is valid only after the main window has made the dialog, that is,
  // after Open.
  HWND Dialog() const { return prefs_->m_hWnd; }
  // Null when the dialog could not make that page, as in the last test where the Meet Me page's
  // window fails.
  HWND PageWindow(int index) const {
    CDialog* page = prefs_->Page(index);
    return page ? page->m_hWnd : nullptr;
  }
  HWND Tab() const { return ::GetDlgItem(Dialog(), IDC_PREFS_TAB); }
  // The tab control's own selection; it stays on the last tab when a page without a tab is
  // selected.
  int CurrentTab() const { return static_cast<int>(::SendMessageA(Tab(), TCM_GETCURSEL, 0, 0)); }
  // False before the first Open, because prefs_ is still null.
  bool Shown() const { return prefs_ && ::IsWindowVisible(Dialog()) != FALSE; }
  // The pages that show, by index.
  std::vector<int> ShownPages() const {
    // Reads each page's own WS_VISIBLE style bit in a fixed order. The result therefore depends
    // only on the page itself, and comparing it with {page} means that exactly that one page
    // shows.
    std::vector<int> shown;
    for (int i : {kSecurityPage, kModeratorPage, kGeneralPage, kNetworkPage, kMeetMePage}) {
      if (::GetWindowLongA(PageWindow(i), GWL_STYLE) & WS_VISIBLE) shown.push_back(i);
    }
    return shown;
  }

  // The dialog as the menu command "&Preferences..." opens it.
  void Open(CTessarovalDlg& main) {
    // Opens the dialog through the menu command, the way a user would, and checks that the factory
    // wrapper caught the dialog and that it shows.
    ASSERT_TRUE(ui().Command(main.m_hWnd, ID_PREFERENCES));
    ASSERT_NE(nullptr, prefs_);
    ASSERT_TRUE(Shown());
  }
  // The page's tab clicked, unless it shows already.
  void Show(int page) {
    // Clicks the tab only when the page is not already the only one showing. The page index is
    // used as the tab index, so this works only for the four tabbed pages and never for the Meet
    // Me page.
    if (ShownPages() != std::vector<int>{page}) {
      ASSERT_TRUE(kt::ui::ClickTab(Tab(), page));
    }
  }
  // Switches to the page first, then sets each box in id order. A failure names the id of the box
  // that could not be set.
  void Fill(int page, const Fields& fields) {
    Show(page);
    for (const auto& [id, text] : fields)
      ASSERT_TRUE(ui().SetText(PageWindow(page), static_cast<int>(id), text)) << id;
  }
  // Clicks the control once. A checkbox toggles, so ticking the tray box twice turns it on and
  // then off again.
  void Tick(int page, UINT id) {
    Show(page);
    ASSERT_TRUE(ui().Click(PageWindow(page), static_cast<int>(id)));
  }
  // Goes through ui_ directly so that it stays usable from the const helpers.
  std::string Text(int page, UINT id) const { return ui_->Text(PageWindow(page), static_cast<int>(id)); }
  bool Checked(int page, UINT id) const {
    // Only BST_CHECKED counts; an indeterminate state reads as unchecked.
    return ui_->Checked(PageWindow(page), static_cast<int>(id)) == static_cast<UINT>(BST_CHECKED);
  }
  bool Enabled(int page, UINT id) const {
    return ::IsWindowEnabled(::GetDlgItem(PageWindow(page), static_cast<int>(id))) != FALSE;
  }
  void ClickOk() { ASSERT_TRUE(ui().Click(Dialog(), IDOK)); }
  void ClickCancel() { ASSERT_TRUE(ui().Click(Dialog(), IDC_PREFS_CANCEL)); }

  // Set by the factory wrapper and not owned here. It is null until the main window makes the
  // dialog.
  PrefsDlg* prefs_ = nullptr;
};

// The menu command opens the dialog on "Security" with the main window
// disabled; the four tabs, the skins, each page placed on the tab area, the
// tabs switching pages, and index 4 (no page) and 5 (no tab).
TEST_F(PrefsDlgTest, OpensOnSecurityWithItsTabsSkinsAndPagesInPlace) {
  RunPanel([&](CTessarovalDlg& main, CDialout&) {
    // The record is cleared before opening, so the skin map below holds only the calls made while
    // this dialog was built.
    kt::skin::ClearSkinCalls();
    Open(main);
    EXPECT_EQ("Preferences", ui().Text(Dialog()));
    EXPECT_FALSE(::IsWindowEnabled(main.m_hWnd));
    const std::vector<std::string> labels = {"Security", "Moderator", "General", "Network"};
    // Four tabs for five pages: the Meet Me page is reached only through SelectPage.
    ASSERT_EQ(4, ::SendMessageA(Tab(), TCM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < 4; ++i) {
      char text[32] = {};
      TCITEM item{};
      item.mask = TCIF_TEXT;
      item.pszText = text;
      // The whole 32-byte buffer is offered; each expected label is far shorter.
      item.cchTextMax = sizeof text;
      ASSERT_TRUE(
          ::SendMessageA(Tab(), TCM_GETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item)));
      EXPECT_EQ(labels[static_cast<std::size_t>(i)], text);
    }
    EXPECT_EQ(0, CurrentTab());
    EXPECT_EQ(std::vector<int>{kSecurityPage}, ShownPages());

    // Skins by window: the dialog, its two buttons, the pages' edit boxes.
    std::map<HWND, std::string> skins;
    for (const kt::skin::SkinCall& call : kt::skin::SkinCalls()) {
      // Keeps only the calls with this id, exactly three arguments and a zero third argument. Each
      // kept call is keyed by the window handle in its first argument, and a later call for the
      // same window overwrites an earlier one.
      if (call.dispid == 21 && call.args.size() == 3 && call.args[2].ToLong() == 0)
        skins[reinterpret_cast<HWND>(static_cast<std::intptr_t>(call.args[0].ToLong()))] =
            call.args[1].ToAnsi();
    }
    EXPECT_EQ("DialogBgdGry", skins[Dialog()]);
    EXPECT_EQ("ButtonDrk", skins[::GetDlgItem(Dialog(), IDOK)]);
    EXPECT_EQ("ButtonDrk", skins[::GetDlgItem(Dialog(), IDC_PREFS_CANCEL)]);
    for (UINT id : {IDC_SEC_USERID, IDC_SEC_PASSCODE})
      EXPECT_EQ("EditLgt", skins[::GetDlgItem(PageWindow(kSecurityPage), static_cast<int>(id))]) << id;
    for (UINT id : {kModprefsFormIds.name, kModprefsFormIds.company, kModprefsFormIds.numbers[4],
                    kModprefsFormIds.extensions[4]})
      EXPECT_EQ("EditLgt", skins[::GetDlgItem(PageWindow(kModeratorPage), static_cast<int>(id))]) << id;

    // Each page centred on the tab area plus 1.5 % of its width, 7 % of its
    // height down, inside it.
    RECT tab{};
    ::GetWindowRect(Tab(), &tab);
    // Screen-based sizes; only differences are used, so the tab control's screen position does not
    // matter here.
    const int tab_width = tab.right - tab.left;
    const int tab_height = tab.bottom - tab.top;
    for (int i : {kSecurityPage, kModeratorPage, kGeneralPage, kMeetMePage}) {
      SCOPED_TRACE(i);
      RECT page{};
      ::GetWindowRect(PageWindow(i), &page);
      POINT at{page.left, page.top};
      ::ScreenToClient(Dialog(), &at);
      const int width = page.right - page.left;
      // Integer halving first, then the fraction. Example: a tab area 400 wide and a page 301 wide
      // give 99 / 2 = 49, plus 6.0, which is 55.
      EXPECT_EQ(static_cast<int>((tab_width - width) / 2 + 0.015 * tab_width), at.x);
      // Example: a tab area 300 high puts the page's top at 21 in the dialog's client coordinates.
      EXPECT_EQ(static_cast<int>(0.07 * tab_height), at.y);
      EXPECT_GE(page.left, tab.left);
      EXPECT_LE(page.right, tab.right);
      // The page must start at least 20 pixels below the tab control's top, so it does not cover
      // the row of tabs.
      EXPECT_GE(page.top, tab.top + 20) << "below the row of tabs";
      EXPECT_LE(page.bottom, tab.bottom);
    }

    // The logo (180 x 40) at its own size in the band below the tabs:
    // centred in the band's height, a quarter of the way to OK.
    kt::ui::ClearDrawnOps(Dialog());
    ::SendMessageA(Dialog(), WM_PAINT, 0, 0);
    // The painted rectangles are in client coordinates, so OK's rectangle and the tab rectangle
    // are mapped into the dialog before the comparison.
    RECT client{};
    ::GetClientRect(Dialog(), &client);
    RECT ok{};
    ::GetWindowRect(::GetDlgItem(Dialog(), IDOK), &ok);
    ::MapWindowPoints(nullptr, Dialog(), reinterpret_cast<POINT*>(&ok), 2);
    RECT tab_here = tab;
    ::MapWindowPoints(nullptr, Dialog(), reinterpret_cast<POINT*>(&tab_here), 2);
    int pictures = 0;
    for (const kt::ui::DrawOp& op : kt::ui::DrawnOps(Dialog())) {
      if (op.kind != "picture") continue;
      ++pictures;
      // Example: OK's left edge at 300 puts the logo's left edge at (300 - 180) / 4 = 30.
      EXPECT_EQ((ok.left - 180) / 4, op.rect.left);
      // Example: tab bottom at 250 and client bottom at 330 give 250 + (330 - 40 - 250) / 2 = 270.
      EXPECT_EQ(tab_here.bottom + (client.bottom - 40 - tab_here.bottom) / 2, op.rect.top);
      EXPECT_EQ(180, op.rect.right - op.rect.left);
      EXPECT_EQ(40, op.rect.bottom - op.rect.top);
      EXPECT_LT(op.rect.right, ok.left);
      EXPECT_GE(op.rect.top, tab_here.bottom);
      EXPECT_LE(op.rect.bottom, client.bottom);
    }
    // Exactly one picture is drawn per paint, so the logo is not drawn twice.
    EXPECT_EQ(1, pictures);
    // A page's painting has the skin draw its boxes' frames again.
    HWND user_id = ::GetDlgItem(PageWindow(kSecurityPage), IDC_SEC_USERID);
    // The count before painting, so the check after it proves the page's paint itself invalidated
    // the box.
    const int before = ui().State(user_id).invalidations;
    ::SendMessageA(PageWindow(kSecurityPage), WM_PAINT, 0, 0);
    EXPECT_GT(ui().State(user_id).invalidations, before);

    ASSERT_TRUE(kt::ui::ClickTab(Tab(), 1));
    EXPECT_EQ(std::vector<int>{kModeratorPage}, ShownPages());
    ASSERT_TRUE(kt::ui::ClickTab(Tab(), 2));
    EXPECT_EQ(std::vector<int>{kGeneralPage}, ShownPages());
    // Selecting the value that names no page leaves both the shown page and the tab selection as
    // they were.
    prefs_->SelectPage(kNoPage);
    EXPECT_EQ(std::vector<int>{kGeneralPage}, ShownPages()) << "4 changes no page";
    EXPECT_EQ(2, CurrentTab());
    prefs_->SelectPage(kMeetMePage);
    EXPECT_EQ(std::vector<int>{kMeetMePage}, ShownPages());
    EXPECT_EQ(2, CurrentTab()) << "the Meet Me page has no tab";
    prefs_->SelectPage(kNetworkPage);
    EXPECT_EQ(std::vector<int>{kNetworkPage}, ShownPages());
    EXPECT_EQ(3, CurrentTab());

    // Cancel hides the dialog and enables the main window again. The reopening below starts on
    // Security even though the Network page was showing.
    ClickCancel();
    EXPECT_FALSE(Shown());
    EXPECT_TRUE(::IsWindowEnabled(main.m_hWnd));
    Open(main);
    EXPECT_EQ(0, CurrentTab()) << "the menu opens on Security again";
    EXPECT_EQ(std::vector<int>{kSecurityPage}, ShownPages());
    ClickCancel();
  });
}

// Every value of the pages stored by OK and read back, from the registry and
// "modinfo.cfg", and shown by the next opening; the hidden settings of the
// General page come through a save unchanged.
TEST_F(PrefsDlgTest, OkStoresEveryPageAndTheNextOpeningShowsIt) {
  // Stored once for the whole loop; each pass rewrites only the log-in, at the end of the pass.
  StoreModerator("Pat Moderator");
  StoreLogin({"old", "111", 0});
  struct Case {
    std::string name;
    int auto_ext;
    int contact_manager;
  };
  // contact_manager -1 goes through the DWORD cast on both write and read, so the all-ones value
  // must come back unchanged.
  const std::vector<Case> hidden = {{"none", 0, -1}, {"Outlook", 1, 0}, {"Act", 1, 1}, {"no auto", 0, 1}};
  for (const Case& c : hidden) {
    SCOPED_TRACE(c.name);
    // Written before each RunPanel, so every pass starts with the tray off and its own hidden
    // values.
    PutUserDword("UseAutoExt", static_cast<DWORD>(c.auto_ext));
    PutUserDword("DefaultContactMgr", static_cast<DWORD>(c.contact_manager));
    PutUserDword("UseSystemTray", 0);
    RunPanel([&](CTessarovalDlg& main, CDialout&) {
      SetConnectionState(kStateLoggedIn);  // else "Automatically log me in" is disabled
      Open(main);
      EXPECT_FALSE(TrayShown());
      EXPECT_EQ("old", Text(kSecurityPage, IDC_SEC_USERID));
      EXPECT_EQ("111", Text(kSecurityPage, IDC_SEC_PASSCODE));
      // Mixed case is typed on purpose: the stored user id comes back lower-cased.
      Fill(kSecurityPage, {{IDC_SEC_USERID, "Pat.Mod@Example.COM"}, {IDC_SEC_PASSCODE, "24681012"}});
      Tick(kSecurityPage, IDC_SEC_AUTO);
      ASSERT_TRUE(kt::ui::ClickTab(Tab(), kModeratorPage));
      // Typed with dashes; it is stored as the digits "6465550122" and shown with dashes again on
      // the next opening.
      Fill(kModeratorPage, {{kModprefsFormIds.numbers[3], "646-555-0122"}});
      // The fourth radio becomes default number type 4 once OK has run.
      Tick(kModeratorPage, kModprefsFormIds.radios[3]);
      ASSERT_TRUE(kt::ui::ClickTab(Tab(), kGeneralPage));
      // The contact manager control is hidden, yet its stored value must come through the save
      // unchanged.
      EXPECT_FALSE(ui().IsVisible(PageWindow(kGeneralPage), IDC_GEN_CONTACT_MGR));
      Tick(kGeneralPage, IDC_GEN_TRAY);
      ClickOk();
      EXPECT_FALSE(Shown());
      EXPECT_TRUE(::IsWindowEnabled(main.m_hWnd));

      // Flag 1 comes from ticking the automatic radio, and the user id is lower-cased on the way
      // in.
      EXPECT_EQ((StoredLogin{"pat.mod@example.com", "24681012", 1}), ReadStoredLogin());
      ModeratorNumbers numbers = kStoredNumbers;
      numbers.home = "6465550122";
      ModeratorInfo stored;
      // Read back from disk rather than from the dialog, so this proves OK actually wrote
      // "modinfo.cfg".
      ASSERT_TRUE(LoadModeratorInfo(stored, DataFolder().string(), (root_ / "install").string()));
      EXPECT_EQ(numbers.home, NumbersOf(stored).home);
      EXPECT_EQ(4, DefaultNumberType(stored));
      EXPECT_EQ(1u, ReadSettingDword(qv_settings::UseSystemTray));
      EXPECT_TRUE(TrayShown());
      EXPECT_EQ(static_cast<DWORD>(c.auto_ext), ReadSettingDword(qv_settings::UseAutoExt));
      EXPECT_EQ(static_cast<DWORD>(c.contact_manager), ReadSettingDword(qv_settings::DefaultContactMgr));

      Open(main);
      EXPECT_EQ("pat.mod@example.com", Text(kSecurityPage, IDC_SEC_USERID));
      EXPECT_EQ("24681012", Text(kSecurityPage, IDC_SEC_PASSCODE));
      EXPECT_TRUE(Checked(kSecurityPage, IDC_SEC_AUTO));
      EXPECT_FALSE(Checked(kSecurityPage, IDC_SEC_PROMPT));
      EXPECT_EQ("646-555-0122", Text(kModeratorPage, kModprefsFormIds.numbers[3]));
      EXPECT_TRUE(Checked(kModeratorPage, kModprefsFormIds.radios[3]));
      EXPECT_TRUE(Checked(kGeneralPage, IDC_GEN_TRAY));
      EXPECT_EQ(c.auto_ext != 0, Checked(kGeneralPage, IDC_GEN_AUTOEXT_YES));
      EXPECT_EQ(c.auto_ext == 0, Checked(kGeneralPage, IDC_GEN_AUTOEXT_NO));
      // The tray off again: the icon goes at once.
      Tick(kGeneralPage, IDC_GEN_TRAY);
      ClickOk();
      EXPECT_FALSE(TrayShown());
      EXPECT_EQ(0u, ReadSettingDword(qv_settings::UseSystemTray));
    });
    // OK replaced the log-in. Restoring it lets the next pass's first checks see "old" and "111"
    // again.
    StoreLogin({"old", "111", 0});
  }
}

// Cancel (the button: no question) and Esc (after "Yes") store nothing and
// give the main window back; "No" keeps the dialog open; the next opening
// shows the stored values, not the abandoned edits.
TEST_F(PrefsDlgTest, CancelAndEscStoreNothingAndTheNextOpeningShowsTheStoredValues) {
  StoreModerator("Pat Moderator");
  StoreLogin({"pat", "246810", 1});
  // A snapshot of the file, so that any rewrite by Cancel, Esc or Enter shows up as a byte
  // difference.
  const std::string modinfo = FileText(ModinfoPath());
  RunPanel([&](CTessarovalDlg& main, CDialout&) {
    // Touches three pages. Fill and Tick switch tabs themselves through Show.
    const auto edit = [&] {
      Fill(kSecurityPage, {{IDC_SEC_USERID, "someone"}, {IDC_SEC_PASSCODE, "999"}});
      Tick(kSecurityPage, IDC_SEC_PROMPT);
      Fill(kModeratorPage, {{kModprefsFormIds.name, "Someone Else"}});
      Tick(kGeneralPage, IDC_GEN_TRAY);
    };
    // The stored log-in, the moderator file, the tray setting and the enabled main window must all
    // equal their state before the first opening.
    const auto unchanged = [&] {
      EXPECT_EQ((StoredLogin{"pat", "246810", 1}), ReadStoredLogin());
      EXPECT_EQ(modinfo, FileText(ModinfoPath()));
      EXPECT_EQ(0u, ReadSettingDword(qv_settings::UseSystemTray));
      EXPECT_FALSE(TrayShown());
      EXPECT_TRUE(::IsWindowEnabled(main.m_hWnd));
    };

    Open(main);
    edit();
    ClickCancel();  // no question: the script has no box for it
    EXPECT_FALSE(Shown());
    unchanged();

    Open(main);
    EXPECT_EQ("pat", Text(kSecurityPage, IDC_SEC_USERID));
    EXPECT_EQ("246810", Text(kSecurityPage, IDC_SEC_PASSCODE));
    EXPECT_TRUE(Checked(kSecurityPage, IDC_SEC_AUTO));
    EXPECT_EQ("Pat Moderator", Text(kModeratorPage, kModprefsFormIds.name));
    EXPECT_FALSE(Checked(kGeneralPage, IDC_GEN_TRAY));
    edit();
    // Esc in a page's box is the dialog's Esc.
    Fill(kSecurityPage, {{IDC_SEC_USERID, "x"}});
    // The box's answer is queued before the key. "No" must leave the dialog open, with the main
    // window still disabled.
    ui().script().ExpectBox("Cancel Changes", "Cancel all preference changes?", IDNO);
    ASSERT_TRUE(ui().PressKey(VK_ESCAPE));
    // Checks the question's icon and buttons on the box the Esc just raised.
    EXPECT_EQ(static_cast<UINT>(MB_ICONQUESTION), ui().script().Boxes().back().icon());
    EXPECT_EQ(static_cast<UINT>(MB_YESNO), ui().script().Boxes().back().buttons());
    EXPECT_TRUE(Shown()) << "No keeps it open";
    EXPECT_FALSE(::IsWindowEnabled(main.m_hWnd));
    // The second Esc is answered "Yes", which closes the dialog without storing anything.
    ui().script().ExpectBox("Cancel Changes", "Cancel all preference changes?", IDYES);
    ASSERT_TRUE(ui().PressKey(VK_ESCAPE));
    EXPECT_FALSE(Shown());
    unchanged();

    Open(main);
    EXPECT_EQ("pat", Text(kSecurityPage, IDC_SEC_USERID));
    EXPECT_EQ("Pat Moderator", Text(kModeratorPage, kModprefsFormIds.name));
    // Enter in a page's box is the dialog's OK.
    Fill(kSecurityPage, {{IDC_SEC_USERID, "pat"}});
    ASSERT_TRUE(ui().PressKey(VK_RETURN));
    EXPECT_FALSE(Shown());
    unchanged();
  });
}

// The refusals of the Security page in turn, and its accepted forms: the
// warning, the box selected and focused, the "Security" tab selected, the
// log-in stored or left as it was.
TEST_F(PrefsDlgTest, SecurityPageChecksTheLogInAsTheRulesSay) {
  // One Security-page input with its expected outcome. An empty warning text means OK is accepted,
  // and focus is checked only for refusals.
  struct Case {
    std::string name;
    Fields fields;  // the two boxes; a value starting with "\x7f" is set without typing
    UINT radio;
    std::string text;  // the warning; empty: accepted
    UINT focus;
    StoredLogin after;
  };
  // Rewritten before every case, so each case starts from the same stored log-in.
  const StoredLogin before{"pat", "246810", 0};
  const std::vector<Case> cases = {
      {"prompt, both empty: accepted, nothing stored",
       {{IDC_SEC_USERID, ""}, {IDC_SEC_PASSCODE, ""}},
       IDC_SEC_PROMPT,
       "",
       0,
       before},
      {"prompt, only the user id: accepted, nothing stored",
       {{IDC_SEC_USERID, "newid"}, {IDC_SEC_PASSCODE, ""}},
       IDC_SEC_PROMPT,
       "",
       0,
       before},
      {"automatic, no user id",
       {{IDC_SEC_USERID, ""}, {IDC_SEC_PASSCODE, "123"}},
       IDC_SEC_AUTO,
       "Please enter your user id",
       IDC_SEC_USERID,
       before},
      {"automatic, no passcode",
       {{IDC_SEC_USERID, "pat"}, {IDC_SEC_PASSCODE, ""}},
       IDC_SEC_AUTO,
       "Please enter your passcode",
       IDC_SEC_PASSCODE,
       before},
      {"a letter in the passcode",
       {{IDC_SEC_USERID, "pat"}, {IDC_SEC_PASSCODE, "12a4"}},
       IDC_SEC_PROMPT,
       "Your passcode contains some invalid digits. \nPlease re-enter your passcode.",
       IDC_SEC_PASSCODE,
       before},
      {"a control character in the user id",
       {{IDC_SEC_USERID, "\x7fpat"}, {IDC_SEC_PASSCODE, "123"}},
       IDC_SEC_PROMPT,
       "Your user id contains some invalid characters. \nPlease re-enter your user id.",
       IDC_SEC_USERID,
       before},
      {"one digit, no length rule",
       {{IDC_SEC_USERID, "Pat"}, {IDC_SEC_PASSCODE, "7"}},
       IDC_SEC_PROMPT,
       "",
       0,
       {"pat", "7", 0}},
      {"capitals lower-cased, automatic",
       {{IDC_SEC_USERID, "MO.DERATOR@EXAMPLE.COM"}, {IDC_SEC_PASSCODE, "13579"}},
       IDC_SEC_AUTO,
       "",
       0,
       {"mo.derator@example.com", "13579", 1}},
  };
  StoreModerator("Pat Moderator");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreLogin(before);
    PutUserDword("UseSystemTray", 0);
    RunPanel([&](CTessarovalDlg& main, CDialout&) {
      SetConnectionState(kStateLoggedIn);  // the automatic radio stays enabled
      Open(main);
      ASSERT_TRUE(kt::ui::ClickTab(Tab(), kGeneralPage));
      Tick(kGeneralPage, IDC_GEN_TRAY);
      ASSERT_TRUE(kt::ui::ClickTab(Tab(), kSecurityPage));
      for (const auto& [id, text] : c.fields) {
        // Values marked with "\x7f" go straight into the window's text and keep that character.
        // All other values are typed through Fill.
        if (text.starts_with('\x7f')) {
          ::SetDlgItemTextA(PageWindow(kSecurityPage), static_cast<int>(id), text.c_str());
        } else {
          Fill(kSecurityPage, {{id, text}});
        }
      }
      Tick(kSecurityPage, c.radio);
      // OK is pressed from the Moderator tab, so a refusal must itself bring back the Security
      // tab.
      ASSERT_TRUE(kt::ui::ClickTab(Tab(), kModeratorPage)) << "OK from another tab";
      // A box is queued only for the refusals; an accepted case must raise no box at all.
      if (!c.text.empty()) ui().script().ExpectBox("Log In", c.text, IDOK);
      // The box count before OK, so exactly one new warning can be required.
      const std::size_t boxes = ui().script().Boxes().size();
      ClickOk();
      // Refusals and the accepted "prompt" cases both leave the log-in as before. Only the two
      // accepted cases with a passcode store something.
      EXPECT_EQ((StoredLogin{c.after}), ReadStoredLogin());
      EXPECT_TRUE(TrayShown()) << "the General page is stored before any refusal";
      if (c.text.empty()) {
        EXPECT_FALSE(Shown());
        return;
      }
      // Exactly one box per refusal, with a warning icon.
      ASSERT_EQ(boxes + 1, ui().script().Boxes().size());
      EXPECT_EQ(static_cast<UINT>(MB_ICONWARNING), ui().script().Boxes().back().icon());
      EXPECT_TRUE(Shown());
      EXPECT_EQ(kSecurityPage, CurrentTab());
      EXPECT_EQ(std::vector<int>{kSecurityPage}, ShownPages());
      HWND box = ::GetDlgItem(PageWindow(kSecurityPage), static_cast<int>(c.focus));
      EXPECT_EQ(box, ui().Focus());
      // The initial values 1 and 0 cannot pass the checks, so an EM_GETSEL that writes nothing
      // fails the test.
      DWORD start = 1;
      DWORD end = 0;
      ::SendMessageA(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
      EXPECT_EQ(0u, start);
      // The whole text of the refused box is selected, from 0 to its length.
      EXPECT_EQ(Text(kSecurityPage, c.focus).size(), end);
      // Closes the refused dialog. Each case runs in its own panel.
      ClickCancel();
    });
  }
}

// The automatic log-in radio as the page loads: disabled only when logged
// out with a complete saved log-in that does not log in by itself.
TEST_F(PrefsDlgTest, AutomaticLogInRadioIsDisabledOnlyLoggedOutWithACompleteManualLogIn) {
  struct Case {
    std::string name;
    bool saved;
    DWORD flag;
    int state;
    bool enabled;
    bool automatic;
  };
  // Only the first case disables the radio: logged out, a saved log-in and a manual flag.
  const std::vector<Case> cases = {
      {"logged out, saved, manual", true, 0, kStateLoggedOut, false, false},
      {"logged out, saved, automatic", true, 1, kStateLoggedOut, true, true},
      {"logged in, saved, manual", true, 0, kStateLoggedIn, true, false},
      {"logged out, nothing saved", false, 0, kStateLoggedOut, true, false},
  };
  StoreModerator("Pat Moderator");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // When nothing is saved, the PID and UID values deleted after the previous pass stay absent.
    if (c.saved) StoreLogin({"pat", "246810", c.flag});
    RunPanel([&](CTessarovalDlg& main, CDialout&) {
      SetConnectionState(c.state);
      Open(main);
      EXPECT_EQ(c.enabled, Enabled(kSecurityPage, IDC_SEC_AUTO));
      EXPECT_EQ(c.automatic, Checked(kSecurityPage, IDC_SEC_AUTO));
      EXPECT_EQ(!c.automatic, Checked(kSecurityPage, IDC_SEC_PROMPT));
      EXPECT_EQ(c.saved ? "pat" : "", Text(kSecurityPage, IDC_SEC_USERID));
      const auto limit = [&](UINT id) {
        return ::SendDlgItemMessageA(PageWindow(kSecurityPage), static_cast<int>(id), EM_GETLIMITTEXT, 0, 0);
      };
      // The user id box takes at most 63 characters and the passcode box at most 20.
      EXPECT_EQ(63, limit(IDC_SEC_USERID));
      EXPECT_EQ(20, limit(IDC_SEC_PASSCODE));
      ClickCancel();
    });
    // The log-in values are removed so the next case's "saved" setting is the only thing deciding
    // what is stored.
    DeleteUserValue(qv_settings::PID);
    DeleteUserValue(qv_settings::UID);
  }
}

// During a call the Moderator page is read-only, yet OK stores the moderator
// again; a refused Moderator page selects its tab and leaves the General
// page's tray choice applied.
TEST_F(PrefsDlgTest, ModeratorPageIsLockedDuringACallAndItsRefusalKeepsTheTrayChoice) {
  StoreModerator("Pat Moderator", kStoredNumbers, 2);
  const std::string modinfo = FileText(ModinfoPath());
  RunPanel([&](CTessarovalDlg& main, CDialout&) {
    // A party on the line puts a call in progress. The returned row is needed later to end the
    // call.
    const int row = AddParty(10, "Ann", kPartyOn);
    ASSERT_GE(row, 0);
    Open(main);
    // Every radio and the sampled boxes are disabled while the call lasts.
    for (UINT id : kModprefsFormIds.radios) EXPECT_FALSE(Enabled(kModeratorPage, id)) << id;
    for (UINT id : {kModprefsFormIds.name, kModprefsFormIds.company, kModprefsFormIds.numbers[0],
                    kModprefsFormIds.extensions[4]})
      EXPECT_FALSE(Enabled(kModeratorPage, id)) << id;
    EXPECT_EQ("212-555-0100", Text(kModeratorPage, kModprefsFormIds.numbers[0]));
    EXPECT_EQ("12", Text(kModeratorPage, kModprefsFormIds.extensions[0]));
    EXPECT_TRUE(Checked(kModeratorPage, kModprefsFormIds.radios[1]));
    // The file is deleted before OK, so finding it again byte for byte proves OK wrote the
    // moderator again.
    std::filesystem::remove(ModinfoPath());
    ClickOk();
    EXPECT_FALSE(Shown());
    EXPECT_EQ(modinfo, FileText(ModinfoPath())) << "stored again";

    // Setting the party off ends the call, and the page is editable on the next opening.
    SetStatus(row, kPartyOff);
    Open(main);
    EXPECT_TRUE(Enabled(kModeratorPage, kModprefsFormIds.name)) << "no call: editable again";
    // An empty name is the Moderator page's refusal: "Please enter your name".
    Fill(kModeratorPage, {{kModprefsFormIds.name, ""}});
    ASSERT_TRUE(kt::ui::ClickTab(Tab(), kGeneralPage));
    // The tray is ticked before OK, so it shows whether the General page was stored despite the
    // refusal.
    Tick(kGeneralPage, IDC_GEN_TRAY);
    ui().script().ExpectBox("Setup", "Please enter your name", IDOK);
    ClickOk();
    EXPECT_TRUE(Shown());
    EXPECT_EQ(kModeratorPage, CurrentTab());
    EXPECT_EQ(std::vector<int>{kModeratorPage}, ShownPages());
    EXPECT_EQ(::GetDlgItem(PageWindow(kModeratorPage), static_cast<int>(kModprefsFormIds.name)),
              ui().Focus());
    EXPECT_TRUE(TrayShown()) << "the tray choice is applied at once";
    EXPECT_EQ(1u, ReadSettingDword(qv_settings::UseSystemTray));
    ClickCancel();
    // The tray choice stored by the refused OK stays after Cancel, and the moderator file is still
    // the snapshot.
    EXPECT_TRUE(TrayShown()) << "Cancel does not undo what the refused OK stored";
    EXPECT_EQ(modinfo, FileText(ModinfoPath()));
  });
}

// The Meet Me page (reached only by index 5): read-only, showing the
// account's security while logged in and nothing while logged out; OK
// stores nothing from it.
TEST_F(PrefsDlgTest, MeetMePageShowsTheAccountsSecurityReadOnly) {
  StoreModerator("Pat Moderator");
  RunPanel([&](CTessarovalDlg& main, CDialout&) {
    Open(main);
    // Logged out, the Meet Me page checks neither radio.
    EXPECT_FALSE(Checked(kMeetMePage, IDC_MEETME_ON));
    EXPECT_FALSE(Checked(kMeetMePage, IDC_MEETME_OFF));
    ClickCancel();
    SetConnectionState(kStateLoggedIn);
    // Both values are tried, 1 then 0, each on a fresh opening.
    for (int security : {1, 0}) {
      main.SetMeetMeSecurity(security);
      Open(main);
      prefs_->SelectPage(kMeetMePage);
      EXPECT_EQ(security == 1, Checked(kMeetMePage, IDC_MEETME_ON));
      EXPECT_EQ(security == 0, Checked(kMeetMePage, IDC_MEETME_OFF));
      EXPECT_FALSE(Enabled(kMeetMePage, IDC_MEETME_ON));
      EXPECT_FALSE(Enabled(kMeetMePage, IDC_MEETME_OFF));
      // The main window's value is changed while the dialog is open. After OK it must still hold
      // the changed value, which shows the page wrote nothing back.
      main.SetMeetMeSecurity(1 - security);
      ClickOk();
      EXPECT_FALSE(Shown());
      EXPECT_EQ(1 - security, main.m_bMeetMeSecurity) << "nothing stored from the page";
    }
  });
}

// A page whose window cannot be made is reported once, when the dialog is
// made; the dialog opens without it, and OK and the other pages still work.
TEST_F(PrefsDlgTest, APageThatCannotBeMadeIsReportedAndTheDialogWorksWithout) {
  // A template for the Meet Me page whose class does not exist, so that page's window cannot be
  // made. It is static so it stays alive while registered.
  static const kt::ui::DialogTemplate broken{.id = IDD_MEETMEPREFS,
                                             .cx = 10,
                                             .cy = 10,
                                             .style = WS_CHILD | DS_CONTROL,
                                             .items = {},
                                             .x = 0,
                                             .y = 0,
                                             .class_name = "NoSuchClass"};
  // Registered before RunPanel, so it is in place when the main window makes the dialog.
  kt::ui::RegisterDialogTemplates(nullptr, {&broken, 1});
  StoreModerator("Pat Moderator");
  RunPanel([&](CTessarovalDlg& main, CDialout&) {
    ui().script().ExpectBox("Initialization Error", "Error creating Meetmeprefs dialog", IDOK);
    Open(main);
    EXPECT_EQ(static_cast<UINT>(MB_ICONERROR), ui().script().Boxes().back().icon());
    EXPECT_EQ(nullptr, prefs_->Page(kMeetMePage));
    prefs_->SelectPage(kMeetMePage);
    // Selecting the missing page leaves no page showing, not even the Security page that was shown
    // before.
    EXPECT_EQ(std::vector<int>{}, ShownPages());
    // Show clicks the General tab first, so this also proves the other pages still switch.
    Tick(kGeneralPage, IDC_GEN_TRAY);
    ClickOk();
    EXPECT_FALSE(Shown());
    EXPECT_TRUE(TrayShown());
    Open(main);  // made once: no second box
    ClickCancel();
  });
}
