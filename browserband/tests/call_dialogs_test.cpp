// The PIN, call set-up and confirmation dialogs as a person uses them, what
// their OK stores (the PIN only in the protected form), and the skinned
// window: its scale, its shape from the outline resource and the drag.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "CallSetUpDlg.h"
#include "CallSettings.h"
#include "ConfirmCallDlg.h"
#include "PinDlg.h"
#include "SkinnedDialog.h"
#include "band_fixture.h"
#include "win32/controls.h"
#include "win32/dialog.h"
#include "win32/regions.h"

namespace {

using kt::ui::DialogControlStep;

constexpr char kSecurity[] = "Security Settings";
constexpr char kModerator[] = "Moderator Settings";
constexpr char kCallSetUp[] = "Call Set Up";

// A value of QV_PLUGIN_KEY as stored: its type and bytes (type 0: absent).
struct RawValue {
  DWORD type = 0;
  std::string bytes;
};
// Returns type 0 when the key or the value is missing. bytes holds exactly the stored size, so a
// string keeps its terminating zero: "8185551212" reads back as 11 bytes.
RawValue ReadRaw(const char* name) {
  RawValue raw;
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, QV_PLUGIN_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS) return raw;
  char data[1024] = {};
  DWORD size = sizeof data;
  if (RegQueryValueEx(key, name, nullptr, &raw.type, reinterpret_cast<BYTE*>(data), &size) == ERROR_SUCCESS) {
    raw.bytes.assign(data, size);
  } else {
    raw.type = 0;
  }
  RegCloseKey(key);
  return raw;
}

bool Contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

// A step that types `text` character by character into control `id`, as the keyboard would.
std::function<void(HWND)> TypeStep(int id, std::string text) {
  // Clears the edit, then sends one WM_CHAR per character. The edit's length limit applies as it
  // would to real typing. The cast through unsigned char stops bytes above 127 from
  // sign-extending.
  return [id, text = std::move(text)](HWND dialog) {
    HWND edit = GetDlgItem(dialog, id);
    SetWindowTextA(edit, "");
    for (char c : text) SendMessageA(edit, WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(c)), 0);
  };
}

// The window a press at screen point `p` reaches over `dialog`: the first
// visible child under it that does not let clicks through, else the dialog.
HWND PressTarget(HWND dialog, POINT p) {
  // Walks the children in z-order, skipping hidden ones and those not under the point. A child
  // that answers HTTRANSPARENT, as the picture does, lets the press fall through to the dialog.
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    RECT r{};
    GetWindowRect(child, &r);
    if (!IsWindowVisible(child) || p.x < r.left || p.x >= r.right || p.y < r.top || p.y >= r.bottom) continue;
    if (SendMessageA(child, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y)) == HTTRANSPARENT) continue;
    return child;
  }
  return dialog;
}

// A mouse message at screen point `p` to `target`, in its client co-ordinates.
void Mouse(HWND target, UINT msg, POINT p) {
  ScreenToClient(target, &p);
  // Button-up carries no key flags, while down and move carry MK_LBUTTON.
  SendMessageA(target, msg, msg == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(p.x, p.y));
}

// Presses at `from`, moves to `to` and lets go there, as a person drags.
void Drag(HWND dialog, POINT from, POINT to) {
  HWND target = PressTarget(dialog, from);
  Mouse(target, WM_LBUTTONDOWN, from);
  // If the press set capture, the move and release go to the capturing window, as Windows would
  // route them.
  HWND capture = GetCapture() ? GetCapture() : target;
  Mouse(capture, WM_MOUSEMOVE, to);
  Mouse(capture, WM_LBUTTONUP, to);
}

POINT ScreenOf(HWND dialog, POINT client) {
  ClientToScreen(dialog, &client);
  return client;
}

class CallDialogTest : public BandTest {
 protected:
  void SetUp() override {
    BandTest::SetUp();
    // Siting first ensures that Toolbar() exists for every dialog in this fixture.
    Site();
  }
  INT_PTR RunPin() {
    CPinDlg dialog;
    dialog.SetToolbar(&Toolbar());
    return dialog.DoModal(frame_);
  }
  INT_PTR RunSetUp(const char* dial, const char* own) {
    CCallSetUpDlg dialog(dial, own);
    dialog.SetToolbar(&Toolbar());
    return dialog.DoModal(frame_);
  }
  INT_PTR RunConfirm(const char* number) {
    CConfirmCallDlg dialog(number);
    dialog.SetToolbar(&Toolbar());
    return dialog.DoModal(frame_);
  }
  void Pin(UINT step_template, const std::string& pin, const std::string& again) {
    // Queues three steps for the next showing of the template: type the PIN, type it again, then
    // click OK.
    ui_.script().OnModal(step_template, TypeStep(IDC_PIN, pin));
    ui_.script().OnModal(step_template, TypeStep(IDC_PIN_AGAIN, again));
    ui_.script().OnModal(step_template, DialogControlStep("click", IDOK, ""));
  }
};

TEST_F(CallDialogTest, PinChecksKeepTheDialogOpenUntilAValidPinIsRepeated) {
  const struct {
    std::string pin;
    std::string again;
    std::string message;
  } refused[] = {
      {"", "", "Please enter your pin number"},
      {"123", "123", "Your pin number has an incorrect length. \nPlease re-enter your pin number."},
      {"12a4", "12a4", "Your pin contains some invalid digits. \nPlease re-enter your pin number."},
      {"4711", "4712",
       "The re-entered pin number did not match your original entry. \nPlease re-enter your pin number."},
  };
  // All four refusals happen in one dialog session, so RunPin is called only once. The order is
  // empty, too short, a non-digit, and a mismatch.
  for (const auto& r : refused) {
    Pin(IDD_PIN, r.pin, r.again);
    ui_.script().ExpectBox(kSecurity, r.message, IDOK);
    // After each refusal the PIN's whole text is selected and has the focus.
    ui_.script().OnModal(IDD_PIN, [text = r.pin](HWND dialog) {
      HWND edit = GetDlgItem(dialog, IDC_PIN);
      EXPECT_EQ(edit, GetFocus());
      EXPECT_EQ(MAKELRESULT(0, text.size()), SendMessageA(edit, EM_GETSEL, 0, 0)) << text;
    });
  }
  // A fifteenth digit cannot be typed; fourteen repeated exactly are stored.
  ui_.script().OnModal(IDD_PIN, TypeStep(IDC_PIN, "123456789012345"));
  // Fifteen digits were typed but only fourteen remain, so the PIN edit is limited to fourteen
  // characters. The dialog's title is empty.
  ui_.script().OnModal(IDD_PIN, [](HWND dialog) {
    char text[32] = {};
    GetDlgItemTextA(dialog, IDC_PIN, text, sizeof text);
    EXPECT_STREQ("12345678901234", text);
    char title[64] = {};
    GetWindowTextA(dialog, title, sizeof title);
    EXPECT_STREQ("", title);
  });
  ui_.script().OnModal(IDD_PIN, TypeStep(IDC_PIN_AGAIN, "12345678901234"));
  ui_.script().OnModal(IDD_PIN, DialogControlStep("click", IDOK, ""));
  EXPECT_EQ(1, RunPin());
  // There is exactly one warning box per refusal. No box text or caption contains the typed PINs;
  // "1234" also covers the start of the long PIN.
  EXPECT_EQ(4u, ui_.script().Boxes().size());
  for (const auto& box : ui_.script().Boxes()) {
    EXPECT_EQ(MB_ICONWARNING, box.icon());
    for (const char* pin : {"4711", "4712", "1234"}) EXPECT_FALSE(Contains(box.text + box.caption, pin));
  }
  // Stored only protected: binary, without the digits in it.
  const RawValue raw = ReadRaw(kAuthCodeValue);
  // The PIN is stored as REG_BINARY without its digits, yet ReadCallSettings recovers it. The
  // result is kCallSettingsNoOwnNumber because no own number has been stored yet.
  EXPECT_EQ(static_cast<DWORD>(REG_BINARY), raw.type);
  EXPECT_FALSE(Contains(raw.bytes, "12345678901234"));
  EXPECT_FALSE(Contains(raw.bytes, "1234"));
  CallSettings settings;
  EXPECT_EQ(kCallSettingsNoOwnNumber, ReadCallSettings(&settings));
  EXPECT_STREQ("12345678901234", settings.pin);
}

TEST_F(CallDialogTest, APlainPinOfAnOlderVersionIsReadAndStoredProtected) {
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_CURRENT_USER, QV_PLUGIN_KEY, 0, KEY_SET_VALUE, &key));
  // A REG_SZ value of six bytes, five digits plus a zero, is read as is and rewritten in binary by
  // the first read. The second read gets the same PIN back from the binary form.
  RegSetValueEx(key, kAuthCodeValue, 0, REG_SZ, reinterpret_cast<const BYTE*>("97531"), 6);
  RegCloseKey(key);
  CallSettings settings;
  EXPECT_EQ(kCallSettingsNoOwnNumber, ReadCallSettings(&settings));
  EXPECT_STREQ("97531", settings.pin);
  const RawValue raw = ReadRaw(kAuthCodeValue);
  EXPECT_EQ(static_cast<DWORD>(REG_BINARY), raw.type);
  EXPECT_FALSE(Contains(raw.bytes, "97531"));
  EXPECT_EQ(kCallSettingsNoOwnNumber, ReadCallSettings(&settings));
  EXPECT_STREQ("97531", settings.pin);
}

TEST_F(CallDialogTest, SetUpChecksTheOwnNumberFirstAndStoresItsDigits) {
  const struct {
    const char* own;
    const char* dial;
    const char* caption;
    const char* message;
  } refused[] = {
      // Both wrong: only the own number is spoken of.
      {"", "", kModerator, "Please enter your phone number"},
      {"555-12", "x", kModerator,
       "Your phone number has an incorrect length. \nPlease re-enter your phone number."},
      {"818-555-12x2", "", kModerator,
       "Your phone number contains some invalid digits. \nPlease re-enter your phone number."},
      {"818-555-1212", "", kCallSetUp, "Please enter a Dial #"},
      {"818-555-1212", "555", kCallSetUp,
       "The Dial # has an incorrect length. \nPlease re-enter your phone number."},
      {"818-555-1212", "555-1234-abc", kCallSetUp,
       "The Dial # contains some invalid digits. \nPlease re-enter your phone number."},
  };
  Toolbar().SetWarnBeforeDial(true);
  // The dialog opens with an empty own number, 212-555-0100 as the dial number, and the check box
  // cleared.
  Toolbar().SetCurrentNumber("(212) 555-0100");
  ui_.script().OnModal(IDD_CALLSETUP, [](HWND dialog) {
    char own[32] = {};
    char dial[32] = {};
    GetDlgItemTextA(dialog, IDC_OWN_NUMBER, own, sizeof own);
    GetDlgItemTextA(dialog, IDC_DIAL_NUMBER, dial, sizeof dial);
    EXPECT_STREQ("", own);
    EXPECT_STREQ("212-555-0100", dial);
    EXPECT_EQ(static_cast<UINT>(BST_UNCHECKED), IsDlgButtonChecked(dialog, IDC_DONT_SHOW));
  });
  // The check box counts although the dialog stays open.
  ui_.script().OnModal(IDD_CALLSETUP, DialogControlStep("check", IDC_DONT_SHOW, "1"));
  // The check box is applied at each OK, before the numbers are checked. A refused OK still turns
  // the warning off and stores 0, while the own number stays unwritten (type 0).
  for (const auto& r : refused) {
    ui_.script().OnModal(IDD_CALLSETUP, DialogControlStep("set", IDC_OWN_NUMBER, r.own));
    ui_.script().OnModal(IDD_CALLSETUP, DialogControlStep("set", IDC_DIAL_NUMBER, r.dial));
    ui_.script().OnModal(IDD_CALLSETUP, DialogControlStep("click", IDOK, ""));
    ui_.script().ExpectBox(r.caption, r.message, IDOK);
    // After each refusal, focus returns to the field named in the box: the own number under the
    // moderator caption, otherwise the dial number.
    const int field = r.caption == kModerator ? IDC_OWN_NUMBER : IDC_DIAL_NUMBER;
    ui_.script().OnModal(IDD_CALLSETUP, [this, field](HWND dialog) {
      EXPECT_EQ(GetDlgItem(dialog, field), GetFocus());
      EXPECT_FALSE(Toolbar().WarnBeforeDial());
      EXPECT_EQ(0u, ReadPluginDword(kWarnBeforeDialValue).value_or(9));
      EXPECT_EQ(0u, ReadRaw(kModPhone1Value).type);
    });
  }
  ui_.script().OnModal(IDD_CALLSETUP, DialogControlStep("check", IDC_DONT_SHOW, "0"));
  // The own number "1 (818) 555-1212" is stored as 8185551212, with the leading 1 and all
  // punctuation dropped.
  ui_.script().OnModal(IDD_CALLSETUP, DialogControlStep("set", IDC_OWN_NUMBER, "1 (818) 555-1212"));
  // "1-800-FLOWERS" becomes 8003569377: the leading 1 is dropped and each letter becomes its
  // keypad digit (F3 L5 O6 W9 E3 R7 S7).
  ui_.script().OnModal(IDD_CALLSETUP, DialogControlStep("set", IDC_DIAL_NUMBER, "1-800-FLOWERS"));
  ui_.script().OnModal(IDD_CALLSETUP, DialogControlStep("click", IDOK, ""));
  EXPECT_EQ(1, RunSetUp("212-555-0100", ""));
  EXPECT_EQ(std::string("8185551212", 11), ReadRaw(kModPhone1Value).bytes);
  EXPECT_EQ("8003569377", Toolbar().CurrentNumber());
  EXPECT_TRUE(Toolbar().WarnBeforeDial());
  // Clearing the check box again before the final OK restores the warning and stores 1.
  EXPECT_EQ(1u, ReadPluginDword(kWarnBeforeDialValue).value_or(9));
}

TEST_F(CallDialogTest, ConfirmationShowsTheNumberAndItsCheckBoxStopsTheWarning) {
  Toolbar().SetWarnBeforeDial(true);
  ui_.script().OnModal("Confirm Call Request", [](HWND dialog) {
    char number[32] = {};
    GetDlgItemTextA(dialog, IDC_DIAL_NUMBER, number, sizeof number);
    EXPECT_STREQ("818-555-1212", number);
    EXPECT_EQ(static_cast<UINT>(BST_UNCHECKED), IsDlgButtonChecked(dialog, IDC_DONT_SHOW));
  });
  // Checking the box and pressing OK turns the warning off and stores 0.
  ui_.script().OnModal("Confirm Call Request", DialogControlStep("check", IDC_DONT_SHOW, "1"));
  ui_.script().OnModal("Confirm Call Request", DialogControlStep("click", IDOK, ""));
  EXPECT_EQ(1, RunConfirm("818-555-1212"));
  EXPECT_FALSE(Toolbar().WarnBeforeDial());
  EXPECT_EQ(0u, ReadPluginDword(kWarnBeforeDialValue).value_or(9));
}

TEST_F(CallDialogTest, EscapeEndsEachDialogWithZeroAndStoresNothing) {
  Toolbar().SetWarnBeforeDial(true);
  const struct {
    UINT template_id;
    int field;
    const char* text;
  } dialogs[] = {
      {IDD_PIN, IDC_PIN, "4321"}, {IDD_CALLSETUP, IDC_OWN_NUMBER, "818-555-1212"}, {IDD_CONFIRMCALL, 0, ""}};
  // The steps for all three dialogs are queued first and then consumed in the order the dialogs
  // run. Escape ends each one with 0. Nothing set in them is stored, including the check boxes, so
  // the warning stays on.
  for (const auto& d : dialogs) {
    if (d.field) ui_.script().OnModal(d.template_id, DialogControlStep("set", d.field, d.text));
    if (d.template_id == IDD_CALLSETUP || d.template_id == IDD_CONFIRMCALL) {
      ui_.script().OnModal(d.template_id, DialogControlStep("check", IDC_DONT_SHOW, "1"));
    }
    ui_.script().OnModal(d.template_id, [](HWND dialog) {
      // Escape is posted to the focused control, or to the dialog if nothing has focus. The
      // dialog's keyboard handling then sees it as a key press.
      HWND focus = GetFocus() ? GetFocus() : dialog;
      PostMessageA(focus, WM_KEYDOWN, VK_ESCAPE, 0);
    });
  }
  EXPECT_EQ(0, RunPin());
  EXPECT_EQ(0, RunSetUp("212-555-0100", ""));
  EXPECT_EQ(0, RunConfirm("212-555-0100"));
  for (const char* name : {kAuthCodeValue, kModPhone1Value}) EXPECT_EQ(0u, ReadRaw(name).type) << name;
  EXPECT_TRUE(Toolbar().WarnBeforeDial());
  EXPECT_EQ(1u, ReadPluginDword(kWarnBeforeDialValue).value_or(9));
}

TEST_F(CallDialogTest, WithoutThePluginKeyTheDialogsEndWithOneAndStoreNothing) {
  // With the plugin key deleted, OK still ends each dialog with 1. The key is not recreated, and
  // ReadCallSettings reports kCallSettingsNoPin.
  ASSERT_EQ(ERROR_SUCCESS, RegDeleteTree(HKEY_CURRENT_USER, QV_PLUGIN_KEY));
  Pin(IDD_PIN, "4321", "4321");
  EXPECT_EQ(1, RunPin());
  ui_.script().OnModal(IDD_CALLSETUP, DialogControlStep("set", IDC_OWN_NUMBER, "818-555-1212"));
  ui_.script().OnModal(IDD_CALLSETUP, DialogControlStep("click", IDOK, ""));
  EXPECT_EQ(1, RunSetUp("212-555-0100", ""));
  HKEY key = nullptr;
  EXPECT_NE(ERROR_SUCCESS, RegOpenKeyEx(HKEY_CURRENT_USER, QV_PLUGIN_KEY, 0, KEY_READ, &key));
  CallSettings settings;
  EXPECT_EQ(kCallSettingsNoPin, ReadCallSettings(&settings));
}

// ---- the skinned window -----------------------------------------------------

constexpr UINT kTestDialog = 9301;
constexpr int kTestPicture = 9302;
// An id with no outline resource behind it.
constexpr UINT kNoRegion = 9399;

// A small skinned dialog of the test's own: a picture over everything and one edit.
struct SkinnedTestDialog {
  CSkinnedDialog skin;
  UINT region = 0;
  std::function<void(SkinnedTestDialog&, HWND)> during;

  static INT_PTR CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    // WM_INITDIALOG keeps this in DWLP_USER and sets up the skin with the picture and outline ids.
    // Messages that arrive before it find a null pointer and skip the skin.
    if (msg == WM_INITDIALOG) {
      SetWindowLongPtrA(hwnd, DWLP_USER, lparam);
      auto* self = reinterpret_cast<SkinnedTestDialog*>(lparam);
      self->skin.InitSkin(hwnd, kTestPicture, self->region);
      return TRUE;
    }
    auto* self = reinterpret_cast<SkinnedTestDialog*>(GetWindowLongPtrA(hwnd, DWLP_USER));
    INT_PTR result = 0;
    // The skin sees each message first. HandleMessage reports whether it took the message and what
    // it returned.
    if (self && self->skin.HandleMessage(hwnd, msg, wparam, lparam, &result)) return result;
    if (msg == WM_COMMAND && LOWORD(wparam) == IDCANCEL) {
      EndDialog(hwnd, 0);
      return TRUE;
    }
    return FALSE;
  }
  INT_PTR Run(HWND owner) {
    // A captionless WS_POPUP template of 240 by 130 dialog units. It holds a 20 by 20 picture,
    // which the skin stretches over the client area, and one edit.
    static const kt::ui::DialogTemplate kTemplate{
        .id = kTestDialog,
        .caption = "",
        .cx = 240,
        .cy = 130,
        .style = WS_POPUP,
        .items = {
            {.id = kTestPicture, .kind = "Static", .x = 5, .y = 5, .cx = 20, .cy = 20, .style = SS_BITMAP},
            {.id = IDC_PIN, .kind = "Edit", .x = 102, .y = 56, .cx = 66, .cy = 12, .style = WS_TABSTOP}}};
    return DialogBoxIndirectParamA(nullptr, &kTemplate, owner, &Proc, reinterpret_cast<LPARAM>(this));
  }
};

RECT Rect(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return r;
}

TEST_F(CallDialogTest, TheSkinIsScaledShapedFromItsOutlineAndCentred) {
  SkinnedTestDialog dialog;
  dialog.region = IDR_RGN_PIN;
  ui_.script().OnModal(kTestDialog, [&](HWND d) {
    // 100 x 100 dialog units are 150 x 162 pixels here.
    EXPECT_FLOAT_EQ(150 * 0.0066666668f, dialog.skin.ScaleX());
    EXPECT_FLOAT_EQ(162 * 0.0061349692f, dialog.skin.ScaleY());
    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    // The window's region is complex because (2,2) lies outside it while (60,2) lies inside.
    ASSERT_EQ(COMPLEXREGION, GetWindowRgn(d, shape));
    RECT box{};
    GetRgnBox(shape, &box);
    EXPECT_EQ(0, box.left);
    EXPECT_EQ(0, box.top);
    // The region's box is the outline's 360 by 213 extent, scaled by ScaleX and ScaleY and
    // rounded.
    EXPECT_EQ(std::lround(360 * dialog.skin.ScaleX()), box.right);
    EXPECT_EQ(std::lround(213 * dialog.skin.ScaleY()), box.bottom);
    EXPECT_FALSE(PtInRegion(shape, 2, 2));  // beside the logo tab
    EXPECT_TRUE(PtInRegion(shape, 60, 2));  // on it
    // Outline() is the same region the skin set on the window.
    EXPECT_TRUE(EqualRgn(shape, dialog.skin.Outline()));
    DeleteObject(shape);
    // The picture covers the client area.
    RECT client{};
    GetClientRect(d, &client);
    RECT picture = Rect(GetDlgItem(d, kTestPicture));
    MapWindowPoints(nullptr, d, reinterpret_cast<POINT*>(&picture), 2);
    EXPECT_TRUE(picture.left == 0 && picture.top == 0 && picture.right == client.right &&
                picture.bottom == client.bottom);
    // Centred over the owner.
    const RECT owner = Rect(frame_);
    const RECT r = Rect(d);
    EXPECT_NEAR((owner.left + owner.right) / 2, (r.left + r.right) / 2, 1);
    EXPECT_NEAR((owner.top + owner.bottom) / 2, (r.top + r.bottom) / 2, 1);
    EndDialog(d, 1);
  });
  EXPECT_EQ(1, dialog.Run(frame_));

  // Without its outline resource the window stays rectangular, and a hidden
  // owner leaves it centred on the work area.
  ShowWindow(frame_, SW_HIDE);
  SkinnedTestDialog plain;
  plain.region = kNoRegion;
  ui_.script().OnModal(kTestDialog, [&](HWND d) {
    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    // A window without a region makes GetWindowRgn return ERROR.
    EXPECT_EQ(ERROR, GetWindowRgn(d, shape));
    DeleteObject(shape);
    EXPECT_EQ(nullptr, plain.skin.Outline());
    const RECT r = Rect(d);
    // The owner is hidden, so the dialog is centred on the screen instead.
    EXPECT_NEAR(GetSystemMetrics(SM_CXSCREEN) / 2, (r.left + r.right) / 2, 1);
    EXPECT_NEAR(GetSystemMetrics(SM_CYSCREEN) / 2, (r.top + r.bottom) / 2, 1);
    EndDialog(d, 1);
  });
  EXPECT_EQ(1, plain.Run(frame_));
}

TEST_F(CallDialogTest, DraggingThePictureMovesTheWindowWithAnInvertedOutline) {
  // Counts live device contexts and GDI objects first, so the end of the test can show that the
  // drag's screen context and the outline were freed.
  const std::size_t contexts = kt::ui::LiveDeviceContexts();
  const std::size_t objects = kt::ui::LiveGdiObjects();
  SkinnedTestDialog dialog;
  dialog.region = IDR_RGN_PIN;
  ui_.script().OnModal(kTestDialog, [&](HWND d) {
    const RECT before = Rect(d);
    const POINT grip{200, 40};  // on the picture, clear of the edit
    const POINT from = ScreenOf(d, grip);
    const POINT to{from.x + 70, from.y - 30};
    HWND target = PressTarget(d, from);
    EXPECT_EQ(d, target);
    // The press on the picture reaches the dialog itself. It starts a drag, captures the mouse and
    // opens one screen device context.
    Mouse(target, WM_LBUTTONDOWN, from);
    EXPECT_TRUE(dialog.skin.Dragging());
    EXPECT_EQ(d, GetCapture());
    EXPECT_EQ(contexts + 1, kt::ui::LiveDeviceContexts());
    Mouse(d, WM_MOUSEMOVE, to);
    // Drawn at the press, taken away there and drawn at the new point.
    const std::vector<kt::ui::DrawOp> ops = kt::ui::DcOps(dialog.skin.ScreenDc());
    // One move draws three inverted frame outlines, each 2 pixels wide. The first is drawn at the
    // start, the second at the same place erases it, and the third appears at the new place,
    // offset by (70, -30).
    ASSERT_EQ(3u, ops.size());
    RECT outline{};
    GetRgnBox(dialog.skin.Outline(), &outline);
    for (const auto& op : ops) {
      EXPECT_EQ("frame-region", op.kind);
      EXPECT_EQ(static_cast<UINT>(R2_NOT), op.flags);
      EXPECT_EQ(2, op.frame_size.cx);
      EXPECT_EQ(2, op.frame_size.cy);
    }
    EXPECT_EQ(before.left, ops[0].rect.left);
    EXPECT_EQ(ops[0].rect.left, ops[1].rect.left);
    EXPECT_EQ(before.left + 70, ops[2].rect.left);
    // Each frame is the outline's box moved to the window's position. Its top therefore adds
    // outline.top, while its left matches the window's left.
    EXPECT_EQ(before.top - 30 + outline.top, ops[2].rect.top);
    // Releasing ends the drag, frees the capture and the context, and moves the window by the same
    // offset, so the grip point stays under the mouse.
    Mouse(d, WM_LBUTTONUP, to);
    EXPECT_FALSE(dialog.skin.Dragging());
    EXPECT_EQ(nullptr, GetCapture());
    EXPECT_EQ(contexts, kt::ui::LiveDeviceContexts());
    const RECT after = Rect(d);
    EXPECT_EQ(before.left + 70, after.left);
    EXPECT_EQ(before.top - 30, after.top);
    // The grip point is under the mouse.
    POINT grip_now = grip;
    ClientToScreen(d, &grip_now);
    EXPECT_EQ(to.x, grip_now.x);
    EXPECT_EQ(to.y, grip_now.y);
    // A press on the edit is the edit's: no drag.
    HWND edit = GetDlgItem(d, IDC_PIN);
    const POINT on_edit = ScreenOf(edit, POINT{3, 3});
    // The press belongs to the edit, so dragging from there leaves the window where it is.
    EXPECT_EQ(edit, PressTarget(d, on_edit));
    Drag(d, on_edit, POINT{on_edit.x + 40, on_edit.y + 40});
    EXPECT_EQ(after.left, Rect(d).left);
    // The dialog ends during a new drag: the screen context goes with it.
    Mouse(d, WM_LBUTTONDOWN, from);
    // If the dialog ends in the middle of a drag, the context stays open until EndSkin releases
    // it, together with the outline.
    EXPECT_EQ(contexts + 1, kt::ui::LiveDeviceContexts());
    EndDialog(d, 1);
  });
  EXPECT_EQ(1, dialog.Run(frame_));
  dialog.skin.EndSkin();
  EXPECT_EQ(contexts, kt::ui::LiveDeviceContexts());
  EXPECT_EQ(nullptr, dialog.skin.Outline());
  EXPECT_EQ(objects, kt::ui::LiveGdiObjects());
}

TEST_F(CallDialogTest, TheSetUpDialogIsDraggedByItsPictureNotByItsControls) {
  const std::size_t objects = kt::ui::LiveGdiObjects();
  ui_.script().OnModal(IDD_CALLSETUP, [](HWND d) {
    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    ASSERT_EQ(COMPLEXREGION, GetWindowRgn(d, shape));
    RECT box{};
    GetRgnBox(shape, &box);
    // The set-up dialog's outline is exactly 360 pixels wide. Its height of 237 is scaled by the
    // same vertical factor as the test dialog.
    EXPECT_EQ(360, box.right);
    EXPECT_EQ(std::lround(237 * 162 * 0.0061349692), box.bottom);
    DeleteObject(shape);
    const RECT start = Rect(d);
    for (int id : {IDC_OWN_NUMBER, IDC_DIAL_NUMBER, IDC_DONT_SHOW}) {
      HWND control = GetDlgItem(d, id);
      const POINT on = ScreenOf(control, POINT{2, 2});
      // Each control receives the press itself, so dragging it leaves the window in place.
      ASSERT_EQ(control, PressTarget(d, on)) << id;
      Drag(d, on, POINT{on.x + 25, on.y + 25});
      EXPECT_EQ(start.left, Rect(d).left) << id;
    }
    const POINT on_picture = ScreenOf(d, POINT{330, 20});
    // Only a press on the picture, at client point (330,20), drags the window, moving it by (-100,
    // +10).
    Drag(d, on_picture, POINT{on_picture.x - 100, on_picture.y + 10});
    EXPECT_EQ(start.left - 100, Rect(d).left);
    EXPECT_EQ(start.top + 10, Rect(d).top);
    PostMessageA(d, WM_COMMAND, IDCANCEL, 0);
  });
  EXPECT_EQ(0, RunSetUp("212-555-0100", ""));
  // The GDI object count is back at its starting value after IDCANCEL ends the dialog with 0, so
  // the skin freed its region.
  EXPECT_EQ(objects, kt::ui::LiveGdiObjects());
}

}  // namespace
