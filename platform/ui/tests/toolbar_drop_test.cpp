// The toolbar control, a superclass of a control, a text dropped onto a
// window, and the colour dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "com/object.h"
#include "ui_test_root.h"
#include "win32/commdlg.h"
#include "win32/controls.h"
#include "win32/gdi.h"
#include "win32/images.h"
#include "win32/list_controls.h"
#include "win32/ole_drop.h"
#include "win32/toolbar.h"

namespace {

// A parent that notes the commands and toolbar notifications it gets.
std::vector<std::string> g_log;

// Logs WM_COMMAND ids and TBN_DROPDOWN item commands into g_log; every WM_NOTIFY is read as
// NMTOOLBARA, checking hdr.code before iItem.
LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_COMMAND) g_log.push_back("command " + std::to_string(LOWORD(wparam)));
  if (msg == WM_NOTIFY) {
    const auto* nm = reinterpret_cast<const NMTOOLBARA*>(lparam);
    if (nm->hdr.code == TBN_DROPDOWN) g_log.push_back("dropdown " + std::to_string(nm->iItem));
  }
  return DefWindowProcA(hwnd, msg, wparam, lparam);
}

class ToolbarDropTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // g_log is shared by all tests; clearing it keeps each test's expected log to its own clicks.
    g_log.clear();
    WNDCLASSA wc{};
    wc.lpfnWndProc = ParentProc;
    wc.lpszClassName = "KtToolbarParent";
    RegisterClassA(&wc);
    parent_ = CreateWindowExA(0, "KtToolbarParent", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 100,
                              nullptr, nullptr, nullptr, nullptr);
    // The toolbar is a child of parent_, so its commands and notifications reach ParentProc.
    toolbar_ = CreateWindowExA(0, TOOLBARCLASSNAMEA, "", WS_CHILD | WS_VISIBLE, 0, 0, 400, 22, parent_,
                               nullptr, nullptr, nullptr);
  }
  // Clicks by sending only WM_LBUTTONUP at the centre of the button's rectangle; TB_GETITEMRECT
  // must succeed, so an index past the last button fails the test.
  void ClickAt(int index) {
    RECT r{};
    ASSERT_TRUE(
        SendMessageA(toolbar_, TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r)));
    SendMessageA(toolbar_, WM_LBUTTONUP, 0, MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
  }
  HWND parent_ = nullptr;
  HWND toolbar_ = nullptr;
};

TEST_F(ToolbarDropTest, ButtonsSitInARowAndTellTheirParentWhenClicked) {
  // The first string added gets index 0, which the third button below takes as its text.
  EXPECT_EQ(0, SendMessageA(toolbar_, TB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Go")));
  // Fields: image, command, state, style, padding, data, string index (-1 for none); the
  // separator's image field, 8, is the width it gets.
  TBBUTTON buttons[] = {
      {0, 10, TBSTATE_ENABLED, BTNS_WHOLEDROPDOWN, {}, 0, -1},
      {8, 0, 0, BTNS_SEP, {}, 0, -1},
      {1, 11, TBSTATE_ENABLED, BTNS_AUTOSIZE | BTNS_SHOWTEXT, {}, 0, 0},
      {2, 12, TBSTATE_ENABLED, BTNS_CHECK, {}, 0, -1},
      {3, 13, 0, BTNS_BUTTON, {}, 0, -1},
  };
  ASSERT_TRUE(SendMessageA(toolbar_, TB_ADDBUTTONS, 5, reinterpret_cast<LPARAM>(buttons)));
  EXPECT_EQ(5, SendMessageA(toolbar_, TB_BUTTONCOUNT, 0, 0));
  // Index 3 because the separator counts as a button.
  EXPECT_EQ(3, SendMessageA(toolbar_, TB_COMMANDTOINDEX, 12, 0));
  // Widths: the button size, a separator's own, a text button's text.
  const LONG widths[] = {23, 8, 20 + 6 * 2 + 8, 23, 23};
  // Each rectangle must start where the previous one ended, so the buttons form one row with no
  // gaps.
  LONG left = 0;
  for (int i = 0; i < 5; ++i) {
    RECT r{};
    SendMessageA(toolbar_, TB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(left, r.left) << i;
    EXPECT_EQ(widths[i], r.right - r.left) << i;
    left = r.right;
  }
  // Only TBIF_SIZE is set, so only cx, 200, is applied.
  TBBUTTONINFOA wider{sizeof(TBBUTTONINFOA), TBIF_SIZE, 0, 0, 0, 0, 200, 0, nullptr, 0};
  // TB_SETBUTTONINFO takes a command id, not an index; command 11 is the button at index 2.
  ASSERT_TRUE(SendMessageA(toolbar_, TB_SETBUTTONINFO, 11, reinterpret_cast<LPARAM>(&wider)));
  RECT r{};
  SendMessageA(toolbar_, TB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(200, r.right - r.left);

  ClickAt(0);  // a drop-down button tells its parent with TBN_DROPDOWN
  ClickAt(2);
  ClickAt(3);  // a check button toggles before its command
  // The checked state is looked up by command id 12.
  EXPECT_EQ(TRUE, SendMessageA(toolbar_, TB_ISBUTTONCHECKED, 12, 0));
  ClickAt(4);  // disabled: nothing
  ClickAt(1);  // a separator: nothing
  // Only three entries: the drop-down gives a notification instead of a command, and the disabled
  // button and the separator give nothing.
  EXPECT_EQ((std::vector<std::string>{"dropdown 10", "command 11", "command 12"}), g_log);
  // Deleted by index 0, the button with command 10, after which that command maps to no index.
  ASSERT_TRUE(SendMessageA(toolbar_, TB_DELETEBUTTON, 0, 0));
  EXPECT_EQ(-1, SendMessageA(toolbar_, TB_COMMANDTOINDEX, 10, 0));
}

// A paint shows each button: the picture of its image from the module's
// bitmap (its light grey see-through), its text beside it, an arrow on a
// drop-down button, a checked button sunk; a button without an image or
// text draws no picture.
TEST_F(ToolbarDropTest, APaintDrawsEachButtonsPictureTextAndState) {
  // Two 16 x 15 images: red with a grey corner, and blue.
  const auto module = reinterpret_cast<HINSTANCE>(&g_log);
  // One 32 x 15 bitmap stored row by row: the left 16 columns of each row are set red and the
  // right 16 stay blue, so it splits into two 16 x 15 images.
  std::vector<COLORREF> pixels(32 * 15, RGB(0, 0, 255));
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 16; ++x) pixels[static_cast<std::size_t>(y * 32 + x)] = RGB(255, 0, 0);
  // The top-left pixel of image 0 is light grey, the colour taken as see-through; image 1 has no
  // grey pixel.
  pixels[0] = RGB(192, 192, 192);
  ASSERT_TRUE(kt::ui::RegisterBitmapResource(module, 77, 32, 15, pixels));
  TBADDBITMAP bitmap{module, 77};
  // Two images from bitmap 77 of the module; the index of the first, 0, is returned.
  EXPECT_EQ(0, SendMessageA(toolbar_, TB_ADDBITMAP, 2, reinterpret_cast<LPARAM>(&bitmap)));
  EXPECT_EQ(0, SendMessageA(toolbar_, TB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Go")));
  EXPECT_EQ(1, SendMessageA(toolbar_, TB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Dial")));
  // Go has image 0, text 0 and an arrow; Dial has no image and text 1; the third is a checked
  // button with image 1 and no text.
  TBBUTTON buttons[] = {
      {0, 10, TBSTATE_ENABLED, BTNS_AUTOSIZE | BTNS_SHOWTEXT | BTNS_WHOLEDROPDOWN, {}, 0, 0},
      {I_IMAGENONE, 11, TBSTATE_ENABLED, BTNS_AUTOSIZE | BTNS_SHOWTEXT, {}, 0, 1},
      {1, 12, TBSTATE_ENABLED | TBSTATE_CHECKED, BTNS_CHECK, {}, 0, -1},
  };
  ASSERT_TRUE(SendMessageA(toolbar_, TB_ADDBUTTONS, 3, reinterpret_cast<LPARAM>(buttons)));
  // Clearing first means ops holds only what this UpdateWindow paints.
  kt::ui::ClearDrawnOps(toolbar_);
  UpdateWindow(toolbar_);
  const std::vector<kt::ui::DrawOp> ops = kt::ui::DrawnOps(toolbar_);
  RECT go{}, dial{}, check{};
  SendMessageA(toolbar_, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&go));
  SendMessageA(toolbar_, TB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&dial));
  SendMessageA(toolbar_, TB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&check));
  // True when inner lies wholly inside outer, shared edges included.
  const auto within = [](const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
           inner.bottom <= outer.bottom;
  };
  std::vector<int> images_in_go, images_in_check;
  bool dial_picture = false;
  for (const kt::ui::DrawOp& op : ops) {
    // Only image ops are checked here; text and fill ops are looked for further down.
    if (op.kind != "image") continue;
    if (within(op.rect, go)) images_in_go.push_back(op.image);
    if (within(op.rect, check)) images_in_check.push_back(op.image);
    if (within(op.rect, dial)) dial_picture = true;
    COLORREF c = 0;
    bool clear = false;
    // Pixel (1,1) is away from the grey corner, so it shows the image's own colour: red for 0,
    // blue for 1.
    ASSERT_TRUE(kt::ui::GetImageListPixel(static_cast<HIMAGELIST>(const_cast<void*>(op.source)), op.image, 1,
                                          1, &c, &clear));
    EXPECT_EQ(op.image == 0 ? RGB(255, 0, 0) : RGB(0, 0, 255), c);
    // Pixel (0,0) is see-through only in image 0, where it was set light grey.
    ASSERT_TRUE(kt::ui::GetImageListPixel(static_cast<HIMAGELIST>(const_cast<void*>(op.source)), op.image, 0,
                                          0, &c, &clear));
    EXPECT_EQ(op.image == 0, clear) << "only the light grey is see-through";
  }
  EXPECT_EQ(std::vector<int>{0}, images_in_go);
  EXPECT_EQ(std::vector<int>{1}, images_in_check);
  // I_IMAGENONE: the Dial button draws its text but no picture.
  EXPECT_FALSE(dial_picture);
  const auto text_in = [&](const std::string& text, const RECT& button) {
    return std::any_of(ops.begin(), ops.end(), [&](const kt::ui::DrawOp& op) {
      return op.kind == "text" && op.text == text && within(op.rect, button);
    });
  };
  EXPECT_TRUE(text_in("Go", go));
  EXPECT_TRUE(text_in("Dial", dial));
  // The checked button's edge: shadow along its top.
  EXPECT_TRUE(std::any_of(ops.begin(), ops.end(), [&](const kt::ui::DrawOp& op) {
    return op.kind == "fill" && op.color == GetSysColor(COLOR_BTNSHADOW) && op.rect.top == check.top &&
           op.rect.left == check.left && op.rect.right == check.right;
  }));
  // The drop-down arrow sits in the Go button's right end, past its text.
  EXPECT_TRUE(std::any_of(ops.begin(), ops.end(), [&](const kt::ui::DrawOp& op) {
    // Arrow drawn in the button-text colour within the last 9 pixels of the Go button.
    return op.kind == "fill" && op.color == GetSysColor(COLOR_BTNTEXT) && op.rect.left >= go.right - 9 &&
           op.rect.right <= go.right;
  }));
}

// The procedure of a superclass of the combo box: the combo box's own.
WNDPROC g_combo_proc = nullptr;
// Forwards every message to the combo box's procedure in g_combo_proc, which must be set before a
// window of the superclass is created.
LRESULT CALLBACK SuperComboProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  return CallWindowProcA(g_combo_proc, hwnd, msg, wparam, lparam);
}

// A window of a superclass of a built-in control is that control underneath
// (what a display shows it as); other windows are of their own class.
TEST_F(ToolbarDropTest, ASuperclassWindowIsItsBuiltInClassUnderneath) {
  WNDCLASSA wc{};
  // Copying the built-in class's info keeps its other fields, so only the procedure and name
  // change.
  ASSERT_TRUE(GetClassInfoA(nullptr, "ComboBox", &wc));
  g_combo_proc = wc.lpfnWndProc;
  wc.lpfnWndProc = SuperComboProc;
  wc.lpszClassName = "KtSuperCombo";
  ASSERT_TRUE(RegisterClassA(&wc));
  HWND combo = CreateWindowExA(0, "KtSuperCombo", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, 0, 30, 100, 100,
                               parent_, nullptr, nullptr, nullptr);
  ASSERT_TRUE(combo);
  struct Case {
    HWND window;
    const char* own;
    const char* real;
  };
  // The superclass reports ComboBox as its real class; the toolbar and the parent have no other
  // class beneath, so both names match.
  for (const Case& c :
       {Case{combo, "KtSuperCombo", "ComboBox"}, Case{toolbar_, TOOLBARCLASSNAMEA, TOOLBARCLASSNAMEA},
        Case{parent_, "KtToolbarParent", "KtToolbarParent"}}) {
    char name[64] = {};
    // The return value is the length copied, without the terminator.
    EXPECT_EQ(std::string(c.real).size(), RealGetWindowClassA(c.window, name, sizeof name));
    EXPECT_EQ(std::string(c.real), name);
    kt::ui::WindowSnapshot snap;
    ASSERT_TRUE(kt::ui::GetWindowSnapshot(c.window, &snap));
    EXPECT_EQ(c.own, snap.class_name);
    EXPECT_EQ(c.real, snap.real_class_name);
  }
  // A short buffer takes what fits.
  char cut[5] = {};
  // A 5-byte buffer takes 4 characters and the terminator.
  EXPECT_EQ(4u, RealGetWindowClassA(combo, cut, sizeof cut));
  EXPECT_EQ(std::string("Comb"), cut);
}

// A drop target that keeps the text dropped on it.
class TextTarget : public kt::com::ComObject<IDropTarget> {
 public:
  // Accepts any drag as a copy.
  HRESULT DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override {
    *effect = DROPEFFECT_COPY;
    return S_OK;
  }
  HRESULT DragOver(DWORD, POINTL, DWORD* effect) override {
    *effect = DROPEFFECT_COPY;
    return S_OK;
  }
  HRESULT DragLeave() override { return S_OK; }
  HRESULT Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
    // Asks for plain text in global memory.
    FORMATETC format{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    // Without text the drop fails with E_FAIL and dropped keeps its old value.
    if (FAILED(data->GetData(&format, &medium))) return E_FAIL;
    // The text is copied into dropped while the memory is locked, before unlocking and releasing
    // the medium.
    dropped = static_cast<const char*>(GlobalLock(medium.hGlobal));
    GlobalUnlock(medium.hGlobal);
    ReleaseStgMedium(&medium);
    *effect = DROPEFFECT_COPY;
    return S_OK;
  }
  std::string dropped;
};

TEST_F(ToolbarDropTest, TextDropsOnTheWindowsRegisteredTarget) {
  // No target is registered yet, so the drop is refused.
  EXPECT_EQ(DRAGDROP_E_NOTREGISTERED, kt::ui::DropText(parent_, "555-123-4567"));
  ComPtr<TextTarget> target = kt::com::Make<TextTarget>();
  ASSERT_EQ(S_OK, RegisterDragDrop(parent_, target.Get()));
  // A second registration on the same window fails until the first is revoked.
  EXPECT_EQ(DRAGDROP_E_ALREADYREGISTERED, RegisterDragDrop(parent_, target.Get()));
  DWORD effect = DROPEFFECT_NONE;
  // The effect reported is the one the target set in Drop.
  EXPECT_EQ(S_OK, kt::ui::DropText(parent_, "555-123-4567", &effect));
  EXPECT_EQ("555-123-4567", target->dropped);
  EXPECT_EQ(DROPEFFECT_COPY, effect);
  EXPECT_EQ(S_OK, RevokeDragDrop(parent_));
  // After revoking, a second revoke finds nothing.
  EXPECT_EQ(DRAGDROP_E_NOTREGISTERED, RevokeDragDrop(parent_));
}

TEST_F(ToolbarDropTest, TheColourDialogTakesItsFieldsOnOkOnly) {
  CHOOSECOLORA choose{};
  choose.lStructSize = sizeof choose;
  choose.hwndOwner = parent_;
  choose.rgbResult = RGB(1, 2, 3);
  choose.Flags = CC_RGBINIT;
  ui().script().OnModal("Color", [](HWND dialog) {
    // CC_RGBINIT makes the fields start from rgbResult, so green shows 2.
    EXPECT_EQ(2u, GetDlgItemInt(dialog, COLOR_GREEN_FIELD, nullptr, FALSE));
    SetDlgItemInt(dialog, COLOR_RED_FIELD, 300, FALSE);  // not a colour: the dialog stays
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  });
  ui().script().OnModal("Color", [](HWND dialog) {
    SetDlgItemInt(dialog, COLOR_RED_FIELD, 255, FALSE);
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  });
  ASSERT_TRUE(ChooseColorA(&choose));
  // Red comes from the field; green and blue stay as they started.
  EXPECT_EQ(RGB(255, 2, 3), choose.rgbResult);
  ui().script().OnModal("Color", [](HWND dialog) { PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0); });
  // Cancel returns FALSE and leaves rgbResult untouched.
  EXPECT_FALSE(ChooseColorA(&choose));
  EXPECT_EQ(RGB(255, 2, 3), choose.rgbResult);
}

}  // namespace
