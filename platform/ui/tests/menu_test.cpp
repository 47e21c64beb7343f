// Menus, pop-up menus, the system menu and accelerators, used as the client
// uses them: a main window with a menu bar and an accelerator table, a tray
// pop-up with a default item, a context menu rebuilt before it is shown.
#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "ui/menus.h"
#include "ui_test_root.h"

namespace {

constexpr UINT IDD_MAIN = 9189;
constexpr UINT IDR_MAINMENU = 131;
constexpr UINT IDR_TRAY = 178;
// Every command ID here lies above 32000, the threshold CMainDlg::OnCommand uses to record a
// command; ID_HIDE and ID_EXIT appear in both menus, so a pick from either menu arrives as the
// same command.
constexpr UINT ID_EXIT = 32772, ID_HIDE = 32847, ID_MAXIMIZE = 32848, ID_EDIT_PARTY = 32912,
               ID_VIEW_CONNECTED = 32906, ID_VIEW_ALL = 32907, ID_ACC_DIAL = 32806, ID_ACC_CANCEL = 32805,
               ID_ACC_REMOVE = 32804;

// One dialog with a single tab-stop button, 1011, whose ID is below 32000, so its clicks are never
// recorded; the accelerator test puts the focus on it to show that keys still reach the table.
const kt::ui::DialogTemplate kTemplates[] = {
    {.id = IDD_MAIN,
     .caption = "Main",
     .cx = 200,
     .cy = 100,
     .items = {{.id = 1011,
                .kind = "Button",
                .text = "Log In",
                .x = 10,
                .y = 80,
                .cx = 50,
                .cy = 14,
                .style = WS_TABSTOP}}},
};

// In the tray pop-up, Maximize sits at index 0, the separator at 2 and Exit at 3, the positions
// the pop-up test reads back from snapshots; All Parties starts checked, which CheckMenuItem later
// returns as the earlier state.
const kt::ui::MenuResource kMenus[] = {
    {.id = IDR_MAINMENU,
     .items = {{.text = "&File",
                .items = {{.id = ID_HIDE, .text = "&Hide"}, {.id = ID_EXIT, .text = "E&xit and Log Off"}}},
               {.text = "&Edit", .items = {{.id = ID_EDIT_PARTY, .text = "Edit Party"}}},
               {.text = "&View",
                .items = {{.id = ID_VIEW_CONNECTED, .text = "Connected Parties"},
                          {.id = ID_VIEW_ALL, .text = "All Parties", .flags = MF_CHECKED}}}}},
    {.id = IDR_TRAY,
     .items = {{.text = "Tray",
                .items = {{.id = ID_MAXIMIZE, .text = "Maximize"},
                          {.id = ID_HIDE, .text = "Minimize"},
                          {.flags = MF_SEPARATOR},
                          {.id = ID_EXIT, .text = "Exit and Log Off"}}}}},
};

// The table reuses IDR_MAINMENU's number and is loaded under it; the modifier flags must match
// exactly, so plain D and Ctrl+Shift+D translate to nothing.
const kt::ui::AcceleratorResource kAccelerators[] = {
    {.id = IDR_MAINMENU,
     .entries = {{FVIRTKEY | FCONTROL, 'D', ID_ACC_DIAL},
                 {FVIRTKEY, VK_ESCAPE, ID_ACC_CANCEL},
                 {FVIRTKEY, VK_DELETE, ID_ACC_REMOVE}}},
};

class CMainDlg : public CDialog {
 public:
  CMainDlg() : CDialog(IDD_MAIN) {}
  // SetMenu attaches this object's handle to the window, so GetMenu yields the same handle and the
  // object must outlive the window's use of the bar.
  CMenu m_menu;
  // Stays null until OnInitDialog, and PreTranslateMessage checks it, so messages seen before then
  // skip translation.
  HACCEL m_hAccel = nullptr;
  // Commands in arrival order, so tests can compare whole sequences.
  std::vector<UINT> m_commands;
  std::vector<UINT> m_syscommands;

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    m_hAccel = LoadAccelerators(AfxGetResourceHandle(), MAKEINTRESOURCE(IDR_MAINMENU));
    m_menu.LoadMenu(IDR_MAINMENU);
    SetMenu(&m_menu);
    return TRUE;
  }
  BOOL PreTranslateMessage(MSG* pMsg) override {
    // Translating before the dialog's own key handling is what turns Escape into ID_ACC_CANCEL
    // instead of OnCancel, and lets the keys act whichever control has the focus; a translated key
    // comes back as WM_COMMAND through OnCommand.
    if (m_hAccel && TranslateAccelerator(m_hWnd, m_hAccel, pMsg)) return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    // Filters out low control IDs: a click on button 1011 is not kept, while ID_EDIT_PARTY, 32912,
    // is.
    if (LOWORD(wParam) > 32000) m_commands.push_back(LOWORD(wParam));
    return CDialog::OnCommand(wParam, lParam);
  }
  afx_msg void OnSysCommand(UINT nID, LPARAM lParam) {
    m_syscommands.push_back(nID);
    // SC_CLOSE is recorded but not passed on, so the window survives it; other IDs get the default
    // handling.
    if (nID != SC_CLOSE) CDialog::OnSysCommand(nID, lParam);
  }
  // Records IDCANCEL instead of ending the dialog, so a cancel that gets through would show up in
  // m_commands and the window stays.
  void OnCancel() override { m_commands.push_back(IDCANCEL); }
  DECLARE_MESSAGE_MAP()
};

// Without ON_WM_SYSCOMMAND, OnSysCommand would never be reached and m_syscommands would stay
// empty.
BEGIN_MESSAGE_MAP(CMainDlg, CDialog)
ON_WM_SYSCOMMAND()
END_MESSAGE_MAP()

class MenuTest : public UiTest {
 protected:
  // Resources are registered before each test so Create and LoadMenu find them; clearing pop-ups
  // makes ShownPopups start at index 0.
  void SetUp() override {
    UiTest::SetUp();
    kt::ui::RegisterDialogTemplates(nullptr, kTemplates);
    kt::ui::RegisterMenuResources(nullptr, kMenus);
    kt::ui::RegisterAcceleratorResources(nullptr, kAccelerators);
    kt::ui::ClearPopups();
  }
  // DeleteTempMap frees the temporary CMenu objects handed out by GetMenu, GetSubMenu and
  // FromHandle during the test.
  void TearDown() override {
    kt::ui::ClearPopups();
    CMenu::DeleteTempMap();
    UiTest::TearDown();
  }
};

std::vector<std::string> Texts(HMENU menu) {
  kt::ui::MenuSnapshot s;
  EXPECT_TRUE(kt::ui::GetMenuSnapshot(menu, &s));
  std::vector<std::string> out;
  // A failed snapshot registers a test failure and yields an empty vector; separators become "-".
  for (const auto& item : s.items) out.push_back(item.separator ? "-" : item.text);
  return out;
}

// How the client finds a top-level item by its text.
CMenu* FindTopLevel(CMenu* bar, const std::string& part) {
  // A substring match, so "Edit" finds "&Edit" despite the mnemonic ampersand; the first match
  // wins and nullptr means no top-level text contains the part.
  for (UINT i = 0; i < bar->GetMenuItemCount(); ++i) {
    std::string text;
    bar->GetMenuString(i, text, MF_BYPOSITION);
    if (text.find(part) != std::string::npos) return bar->GetSubMenu(static_cast<int>(i));
  }
  return nullptr;
}

TEST_F(MenuTest, AResourceMenuIsBuiltFoundByTextAndChangedByCommand) {
  CMainDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_MAIN));
  CMenu* bar = dlg.GetMenu();
  ASSERT_NE(nullptr, bar);
  // The bar the window reports is the very menu the dialog loaded, not a copy.
  EXPECT_EQ(dlg.m_menu.m_hMenu, bar->m_hMenu);
  EXPECT_EQ((std::vector<std::string>{"&File", "&Edit", "&View"}), Texts(*bar));

  CMenu* edit = FindTopLevel(bar, "Edit");
  ASSERT_NE(nullptr, edit);
  EXPECT_EQ(ID_EDIT_PARTY, edit->GetMenuItemID(0));
  // By command from the bar: the item is found inside its pop-up.
  EXPECT_EQ(0u, bar->EnableMenuItem(ID_EDIT_PARTY, MF_BYCOMMAND | MF_GRAYED));
  // The 0 returned above is the item's earlier state, enabled; the state is masked because other
  // bits may be set.
  EXPECT_EQ(static_cast<UINT>(MF_GRAYED), edit->GetMenuState(ID_EDIT_PARTY, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_FALSE(kt::ui::PickMenuItem(dlg, ID_EDIT_PARTY));  // a greyed item cannot be picked
  bar->EnableMenuItem(ID_EDIT_PARTY, MF_BYCOMMAND | MF_ENABLED);
  EXPECT_TRUE(kt::ui::PickMenuItem(dlg, ID_EDIT_PARTY));
  // The pick is queued, so the command reaches OnCommand only when the queue runs.
  ui().RunUntilIdle();
  EXPECT_EQ(std::vector<UINT>{ID_EDIT_PARTY}, dlg.m_commands);

  CMenu* view = FindTopLevel(bar, "View");
  ASSERT_NE(nullptr, view);
  view->CheckMenuItem(ID_VIEW_CONNECTED, MF_BYCOMMAND | MF_CHECKED);
  // The returned value is the earlier state, checked as the resource defined it.
  EXPECT_EQ(static_cast<DWORD>(MF_CHECKED), view->CheckMenuItem(ID_VIEW_ALL, MF_BYCOMMAND | MF_UNCHECKED));
  kt::ui::MenuSnapshot s;
  ASSERT_TRUE(kt::ui::GetMenuSnapshot(*view, &s));
  EXPECT_TRUE(s.items[0].checked);
  EXPECT_FALSE(s.items[1].checked);

  // Unknown items and handles fail without touching anything.
  EXPECT_EQ(static_cast<UINT>(-1), bar->EnableMenuItem(1, MF_BYCOMMAND | MF_GRAYED));
  // Position 7 is past the bar's three items.
  EXPECT_EQ(static_cast<UINT>(-1), GetMenuState(*bar, 7, MF_BYPOSITION));
  EXPECT_EQ(nullptr, LoadMenuA(nullptr, MAKEINTRESOURCEA(4242)));
  EXPECT_EQ(ERROR_RESOURCE_NAME_NOT_FOUND, static_cast<long>(GetLastError()));
}

TEST_F(MenuTest, ItemsAreInsertedAppendedModifiedAndDeletedAndTextReadsAreBounded) {
  CMenu menu;
  ASSERT_TRUE(menu.LoadMenu(IDR_TRAY));
  CMenu* popup = menu.GetSubMenu(0);
  ASSERT_NE(nullptr, popup);
  // The context-menu rebuild: a new first item, every other one deleted.
  ASSERT_TRUE(popup->InsertMenu(0, MF_BYPOSITION | MF_STRING, 32791, "Add New Party\tCtrl+A"));
  while (popup->GetMenuItemCount() > 1) popup->DeleteMenu(1, MF_BYPOSITION);
  // After the loop only the inserted item remains at position 0, so the appends follow it.
  popup->AppendMenu(MF_STRING, 32793, "Drop\tCtrl+R");
  popup->AppendMenu(MF_SEPARATOR);
  popup->AppendMenu(MF_STRING | MF_GRAYED, 32844, "Mute\tCtrl+M");
  EXPECT_EQ((std::vector<std::string>{"Add New Party\tCtrl+A", "Drop\tCtrl+R", "-", "Mute\tCtrl+M"}),
            Texts(*popup));
  ASSERT_TRUE(popup->ModifyMenu(0, MF_BYPOSITION | MF_STRING, 32796, "Dial\tCtrl+D"));
  EXPECT_EQ(32796u, popup->GetMenuItemID(0));
  EXPECT_EQ(0u, popup->GetMenuItemID(2));  // separator
  EXPECT_TRUE(popup->DeleteMenu(32793, MF_BYCOMMAND));
  // The item is already gone, so the second delete fails.
  EXPECT_FALSE(popup->DeleteMenu(32793, MF_BYCOMMAND));
  // Four items less Drop leave Dial, the separator and Mute.
  EXPECT_EQ(3u, popup->GetMenuItemCount());

  char small[5];
  // A 5-byte buffer holds 4 characters plus the terminator, so "Dial\tCtrl+D" is cut to "Dial" and
  // 4 is returned.
  EXPECT_EQ(4, popup->GetMenuString(0, small, sizeof small, MF_BYPOSITION));
  EXPECT_STREQ("Dial", small);
  // With no buffer, the full length comes back: "Dial" (4) + tab (1) + "Ctrl+D" (6) = 11.
  EXPECT_EQ(11, GetMenuStringA(*popup, 0, nullptr, 0, MF_BYPOSITION));

  // A pop-up deleted from its menu goes with it; a removed one stays.
  HMENU sub = ::GetSubMenu(menu, 0);
  // RemoveMenu detaches the pop-up without destroying it, so it can be appended again.
  ASSERT_TRUE(menu.RemoveMenu(0, MF_BYPOSITION));
  EXPECT_TRUE(IsMenu(sub));
  ASSERT_TRUE(menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "Again"));
  ASSERT_TRUE(menu.DeleteMenu(0, MF_BYPOSITION));
  EXPECT_FALSE(IsMenu(sub));
  HMENU h = menu.m_hMenu;
  // After DestroyMenu the old handle no longer counts as a menu.
  menu.DestroyMenu();
  EXPECT_FALSE(IsMenu(h));
  // A temporary object answers for a handle until its menu is gone.
  HMENU loose = CreatePopupMenu();
  CMenu* temp = CMenu::FromHandle(loose);
  // Repeated lookups of the same handle give the same temporary object.
  EXPECT_EQ(temp, CMenu::FromHandle(loose));
  EXPECT_EQ(loose, temp->m_hMenu);
  ::DestroyMenu(loose);
}

TEST_F(MenuTest, APopupPickArrivesAsACommandAndGreyedOrMissingPicksAreRefused) {
  CMainDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_MAIN));
  CMenu tray;
  ASSERT_TRUE(tray.LoadMenu(IDR_TRAY));
  CMenu* popup = tray.GetSubMenu(0);
  // Default and greyed states are set before tracking, so the first recorded pop-up shows both.
  ASSERT_TRUE(popup->SetDefaultItem(ID_MAXIMIZE));
  popup->EnableMenuItem(ID_EXIT, MF_BYCOMMAND | MF_GRAYED);

  kt::ui::QueuePopupPick(ID_HIDE);
  // Without TPM_RETURNCMD the call returns success and the pick is posted to the owner.
  ASSERT_TRUE(popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_LEFTBUTTON, 300, 400, &dlg));
  EXPECT_TRUE(dlg.m_commands.empty());  // posted: it arrives through the queue
  ui().RunUntilIdle();
  EXPECT_EQ(std::vector<UINT>{ID_HIDE}, dlg.m_commands);

  kt::ui::QueuePopupPick(ID_EXIT);  // greyed
  ASSERT_TRUE(popup->TrackPopupMenu(TPM_LEFTALIGN, 1, 2, &dlg));
  kt::ui::QueuePopupPick(4711);  // not in the menu
  ASSERT_TRUE(popup->TrackPopupMenu(TPM_LEFTALIGN, 1, 2, &dlg));
  // With no pick queued the menu is dismissed; the call still succeeds.
  ASSERT_TRUE(popup->TrackPopupMenu(TPM_LEFTALIGN, 1, 2, &dlg));  // nothing queued: dismissed
  ui().RunUntilIdle();
  EXPECT_EQ(std::vector<UINT>{ID_HIDE}, dlg.m_commands);

  auto shown = kt::ui::ShownPopups();
  // Every track is recorded, the refused and dismissed ones too, in call order.
  ASSERT_EQ(4u, shown.size());
  EXPECT_EQ(dlg.m_hWnd, shown[0].owner);
  EXPECT_EQ(300, shown[0].at.x);
  EXPECT_EQ(ID_MAXIMIZE, shown[0].menu.default_id);
  EXPECT_TRUE(shown[0].menu.items[0].is_default);
  EXPECT_EQ("Exit and Log Off", shown[0].menu.items[3].text);
  EXPECT_FALSE(shown[0].menu.items[3].enabled);
  EXPECT_EQ(ID_HIDE, shown[0].picked);
  EXPECT_TRUE(shown[1].pick_refused);
  EXPECT_TRUE(shown[2].pick_refused);
  EXPECT_FALSE(shown[3].pick_refused);
  // A dismissal picks 0 and is not counted as a refusal.
  EXPECT_EQ(0u, shown[3].picked);

  // With TPM_RETURNCMD the pick is the result and nothing is posted.
  kt::ui::QueuePopupPick(ID_MAXIMIZE);
  EXPECT_EQ(static_cast<BOOL>(ID_MAXIMIZE), popup->TrackPopupMenu(TPM_RETURNCMD | TPM_NONOTIFY, 0, 0, &dlg));
  ui().RunUntilIdle();
  // The count is still 1, only the earlier ID_HIDE.
  EXPECT_EQ(1u, dlg.m_commands.size());
  // With no owner window the call fails.
  EXPECT_FALSE(::TrackPopupMenu(*popup, 0, 0, 0, 0, nullptr, nullptr));
}

TEST_F(MenuTest, AcceleratorsActWhicheverControlHasTheFocusAndEscIsNoLongerCancel) {
  CMainDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_MAIN));
  // The focus goes to the button so the keys are not sent to the dialog itself.
  dlg.ShowWindow(SW_SHOW);
  ::SetFocus(::GetDlgItem(dlg, 1011));
  ASSERT_TRUE(ui().PressKey('D', {VK_CONTROL}));
  ASSERT_TRUE(ui().PressKey('D'));                          // without Ctrl: no accelerator
  ASSERT_TRUE(ui().PressKey('D', {VK_CONTROL, VK_SHIFT}));  // modifiers must match exactly
  ASSERT_TRUE(ui().PressKey(VK_DELETE));
  ASSERT_TRUE(ui().PressKey(VK_ESCAPE));
  // Only Ctrl+D, Delete and Escape were translated, in press order; no IDCANCEL shows that Escape
  // never reached OnCancel.
  EXPECT_EQ((std::vector<UINT>{ID_ACC_DIAL, ID_ACC_REMOVE, ID_ACC_CANCEL}), dlg.m_commands);

  HACCEL copy = nullptr;
  ACCEL one{FVIRTKEY | FCONTROL, 'S', 32801};
  copy = CreateAcceleratorTable(&one, 1);
  ASSERT_NE(nullptr, copy);
  EXPECT_TRUE(DestroyAcceleratorTable(copy));
  // A Ctrl-less WM_KEYDOWN for 'S', sent to a table already destroyed.
  MSG msg{dlg, WM_KEYDOWN, 'S', 0, 0, {0, 0}};
  EXPECT_EQ(0, TranslateAccelerator(dlg, copy, &msg));  // a destroyed table translates nothing
}

TEST_F(MenuTest, TheSystemMenusCloseArrivesAsASystemCommand) {
  CMainDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_MAIN));
  CMenu* sys = dlg.GetSystemMenu(FALSE);
  ASSERT_NE(nullptr, sys);
  // The default system menu already holds SC_CLOSE.
  EXPECT_NE(static_cast<UINT>(-1), sys->GetMenuState(SC_CLOSE, MF_BYCOMMAND));
  // The client's About entry appended to the system menu.
  ASSERT_TRUE(sys->AppendMenu(MF_STRING, 0x0010, "About..."));
  EXPECT_TRUE(kt::ui::PickSystemMenuItem(dlg, SC_CLOSE));
  EXPECT_TRUE(kt::ui::PickSystemMenuItem(dlg, 0x0010));
  // No item has this ID, so the pick is refused and nothing is queued.
  EXPECT_FALSE(kt::ui::PickSystemMenuItem(dlg, 0x0020));
  ui().RunUntilIdle();
  // Both picks arrive as system commands, in order, and the refused one is absent.
  EXPECT_EQ((std::vector<UINT>{SC_CLOSE, 0x0010}), dlg.m_syscommands);
  EXPECT_TRUE(::IsWindow(dlg));  // the handler kept the window
  // GetSystemMenu(FALSE) keeps returning the altered menu, the one holding the appended entry, not
  // a fresh copy.
  EXPECT_EQ(dlg.GetSystemMenu(FALSE)->m_hMenu, sys->m_hMenu);
}

}  // namespace
