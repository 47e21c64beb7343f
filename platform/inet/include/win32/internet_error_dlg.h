// InternetErrorDlg: the internet client's question to the user after a
// request was refused for want of a password. It needs the window system, so
// it lives in its own library (platform_inet_ui) beside the blocking calls.
//
//   if (status == HTTP_STATUS_DENIED &&
//       InternetErrorDlg(hwnd, request, ERROR_INTERNET_INCORRECT_PASSWORD,
//                        FLAGS_ERROR_UI_FILTER_FOR_ERRORS | FLAGS_ERROR_UI_FLAGS_GENERATE_DATA |
//                            FLAGS_ERROR_UI_FLAGS_CHANGE_OPTIONS,
//                        nullptr) == ERROR_INTERNET_FORCE_RETRY) {
//     HttpSendRequestA(request, ...);   // again, with what the user typed
//   }
//
// The question is a modal dialog owned by `hWnd`, on the calling thread (a
// thread with windows: the user-interface thread). OK sets the user name and
// password on the request (for a 407 the proxy's) and answers
// ERROR_INTERNET_FORCE_RETRY; Cancel answers ERROR_CANCELLED. What was typed
// is wiped from memory once it is set; it is never logged.
#pragma once

#include "win32/window.h"
#include "win32/wininet.h"

#define ERROR_CANCELLED 1223L
#define ERROR_INTERNET_INCORRECT_PASSWORD 12014L
#define ERROR_INTERNET_FORCE_RETRY 12032L

#define FLAGS_ERROR_UI_FILTER_FOR_ERRORS 0x01u
#define FLAGS_ERROR_UI_FLAGS_CHANGE_OPTIONS 0x02u
#define FLAGS_ERROR_UI_FLAGS_GENERATE_DATA 0x04u
#define FLAGS_ERROR_UI_FLAGS_NO_UI 0x08u

namespace kt::inet {

// The question's caption and the ids of its fields (for a script that answers it).
inline constexpr char kPasswordDlgCaption[] = "Enter Network Password";
inline constexpr int kPasswordDlgUserName = 1001;
inline constexpr int kPasswordDlgPassword = 1002;
inline constexpr int kPasswordDlgPrompt = 1003;

}  // namespace kt::inet

// Only ERROR_INTERNET_INCORRECT_PASSWORD is asked about (ERROR_NOT_SUPPORTED
// for any other). With FLAGS_ERROR_UI_FILTER_FOR_ERRORS the request's status
// decides: nothing is asked (ERROR_SUCCESS) unless it is 401 or 407. With
// FLAGS_ERROR_UI_FLAGS_NO_UI nothing is shown (ERROR_CANCELLED). A handle that
// is not an answered request: the error of reading its status
// (HttpQueryInfoA). `lppvData` is not used.
DWORD InternetErrorDlg(HWND hWnd, HINTERNET hRequest, DWORD dwError, DWORD dwFlags, LPVOID* lppvData);
