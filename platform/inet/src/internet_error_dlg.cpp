// InternetErrorDlg: asks for a user name and password in a modal dialog and
// sets them on the request.
#include "win32/internet_error_dlg.h"

#include <string>

#include "inet_secret.h"
#include "win32/dialog.h"

namespace {

using kt::inet::kPasswordDlgPassword;
using kt::inet::kPasswordDlgPrompt;
using kt::inet::kPasswordDlgUserName;
using kt::inet::Wipe;

// What the dialog needs and what it leaves: the request, which credential
// options to set, and the outcome.
struct Question {
  // The request the typed credentials are set on.
  HINTERNET request = nullptr;
  // When set, the proxy's user name and password options are written instead of the server's.
  bool proxy = false;
  // Stays ERROR_CANCELLED unless OK is pressed, so any other way of closing the dialog reports a
  // cancel.
  DWORD result = ERROR_CANCELLED;
};

const kt::ui::DialogTemplate& PasswordTemplate() {
  // Built once and reused for every dialog. Positions and sizes are in dialog units.
  static const kt::ui::DialogTemplate dialog{
      .id = 0,
      .caption = kt::inet::kPasswordDlgCaption,
      .cx = 220,
      .cy = 96,
      .items = {
          {.id = kPasswordDlgPrompt, .kind = "Static", .x = 10, .y = 8, .cx = 200, .cy = 18},
          {.id = -1, .kind = "Static", .text = "User name:", .x = 10, .y = 32, .cx = 60, .cy = 9},
          {.id = kPasswordDlgUserName,
           .kind = "Edit",
           .x = 74,
           .y = 30,
           .cx = 136,
           .cy = 13,
           .style = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
          {.id = -1, .kind = "Static", .text = "Password:", .x = 10, .y = 50, .cx = 60, .cy = 9},
          {.id = kPasswordDlgPassword,
           .kind = "Edit",
           .x = 74,
           .y = 48,
           .cx = 136,
           .cy = 13,
           .style = ES_AUTOHSCROLL | ES_PASSWORD | WS_BORDER | WS_TABSTOP},
          {.id = IDOK,
           .kind = "Button",
           .text = "OK",
           .x = 100,
           .y = 72,
           .cx = 50,
           .cy = 14,
           .style = BS_DEFPUSHBUTTON | WS_TABSTOP},
          {.id = IDCANCEL,
           .kind = "Button",
           .text = "Cancel",
           .x = 160,
           .y = 72,
           .cx = 50,
           .cy = 14,
           .style = BS_PUSHBUTTON | WS_TABSTOP},
      }};
  return dialog;
}

// The text of a field; the caller wipes it.
std::string FieldText(HWND dialog, int id) {
  HWND field = GetDlgItem(dialog, id);
  // A field that is missing reads as empty text.
  const int length = field ? GetWindowTextLengthA(field) : 0;
  // Sized one byte larger to hold the NUL that GetWindowTextA writes. The resize then drops it.
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  if (length > 0) GetWindowTextA(field, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(length));
  return text;
}

// Sets what was typed on the request; the answer of the question.
DWORD Apply(HWND dialog, const Question& q) {
  std::string user = FieldText(dialog, kPasswordDlgUserName);
  std::string password = FieldText(dialog, kPasswordDlgPassword);
  const DWORD user_option = q.proxy ? INTERNET_OPTION_PROXY_USERNAME : INTERNET_OPTION_USERNAME;
  const DWORD password_option = q.proxy ? INTERNET_OPTION_PROXY_PASSWORD : INTERNET_OPTION_PASSWORD;
  // The && stops at the first failure, so no password is set when setting the user name failed.
  // Both sizes include the NUL.
  const bool set =
      InternetSetOptionA(q.request, user_option, user.data(), static_cast<DWORD>(user.size() + 1)) &&
      InternetSetOptionA(q.request, password_option, password.data(),
                         static_cast<DWORD>(password.size() + 1));
  // ERROR_INTERNET_FORCE_RETRY asks the caller to send the request again. GetLastError is read
  // here, before the wipes, and holds the code from whichever set call failed.
  const DWORD error = set ? ERROR_INTERNET_FORCE_RETRY : GetLastError();
  Wipe(user);
  Wipe(password);
  // The field's own copy goes too.
  SetDlgItemTextA(dialog, kPasswordDlgPassword, "");
  return error;
}

INT_PTR CALLBACK PasswordProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_INITDIALOG: {
      // The Question's address arrives as lparam from DialogBoxIndirectParamA. It is kept in
      // DWLP_USER so the WM_COMMAND handling can reach it.
      SetWindowLongPtrA(dialog, DWLP_USER, lparam);
      const auto* q = reinterpret_cast<const Question*>(lparam);
      SetDlgItemTextA(dialog, kPasswordDlgPrompt,
                      q->proxy ? "The proxy server requires a user name and password."
                               : "The server requires a user name and password.");
      return TRUE;
    }
    case WM_COMMAND: {
      auto* q = reinterpret_cast<Question*>(GetWindowLongPtrA(dialog, DWLP_USER));
      if (LOWORD(wparam) == IDOK) {
        q->result = Apply(dialog, *q);
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wparam) == IDCANCEL) {
        q->result = ERROR_CANCELLED;
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      // Other commands, such as notices from the edit fields, are left to the default handling.
      return FALSE;
    }
    default:
      return FALSE;
  }
}

}  // namespace

DWORD InternetErrorDlg(HWND hWnd, HINTERNET hRequest, DWORD dwError, DWORD dwFlags, LPVOID*) {
  // Only a refused password is handled. Every other error is reported as not supported.
  if (dwError != ERROR_INTERNET_INCORRECT_PASSWORD) return ERROR_NOT_SUPPORTED;
  DWORD status = 0;
  DWORD size = sizeof(status);
  if (!HttpQueryInfoA(hRequest, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr)) {
    return GetLastError();
  }
  const bool refused = status == HTTP_STATUS_DENIED || status == HTTP_STATUS_PROXY_AUTH_REQ;
  // With the filter flag set, no dialog is shown unless the answer was 401 or 407. In that case
  // success is returned untouched.
  if ((dwFlags & FLAGS_ERROR_UI_FILTER_FOR_ERRORS) != 0 && !refused) return ERROR_SUCCESS;
  if ((dwFlags & FLAGS_ERROR_UI_FLAGS_NO_UI) != 0) return ERROR_CANCELLED;
  Question q;
  q.request = hRequest;
  // A 407 asks for the proxy's credentials; a 401 asks for the server's.
  q.proxy = status == HTTP_STATUS_PROXY_AUTH_REQ;
  if (DialogBoxIndirectParamA(nullptr, &PasswordTemplate(), hWnd, &PasswordProc,
                              reinterpret_cast<LPARAM>(&q)) == -1) {
    // A return of -1 means the dialog could not be made. If no error code was left, that failure
    // is reported as a cancel.
    return GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_CANCELLED;
  }
  return q.result;
}
