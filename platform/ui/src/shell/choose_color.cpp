// The colour dialog: three decimal fields and OK / Cancel (see win32/commdlg.h).
#include "win32/commdlg.h"
#include "win32/controls.h"
#include "win32/dialog.h"
#include "win32/messages.h"

namespace {

// Carries the caller's request into the dialog procedure. Its address is the dialog's init
// parameter and is kept in DWLP_USER.
struct Choice {
  CHOOSECOLORA* request;
};

// Built once, on the first call. The Edit items accept digits only (ES_NUMBER), and OK is the
// default button, so Enter tries to accept.
const kt::ui::DialogTemplate& Template() {
  static const kt::ui::DialogTemplate kColor{
      .id = 0,
      .caption = "Color",
      .cx = 150,
      .cy = 90,
      .items = {
          {.id = -1, .kind = "Static", .text = "Red:", .x = 8, .y = 10, .cx = 40, .cy = 8},
          {.id = COLOR_RED_FIELD,
           .kind = "Edit",
           .x = 60,
           .y = 8,
           .cx = 40,
           .cy = 12,
           .style = ES_NUMBER | WS_TABSTOP | WS_BORDER},
          {.id = -1, .kind = "Static", .text = "Green:", .x = 8, .y = 28, .cx = 40, .cy = 8},
          {.id = COLOR_GREEN_FIELD,
           .kind = "Edit",
           .x = 60,
           .y = 26,
           .cx = 40,
           .cy = 12,
           .style = ES_NUMBER | WS_TABSTOP | WS_BORDER},
          {.id = -1, .kind = "Static", .text = "Blue:", .x = 8, .y = 46, .cx = 40, .cy = 8},
          {.id = COLOR_BLUE_FIELD,
           .kind = "Edit",
           .x = 60,
           .y = 44,
           .cx = 40,
           .cy = 12,
           .style = ES_NUMBER | WS_TABSTOP | WS_BORDER},
          {.id = IDOK,
           .kind = "Button",
           .text = "OK",
           .x = 20,
           .y = 68,
           .cx = 50,
           .cy = 14,
           .style = BS_DEFPUSHBUTTON | WS_TABSTOP},
          {.id = IDCANCEL,
           .kind = "Button",
           .text = "Cancel",
           .x = 80,
           .y = 68,
           .cx = 50,
           .cy = 14,
           .style = BS_PUSHBUTTON | WS_TABSTOP},
      }};
  return kColor;
}

// Fills the three fields from the request on WM_INITDIALOG and, on OK, reads them back into
// rgbResult. The dialog ends only through OK with valid fields, or through Cancel.
INT_PTR CALLBACK ColorProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_INITDIALOG) {
    // Kept so that the later WM_COMMAND for OK can find the request again.
    SetWindowLongPtrA(dialog, DWLP_USER, lparam);
    const CHOOSECOLORA* request = reinterpret_cast<Choice*>(lparam)->request;
    // Without CC_RGBINIT the fields start at 0, 0 and 0. With it, a start of RGB(255, 128, 0)
    // shows 255, 128 and 0.
    const COLORREF start = (request->Flags & CC_RGBINIT) ? request->rgbResult : 0;
    SetDlgItemInt(dialog, COLOR_RED_FIELD, GetRValue(start), FALSE);
    SetDlgItemInt(dialog, COLOR_GREEN_FIELD, GetGValue(start), FALSE);
    SetDlgItemInt(dialog, COLOR_BLUE_FIELD, GetBValue(start), FALSE);
    return TRUE;
  }
  if (msg != WM_COMMAND) return FALSE;
  // Cancel leaves rgbResult as it was.
  if (LOWORD(wparam) == IDCANCEL) {
    EndDialog(dialog, IDCANCEL);
    return TRUE;
  }
  if (LOWORD(wparam) != IDOK) return FALSE;
  UINT parts[3] = {};
  const int fields[3] = {COLOR_RED_FIELD, COLOR_GREEN_FIELD, COLOR_BLUE_FIELD};
  // An empty field or a value above 255, such as 300, leaves the dialog open and rgbResult
  // unchanged. The result is written only after all three fields pass.
  for (int i = 0; i < 3; ++i) {
    BOOL ok = FALSE;
    parts[i] = GetDlgItemInt(dialog, fields[i], &ok, FALSE);
    if (!ok || parts[i] > 255) return TRUE;  // stays open until the fields are colours
  }
  auto* choice = reinterpret_cast<Choice*>(GetWindowLongPtrA(dialog, DWLP_USER));
  choice->request->rgbResult = RGB(parts[0], parts[1], parts[2]);
  EndDialog(dialog, IDOK);
  return TRUE;
}

}  // namespace

BOOL ChooseColorA(CHOOSECOLORA* choose) {
  // A null request fails without showing a dialog.
  if (!choose) return FALSE;
  Choice choice{choose};
  // Returns TRUE only when the dialog ended through OK. `choice` lives on this stack frame, which
  // outlasts the modal dialog.
  return DialogBoxIndirectParamA(nullptr, &Template(), choose->hwndOwner, ColorProc,
                                 reinterpret_cast<LPARAM>(&choice)) == IDOK;
}
