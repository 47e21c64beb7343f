// The call-progress dialog (template 235, skinned with region 239): posts
// the direct call request to the service over HTTPS and shows its progress
// and outcome.
//
// The request runs on the internet client's worker threads; their status
// callback only posts WM_CALL_REQUEST_COMPLETE or WM_CALL_CONNECTION_CLOSED
// to the dialog that owns the request, found through the request's context
// in a table of live dialogs. A dialog leaves that table before it closes
// its handles and before its window goes, so a late notice reaches nothing.
//
// The answer's body is read on a thread of the dialog's own (the reader),
// never on the window thread: a server that sends its headers and then
// stalls, or trickles its body, cannot freeze the browser's window. The
// reader fills `answer_` and posts WM_CALL_ANSWER_READ the same way; the
// window thread looks at `answer_` only after joining it. The whole body
// has kAnswerTimeoutMs: then the handles are closed, which ends a read
// still waiting, and what arrived decides. Cancel closes them at once too.
#pragma once

#include <cstddef>
#include <thread>
#include <vector>

#include "SkinnedDialog.h"
#include "win32/gdi.h"
#include "win32/messages.h"
#include "win32/window.h"
#include "win32/wininet.h"

class CZoralToolbarCtrl;

inline constexpr UINT WM_CALL_REQUEST_COMPLETE = WM_USER + 1;
inline constexpr UINT WM_CALL_CONNECTION_CLOSED = WM_USER + 2;
inline constexpr UINT WM_CALL_ANSWER_READ = WM_USER + 3;

class CCallProgressDlg {
 public:
  // Timers: the close countdown, the waiting animation and the time the
  // answer's body may take.
  static constexpr UINT_PTR kCountdownTimer = 101;
  static constexpr UINT_PTR kWaitingTimer = 102;
  static constexpr UINT_PTR kAnswerTimer = 103;
  // Time-outs of the request (connect, send, receive of the headers): long
  // enough for the service to call the moderator back before it answers.
  static constexpr DWORD kRequestTimeoutMs = 60000;
  // The most of the answer's body that is read, and the most time it may
  // take from the headers on, however slowly it comes.
  static constexpr std::size_t kAnswerLimit = 64 * 1024;
  static constexpr DWORD kAnswerTimeoutMs = 30000;

  CCallProgressDlg();
  ~CCallProgressDlg();
  CCallProgressDlg(const CCallProgressDlg&) = delete;
  CCallProgressDlg& operator=(const CCallProgressDlg&) = delete;

  // The six call parameters (texts cut to their fields: server 63, own
  // number, extension and number to dial 20, PIN 20 characters). The server
  // may be written "host:port" to reach a port other than 443.
  void SetCallParameters(const char* server, const char* own_number, const char* own_extension,
                         const char* dial_number, const char* pin, int reseller_id);
  void SetToolbar(CZoralToolbarCtrl* toolbar) { toolbar_ = toolbar; }
  // Runs the dialog over `owner`; the result is not used.
  INT_PTR DoModal(HWND owner);

  // The request body for these values: each field percent-encoded. False
  // when it does not fit `size` bytes.
  static bool BuildRequestBody(const char* number, const char* dial_number, const char* pin, int reseller_id,
                               char* out, std::size_t size);
  // A number in the box's form "(818) 555-1212".
  static void DisplayForm(const char* number, char* out, std::size_t size);

 private:
  static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
  static void CALLBACK CallProgressStatusCallback(HINTERNET handle, DWORD_PTR context, DWORD status,
                                                  LPVOID info, DWORD length);

  INT_PTR OnMessage(UINT msg, WPARAM wparam, LPARAM lparam);
  void OnInitDialog();
  void OnShowWindow(bool shown);
  void OnTimer(UINT_PTR id);
  void StartRequest();
  void OnRequestComplete();
  // The body is read (or its time is up): what arrived decides the panel.
  void OnAnswerRead();
  void OnConnectionClosed();
  void EndCall();
  void CloseHandles();
  // Shows the overlays in `visible` and hides the other banners and strips.
  void ShowOverlays(std::initializer_list<int> visible);
  void ShowNumber(const char* number);
  void ShowInitiationFailed();
  void ShowNotCompleted();
  void ShowAnswer(const char* answer, std::size_t size);
  // The reader: reads `request`'s body into `out` (at most `capacity`
  // bytes), sets `*size`, and tells the dialog of `link` when it is done.
  static void ReadAnswer(HINTERNET request, char* out, std::size_t capacity, std::size_t* size,
                         DWORD_PTR link);
  void JoinReader();

  CZoralToolbarCtrl* toolbar_ = nullptr;
  CSkinnedDialog skin_;
  HWND m_hWnd = nullptr;
  char server_[64] = {};
  char own_number_[21] = {};
  char own_extension_[21] = {};
  char dial_number_[21] = {};
  char pin_[21] = {};
  int reseller_id_ = 0;
  char body_[256] = {};
  HINTERNET internet_ = nullptr;
  HINTERNET connection_ = nullptr;
  HINTERNET request_ = nullptr;
  // The reader and what it reads; `answer_` and `answer_size_` belong to it
  // until it is joined. `reading_` is the window thread's own.
  std::thread reader_;
  std::vector<char> answer_;
  std::size_t answer_size_ = 0;
  bool reading_ = false;
  int countdown_ = 0;
  int ticks_ = 0;
  bool started_ = false;
  // This dialog's key in the table of live dialogs (0: not in it).
  DWORD_PTR link_ = 0;
  HBITMAP pictures_[9] = {};
};
