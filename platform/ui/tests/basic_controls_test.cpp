// Edits, buttons and statics through their class-library classes, driven the
// way the log-in, preferences and set-up dialogs use them.
#include <cstring>
#include <string>
#include <vector>

#include "afx/gdi_object.h"
#include "controls_dialog.h"
#include "win32/gdi.h"

namespace ctltest {
namespace {

using Log = std::vector<std::string>;

// Every test works on the fixture's dlg_ dialog and reads its notifications through TakeLog.
class BasicControlsTest : public ControlsTest {};

TEST_F(BasicControlsTest, AnEditsSelectionModifyFlagAndReadOnlyStyle) {
  CEdit& edit = dlg_.m_edit;
  edit.SetWindowText("moderator");
  EXPECT_FALSE(edit.GetModify()) << "text set by the program is not a change by the user";
  // Each entry pairs a control id with a notification code; SetWindowText sends the pair without
  // setting the modify flag.
  EXPECT_EQ((Log{"1001:1024", "1001:768"}), dlg_.TakeLog()) << "EN_UPDATE then EN_CHANGE";
  edit.SetSel(0, -1);
  int start = -1;
  int end = -1;
  edit.GetSel(start, end);
  EXPECT_EQ(0, start);
  // 9 is the length of "moderator"; an end of -1 selects everything.
  EXPECT_EQ(9, end);
  edit.ReplaceSel("chair");
  EXPECT_EQ("chair", edit.GetWindowTextString());
  EXPECT_TRUE(edit.GetModify());
  edit.SetModify(FALSE);
  edit.LimitText(7);
  EXPECT_EQ(7u, edit.GetLimitText());
  // With the limit at 7, only two letters of "person" fit after the five of "chair".
  ASSERT_TRUE(ui().Type(edit, "person"));
  EXPECT_EQ("chairpe", edit.GetWindowTextString());
  EXPECT_TRUE(edit.GetModify());
  edit.SetReadOnly(TRUE);
  ASSERT_TRUE(ui().Type(edit, "\b\b"));
  EXPECT_EQ("chairpe", edit.GetWindowTextString()) << "a read-only box takes no typing";
  edit.SetReadOnly(FALSE);
  ASSERT_TRUE(ui().Type(edit, "\b\b"));
  EXPECT_EQ("chair", edit.GetWindowTextString());
  edit.SetPasswordChar('*');
  EXPECT_EQ('*', edit.GetPasswordChar());
  EXPECT_TRUE(edit.GetStyle() & ES_PASSWORD) << "a mask makes it a password edit";
  EXPECT_EQ("chair", edit.GetWindowTextString()) << "the mask hides nothing from the program";
  edit.SetPasswordChar(0);
  EXPECT_FALSE(edit.GetStyle() & ES_PASSWORD);
  EXPECT_TRUE(::SendMessageA(edit, EM_SCROLLCARET, 0, 0));
}

TEST_F(BasicControlsTest, CaretKeysMoveAndExtendTheSelectionAndDeleteRemovesIt) {
  struct Case {
    int id;
    const char* text;
    int sel_from, sel_to;  // EM_SETSEL: the caret at sel_to
    UINT vk;
    bool shift;
    int start, end;  // EM_GETSEL afterwards
    const char* after;
  };
  const Case cases[] = {
      {IDC_EDIT, "moderator", 3, 3, VK_LEFT, false, 2, 2, "moderator"},
      {IDC_EDIT, "moderator", 0, 0, VK_LEFT, false, 0, 0, "moderator"},
      {IDC_EDIT, "moderator", 9, 9, VK_RIGHT, false, 9, 9, "moderator"},
      {IDC_EDIT, "moderator", 2, 5, VK_RIGHT, false, 6, 6, "moderator"},
      {IDC_EDIT, "moderator", 4, 4, VK_HOME, false, 0, 0, "moderator"},
      {IDC_EDIT, "moderator", 4, 4, VK_END, false, 9, 9, "moderator"},
      {IDC_EDIT, "moderator", 4, 4, VK_LEFT, true, 3, 4, "moderator"},
      {IDC_EDIT, "moderator", 4, 4, VK_END, true, 4, 9, "moderator"},
      {IDC_EDIT, "moderator", 6, 2, VK_LEFT, true, 1, 6, "moderator"},
      {IDC_EDIT, "moderator", 6, 2, VK_RIGHT, true, 3, 6, "moderator"},
      {IDC_EDIT, "moderator", 2, 6, VK_HOME, true, 0, 2, "moderator"},
      {IDC_EDIT, "moderator", 3, 3, VK_DELETE, false, 3, 3, "modrator"},
      {IDC_EDIT, "moderator", 9, 9, VK_DELETE, false, 9, 9, "moderator"},
      {IDC_EDIT, "moderator", 2, 6, VK_DELETE, false, 2, 2, "motor"},
      {IDC_MULTI, "one\r\ntwo", 5, 5, VK_LEFT, false, 3, 3, "one\r\ntwo"},
      {IDC_MULTI, "one\r\ntwo", 3, 3, VK_RIGHT, false, 5, 5, "one\r\ntwo"},
      {IDC_MULTI, "one\r\ntwo", 7, 7, VK_HOME, false, 5, 5, "one\r\ntwo"},
      {IDC_MULTI, "one\r\ntwo", 1, 1, VK_END, false, 3, 3, "one\r\ntwo"},
      {IDC_MULTI, "one\r\ntwo", 3, 3, VK_DELETE, false, 3, 3, "onetwo"},
  };
  // The caret is at sel_to, so {6,2,VK_LEFT,shift} keeps 6 as the anchor and moves the caret to 1,
  // giving 1-6. Without Shift a selection collapses at the moved caret: 2-5 with Right gives 6. In
  // "one\r\ntwo", offset 5 starts "two", so Left from 5 lands on 3, skipping the line break as one
  // unit, and Delete at 3 removes both characters.
  for (const Case& c : cases) {
    HWND edit = ::GetDlgItem(dlg_, c.id);
    ::SetWindowTextA(edit, c.text);
    ::SetFocus(edit);
    ::SendMessageA(edit, EM_SETSEL, static_cast<WPARAM>(c.sel_from), c.sel_to);
    ASSERT_TRUE(c.shift ? ui().PressKey(c.vk, {VK_SHIFT}) : ui().PressKey(c.vk));
    DWORD start = 0;
    DWORD end = 0;
    ::SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const std::string where = std::string(c.text) + " " + std::to_string(c.sel_from) + "-" +
                              std::to_string(c.sel_to) + " key " + std::to_string(c.vk);
    EXPECT_EQ(c.start, static_cast<int>(start)) << where;
    EXPECT_EQ(c.end, static_cast<int>(end)) << where;
    EXPECT_EQ(c.after, ui().Text(edit)) << where;
  }
  // The log is emptied before the key presses, so the final check sees only what the keys caused.
  dlg_.TakeLog();
  ::SetWindowTextA(dlg_.m_edit, "chair");
  ::SendMessageA(dlg_.m_edit, EM_SETSEL, 0, 0);
  dlg_.m_edit.SetReadOnly(TRUE);
  ::SetFocus(dlg_.m_edit);
  dlg_.TakeLog();
  ASSERT_TRUE(ui().PressKey(VK_DELETE));
  EXPECT_EQ("chair", dlg_.m_edit.GetWindowTextString()) << "a read-only box keeps its text";
  ASSERT_TRUE(ui().PressKey(VK_END, {VK_SHIFT}));
  int start = -1;
  int end = -1;
  dlg_.m_edit.GetSel(start, end);
  EXPECT_EQ(0, start) << "a read-only box still selects";
  EXPECT_EQ(5, end);
  EXPECT_EQ(Log{}, dlg_.TakeLog()) << "moving the caret changes nothing";
}

// Ctrl with an arrow moves by word, to a word's start; with Shift it extends
// the selection from its anchor, the caret at the end it moves.
TEST_F(BasicControlsTest, CtrlArrowsMoveAndExtendByWord) {
  struct Case {
    int id;
    const char* text;
    int sel_from, sel_to;  // EM_SETSEL: the caret at sel_to
    UINT vk;
    bool shift;
    int start, end, caret;  // EM_GETSEL and the caret afterwards
  };
  // The words start at 0, 5, 9 and 19 and the text ends at 22. Ctrl+Right from 6 goes to 9, and
  // Ctrl+Left from 9 goes back to 5.
  constexpr const char* kLine = "call the moderator now";
  const Case cases[] = {
      {IDC_EDIT, kLine, 0, 0, VK_RIGHT, false, 5, 5, 5},
      {IDC_EDIT, kLine, 6, 6, VK_RIGHT, false, 9, 9, 9},
      {IDC_EDIT, kLine, 19, 19, VK_RIGHT, false, 22, 22, 22},
      {IDC_EDIT, kLine, 22, 22, VK_RIGHT, false, 22, 22, 22},
      {IDC_EDIT, kLine, 12, 12, VK_LEFT, false, 9, 9, 9},
      {IDC_EDIT, kLine, 9, 9, VK_LEFT, false, 5, 5, 5},
      {IDC_EDIT, kLine, 4, 4, VK_LEFT, false, 0, 0, 0},
      {IDC_EDIT, kLine, 0, 0, VK_LEFT, false, 0, 0, 0},
      {IDC_EDIT, kLine, 2, 6, VK_RIGHT, false, 9, 9, 9},
      {IDC_EDIT, kLine, 5, 5, VK_RIGHT, true, 5, 9, 9},
      {IDC_EDIT, kLine, 12, 12, VK_LEFT, true, 9, 12, 9},
      {IDC_EDIT, kLine, 18, 9, VK_LEFT, true, 5, 18, 5},
      {IDC_EDIT, kLine, 5, 12, VK_LEFT, true, 5, 9, 9},
      {IDC_MULTI, "one\r\ntwo", 0, 0, VK_RIGHT, false, 3, 3, 3},
      {IDC_MULTI, "one\r\ntwo", 3, 3, VK_RIGHT, false, 5, 5, 5},
      {IDC_MULTI, "one\r\ntwo", 5, 5, VK_LEFT, false, 3, 3, 3},
      {IDC_MULTI, "one\r\ntwo", 3, 3, VK_LEFT, false, 0, 0, 0},
      {IDC_MULTI, "one  \r\ntwo", 0, 0, VK_RIGHT, true, 0, 5, 5},
      {IDC_MULTI, "one  \r\n  two", 7, 7, VK_RIGHT, false, 9, 9, 9},
      {IDC_EDIT, "", 0, 0, VK_RIGHT, false, 0, 0, 0},
      {IDC_EDIT, "  \t ", 1, 1, VK_RIGHT, false, 4, 4, 4},
      {IDC_EDIT, "  \t ", 3, 3, VK_LEFT, false, 0, 0, 0},
  };
  // In the multi-line cases a line end is a stop of its own: Ctrl+Right from 0 stops at 3 before
  // "\r\n", and from 7 in "one  \r\n  two" it skips the leading spaces to 9. Text of spaces and
  // tabs only has no word, so the caret goes to an end.
  for (const Case& c : cases) {
    HWND edit = ::GetDlgItem(dlg_, c.id);
    ::SetWindowTextA(edit, c.text);
    ::SetFocus(edit);
    ::SendMessageA(edit, EM_SETSEL, static_cast<WPARAM>(c.sel_from), c.sel_to);
    ASSERT_TRUE(c.shift ? ui().PressKey(c.vk, {VK_SHIFT, VK_CONTROL}) : ui().PressKey(c.vk, {VK_CONTROL}));
    DWORD start = 0;
    DWORD end = 0;
    ::SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const std::string where = std::string(c.text) + " " + std::to_string(c.sel_from) + "-" +
                              std::to_string(c.sel_to) + " key " + std::to_string(c.vk);
    EXPECT_EQ(c.start, static_cast<int>(start)) << where;
    EXPECT_EQ(c.end, static_cast<int>(end)) << where;
    EXPECT_EQ(c.caret, static_cast<int>(kt::ui::EditCaret(edit))) << where;
  }
  // For a window that is not an edit, EditCaret reports 0.
  EXPECT_EQ(0u, kt::ui::EditCaret(::GetDlgItem(dlg_, IDOK))) << "no edit, no caret";

  // A masked text has no words to show: the caret would give away where its
  // spaces are, so Ctrl with an arrow goes to its ends.
  HWND password = ::GetDlgItem(dlg_, IDC_EDIT);
  ::SendMessageA(password, EM_SETPASSWORDCHAR, '*', 0);
  ::SetWindowTextA(password, kLine);
  ::SetFocus(password);
  // Places a collapsed selection at `at`, presses the key, and returns the selection and caret as
  // "start-end caret N".
  const auto press = [&](int at, UINT vk, std::initializer_list<UINT> held) {
    ::SendMessageA(password, EM_SETSEL, static_cast<WPARAM>(at), at);
    EXPECT_TRUE(ui().PressKey(vk, held));
    DWORD start = 0;
    DWORD end = 0;
    ::SendMessageA(password, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return std::to_string(start) + "-" + std::to_string(end) + " caret " +
           std::to_string(kt::ui::EditCaret(password));
  };
  EXPECT_EQ("22-22 caret 22", press(6, VK_RIGHT, {VK_CONTROL}));
  EXPECT_EQ("0-0 caret 0", press(12, VK_LEFT, {VK_CONTROL}));
  // With Shift, 12 stays the anchor and the caret runs to the start, giving 0-12.
  EXPECT_EQ("0-12 caret 0", press(12, VK_LEFT, {VK_SHIFT, VK_CONTROL}));
  ::SendMessageA(password, EM_SETPASSWORDCHAR, 0, 0);
}

TEST_F(BasicControlsTest, GetLineCopiesAtMostTheBufferWithoutATerminator) {
  CEdit multi;
  ASSERT_TRUE(multi.SubclassDlgItem(IDC_MULTI, &dlg_));
  multi.SetWindowText("first line\r\nsecond\r\n");
  // The trailing "\r\n" starts an empty third line.
  EXPECT_EQ(3, multi.GetLineCount());
  char buffer[16];
  // The '#' fill shows that GetLine writes no terminator after the 10 copied characters.
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(10, multi.GetLine(0, buffer, sizeof buffer));
  EXPECT_EQ("first line######", std::string(buffer, sizeof buffer));
  EXPECT_EQ(4, multi.GetLine(0, buffer, 4)) << "cut to the buffer";
  EXPECT_EQ(6, multi.GetLine(1, buffer, sizeof buffer));
  EXPECT_EQ("second", std::string(buffer, 6));
  EXPECT_EQ(0, multi.GetLine(2, buffer, sizeof buffer));
  EXPECT_EQ(0, multi.GetLine(7, buffer, sizeof buffer));
  // A one-byte buffer cannot hold the size word that EM_GETLINE reads first from the buffer, so
  // nothing is copied.
  EXPECT_EQ(0, multi.GetLine(0, buffer, 1)) << "too small to say its own size";
  multi.UnsubclassWindow();
}

TEST_F(BasicControlsTest, CheckBoxesAndAutoRadiosTickAsClickedAndReportClicks) {
  CButton& check = dlg_.m_check;
  EXPECT_EQ(BST_UNCHECKED, check.GetCheck());
  ASSERT_TRUE(ui().Click(check));
  EXPECT_EQ(BST_CHECKED, check.GetCheck());
  ASSERT_TRUE(ui().Click(check));
  EXPECT_EQ(BST_UNCHECKED, check.GetCheck());
  check.SetCheck(BST_CHECKED);
  EXPECT_EQ(BST_CHECKED, ui().Checked(dlg_, IDC_CHECK));
  // The edit's entry comes first, then one entry for each of the two clicks on the check box;
  // SetCheck adds none.
  EXPECT_EQ((Log{"1001:512", "1003:0", "1003:0"}), dlg_.TakeLog()) << "SetCheck sends no BN_CLICKED";

  // The radios of one group exclude each other; another group is left alone.
  ASSERT_TRUE(ui().Click(dlg_, IDC_OTHER));
  ASSERT_TRUE(ui().Click(dlg_, IDC_RADIO1));
  EXPECT_EQ(BST_CHECKED, ui().Checked(dlg_, IDC_RADIO1));
  ASSERT_TRUE(ui().Click(dlg_, IDC_RADIO2));
  EXPECT_EQ(BST_UNCHECKED, ui().Checked(dlg_, IDC_RADIO1));
  EXPECT_EQ(BST_CHECKED, ui().Checked(dlg_, IDC_RADIO2));
  EXPECT_EQ(BST_CHECKED, ui().Checked(dlg_, IDC_OTHER));

  // The caption changes; a disabled button takes no click.
  CButton button;
  ASSERT_TRUE(button.SubclassDlgItem(IDC_PUSH, &dlg_));
  CButton* push = &button;
  push->SetWindowText("Log Out");
  EXPECT_EQ("Log Out", ui().Text(dlg_, IDC_PUSH));
  // The push button is owner-drawn, which the DrawItem test relies on.
  EXPECT_EQ(static_cast<UINT>(BS_OWNERDRAW), push->GetButtonStyle());
  dlg_.TakeLog();
  push->EnableWindow(FALSE);
  EXPECT_FALSE(ui().Click(dlg_, IDC_PUSH));
  ::SendMessageA(*push, BM_CLICK, 0, 0);
  EXPECT_TRUE(dlg_.TakeLog().empty());
  push->EnableWindow(TRUE);
  ::SendMessageA(*push, BM_CLICK, 0, 0);
  // Once the button is enabled again, BM_CLICK produces exactly one notification.
  EXPECT_EQ((Log{"1007:0"}), dlg_.TakeLog());
  button.UnsubclassWindow();
}

TEST_F(BasicControlsTest, AStaticReportsClicksOnlyWithNotifyAndKeepsItsPicture) {
  ASSERT_TRUE(ui().Click(dlg_, IDC_LINK));
  ASSERT_TRUE(ui().Click(dlg_, IDC_LABEL));
  EXPECT_EQ((Log{"1009:0"}), dlg_.TakeLog()) << "STN_CLICKED from the SS_NOTIFY label only";

  HDC memory = ::CreateCompatibleDC(nullptr);
  HBITMAP first = ::CreateCompatibleBitmap(memory, 4, 4);
  HBITMAP second = ::CreateCompatibleBitmap(memory, 8, 8);
  ASSERT_NE(nullptr, first);
  ASSERT_NE(nullptr, second);
  CStatic& picture = dlg_.m_link;
  EXPECT_EQ(nullptr, picture.SetBitmap(first));
  // SetBitmap returns the bitmap it replaces, null on the first call; the test deletes both
  // bitmaps itself.
  EXPECT_EQ(first, picture.SetBitmap(second)) << "the old picture goes back to its owner";
  EXPECT_EQ(second, picture.GetBitmap());
  EXPECT_EQ(nullptr, picture.GetIcon());
  ::DeleteObject(first);
  ::DeleteObject(second);
  ::DeleteDC(memory);
}

// A label that chooses its own colours, as the client's colour label does.
class CColourLabel : public CStatic {
 public:
  CBrush m_brush{RGB(0, 0, 64)};

 protected:
  // Reached through ON_WM_CTLCOLOR_REFLECT, so the static picks its own colours. The returned
  // brush fills the background, and the text is drawn white over it.
  afx_msg HBRUSH CtlColor(CDC* pDC, UINT) {
    pDC->SetTextColor(RGB(255, 255, 255));
    pDC->SetBkMode(TRANSPARENT);
    return m_brush;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CColourLabel, CStatic)
ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

TEST_F(BasicControlsTest, AStaticPaintsInTheColoursItsCtlColorChooses) {
  CColourLabel label;
  ASSERT_TRUE(label.SubclassDlgItem(IDC_LABEL, &dlg_));
  // The ops are cleared first, so only the repaint caused by the text change is counted: a fill in
  // the brush's colour, then the text.
  kt::ui::ClearDrawnOps(label);
  label.SetWindowText("Logged In");
  ui().RunUntilIdle();
  const auto ops = kt::ui::DrawnOps(label);
  ASSERT_EQ(2u, ops.size());
  EXPECT_EQ("fill", ops[0].kind);
  EXPECT_EQ(RGB(0, 0, 64), ops[0].color);
  EXPECT_EQ("text", ops[1].kind);
  EXPECT_EQ("Logged In", ops[1].text);
  EXPECT_EQ(RGB(255, 255, 255), ops[1].color);
  EXPECT_EQ(TRANSPARENT, ops[1].background_mode);

  // A plain label: the window text colour on the dialog's face.
  HWND link = ::GetDlgItem(dlg_, IDC_LINK);
  kt::ui::ClearDrawnOps(link);
  ::SetWindowTextA(link, "Sign up");
  ui().RunUntilIdle();
  const auto plain = kt::ui::DrawnOps(link);
  ASSERT_EQ(2u, plain.size());
  // Without a CtlColor handler, the fill uses COLOR_3DFACE and the text uses COLOR_WINDOWTEXT.
  EXPECT_EQ(::GetSysColor(COLOR_3DFACE), plain[0].color);
  EXPECT_EQ(::GetSysColor(COLOR_WINDOWTEXT), plain[1].color);
  label.UnsubclassWindow();
}

}  // namespace
}  // namespace ctltest

namespace ctltest {
namespace {

// An owner-drawn button records what it is asked to draw.
class CDrawnButton : public CButton {
 public:
  std::vector<UINT> m_states;
  // Checks the header of each draw request and records its itemState in order.
  void DrawItem(LPDRAWITEMSTRUCT item) override {
    EXPECT_EQ(static_cast<UINT>(ODT_BUTTON), item->CtlType);
    EXPECT_EQ(static_cast<UINT>(IDC_PUSH), item->CtlID);
    EXPECT_NE(nullptr, item->hDC);
    m_states.push_back(item->itemState);
  }
};

TEST_F(BasicControlsTest, AnOwnerDrawnButtonDrawsItselfWithItsState) {
  CDrawnButton button;
  ASSERT_TRUE(button.SubclassDlgItem(IDC_PUSH, &dlg_));
  button.Invalidate();
  ui().RunUntilIdle();
  button.SetFocus();
  button.SetState(TRUE);
  ui().RunUntilIdle();
  button.SetState(FALSE);
  button.EnableWindow(FALSE);
  ui().RunUntilIdle();
  // Each RunUntilIdle yields one draw: the first after Invalidate with no state, the second with
  // the button pressed and focused, and the third after SetState(FALSE) and the disable together.
  // Only the disabled bit of the last draw is checked.
  ASSERT_EQ(3u, button.m_states.size());
  EXPECT_EQ(0u, button.m_states[0]);
  EXPECT_EQ(static_cast<UINT>(ODS_SELECTED | ODS_FOCUS), button.m_states[1]);
  EXPECT_EQ(static_cast<UINT>(ODS_DISABLED), button.m_states[2] & ODS_DISABLED);
  button.UnsubclassWindow();
}

}  // namespace
}  // namespace ctltest
