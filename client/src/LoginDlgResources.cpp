// Template 137, the log-in dialog. Ids, kinds, texts and styles are the
// system's; the geometry (dialog units) is ours: the logo area along the
// top, the two fields with their labels, the reseller field beside the
// check box, the buttons, then the progress text and its Cancel (shown
// instead of the fields), and the sign-up link at the bottom.
#include "client/LoginDlg.h"
#include "win32/controls.h"
#include "win32/dialog.h"

namespace kt::client {
namespace {

using kt::ui::DialogItem;
using kt::ui::DialogTemplate;

constexpr short kLeft = 14;
constexpr short kFieldLeft = 106;
constexpr short kFieldWidth = 93;
constexpr short kFullWidth = 185;

DialogItem Label(UINT id, const char* text, short y, DWORD style = 0, bool hidden = false, short x = kLeft,
                 short cx = 90) {
  return {.id = static_cast<int>(id),
          .kind = "Static",
          .text = text,
          .x = x,
          .y = static_cast<short>(y + 2),
          .cx = cx,
          .cy = 9,
          .style = style,
          .hidden = hidden};
}

DialogItem Field(UINT id, short y, DWORD style, bool hidden = false) {
  return {.id = static_cast<int>(id),
          .kind = "Edit",
          .x = kFieldLeft,
          .y = y,
          .cx = kFieldWidth,
          .cy = 13,
          .style = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | style,
          .hidden = hidden};
}

DialogItem Button(UINT id, const char* text, short x, short y, DWORD style, bool hidden = false) {
  return {.id = static_cast<int>(id),
          .kind = "Button",
          .text = text,
          .x = x,
          .y = y,
          .cx = 56,
          .cy = 14,
          .style = style | WS_TABSTOP,
          .hidden = hidden};
}

const DialogTemplate& LoginTemplate() {
  static const DialogTemplate login{
      .id = IDD_LOGIN,
      .caption = "Log In",
      .cx = 213,
      .cy = 154,
      .items = {
          Label(IDC_LOGIN_USERID_LABEL, "User ID / Email Address:", 44),
          Field(IDC_LOGIN_USERID, 44, 0),
          Label(IDC_LOGIN_PASSCODE_LABEL, "Conference ID + PIN:", 60),
          Field(IDC_LOGIN_PASSCODE, 60, ES_PASSWORD),
          {.id = IDC_LOGIN_AUTO,
           .kind = "Button",
           .text = "Automatically Log In",
           .x = kLeft,
           .y = 78,
           .cx = 88,
           .cy = 10,
           .style = BS_AUTOCHECKBOX | WS_TABSTOP},
          Field(IDC_LOGIN_RESELLER, 76, ES_NUMBER, true),
          Button(IDOK, "Log &In", 46, 94, BS_DEFPUSHBUTTON),
          Button(IDCANCEL, "Cancel", 110, 94, BS_PUSHBUTTON),
          Label(IDC_LOGIN_PROGRESS, "", 110, SS_CENTER, true, kLeft, kFullWidth),
          Button(IDC_LOGIN_ABORT, "Cancel", 78, 126, BS_PUSHBUTTON, true),
          Label(IDC_LOGIN_SIGNUP, "Not a member? - Sign Up Now", 140, SS_CENTER | SS_NOTIFY, false, kLeft,
                kFullWidth),
      }};
  return login;
}

}  // namespace

void RegisterLoginDlgResources() { kt::ui::RegisterDialogTemplates(nullptr, {&LoginTemplate(), 1}); }

}  // namespace kt::client
