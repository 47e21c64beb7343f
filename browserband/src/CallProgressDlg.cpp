/*
 * Runs the call-progress dialog: on its first showing it posts the call request asynchronously
 * over HTTPS, animates a waiting strip, and turns the outcome into a banner, a shown number and
 * the button's text. Internet status notices and the reader thread never touch the dialog object;
 * they post messages through a mutex-guarded table from a per-dialog link key to its window, so a
 * dialog that has left the table receives nothing. On status 200 the body is read on a separate
 * thread under a timer, and whichever of the reader's notice and the timer comes first decides.
 * EndCall leaves the table before it closes the handles and joins the reader.
 */
#include "CallProgressDlg.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string_view>
#include <vector>

#include "CallSettings.h"
#include "ZoralPluginResources.h"
#include "win32/controls.h"
#include "win32/dialog.h"
#include "win32/images.h"
#include "win32/message_box.h"

namespace {

template <std::size_t N>
void CopyField(char (&field)[N], const char* text) {
  // A null text gives an empty field; strncpy does not terminate a text of N - 1 characters or
  // more, so the next line does.
  std::strncpy(field, text ? text : "", N - 1);
  field[N - 1] = '\0';
}

// The dialogs whose requests may still report, by the requests' context.
std::mutex g_links_mu;  // guards g_links
// Entries are added in OnInitDialog and erased in EndCall, both under g_links_mu.
std::map<DWORD_PTR, HWND> g_links;
// Starts at 1 so that a key of 0 can mean "not in the table".
std::atomic<DWORD_PTR> g_next_link{1};

// Posts `message` to the live dialog of `link`; nothing when it has gone.
void PostToDialog(DWORD_PTR link, UINT message) {
  // The post happens under the lock, so a dialog cannot leave the table between the lookup and the
  // post.
  std::lock_guard<std::mutex> g(g_links_mu);
  const auto it = g_links.find(link);
  if (it != g_links.end()) PostMessageA(it->second, message, 0, 0);
}

// The banners and strips that lie over the background.
constexpr int kOverlays[] = {IDC_PROGRESS_FAILED_BANNER, IDC_PROGRESS_NOT_COMPLETED_BANNER,
                             IDC_PROGRESS_WAITING_1,     IDC_PROGRESS_WAITING_2,
                             IDC_PROGRESS_CONNECTING_1,  IDC_PROGRESS_CONNECTING_2,
                             IDC_PROGRESS_CONNECTING_3,  IDC_PROGRESS_TRY_AGAIN};

// Each picture control with its bitmap.
struct PictureOf {
  int control;
  UINT bitmap;
};
constexpr PictureOf kPictureOf[] = {
    {IDC_PROGRESS_BACKGROUND, IDB_PROGRESS_BACKGROUND},
    {IDC_PROGRESS_FAILED_BANNER, IDB_PROGRESS_FAILED_BANNER},
    {IDC_PROGRESS_NOT_COMPLETED_BANNER, IDB_PROGRESS_NOT_COMPLETED_BANNER},
    {IDC_PROGRESS_WAITING_1, IDB_PROGRESS_WAITING_1},
    {IDC_PROGRESS_WAITING_2, IDB_PROGRESS_WAITING_2},
    {IDC_PROGRESS_CONNECTING_1, IDB_PROGRESS_CONNECTING_1},
    {IDC_PROGRESS_CONNECTING_2, IDB_PROGRESS_CONNECTING_2},
    {IDC_PROGRESS_CONNECTING_3, IDB_PROGRESS_CONNECTING_3},
    {IDC_PROGRESS_TRY_AGAIN, IDB_PROGRESS_TRY_AGAIN},
};

// The message box for the statuses that have one; null for the others.
const char* StatusMessage(int status) {
  switch (status) {
    case 400:
      return "400 Bad Request";
    case 403:
      return "403 Forbidden";
    case 404:
      return "404 Not Found";
    case 408:
      return "408 Request Timeout";
    case 500:
      return "500 Internal Server Error";
    default:
      return nullptr;
  }
}

// Appends `value` percent-encoded (letters, digits and "-._~" as they are).
bool AppendEncoded(char* out, std::size_t size, std::size_t& used, const char* value) {
  // Each byte that is not plain becomes '%' and its two hex digits, high nibble first: a space
  // gives "%20".
  static const char kHex[] = "0123456789ABCDEF";
  for (const char* p = value; *p != '\0'; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    const bool plain =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || std::strchr("-._~", c);
    const std::size_t need = plain ? 1 : 3;
    // The test uses >= so that a byte always stays free for the terminator; on overflow the output
    // is left partly written and false is returned.
    if (used + need >= size) return false;
    if (plain) {
      out[used++] = static_cast<char>(c);
    } else {
      out[used++] = '%';
      out[used++] = kHex[c >> 4];
      out[used++] = kHex[c & 0x0F];
    }
  }
  out[used] = '\0';
  return true;
}

bool AppendText(char* out, std::size_t size, std::size_t& used, const char* text) {
  const std::size_t length = std::strlen(text);
  // Fails unless the text and its terminator fit after `used`.
  if (used + length >= size) return false;
  std::memcpy(out + used, text, length + 1);
  used += length;
  return true;
}

// Splits "host" or "host:port" (port 1 to 65535); the host alone takes 443.
void SplitServer(const char* server, char* host, std::size_t size, INTERNET_PORT& port) {
  port = INTERNET_DEFAULT_HTTPS_PORT;
  // Cut to `size` - 1 characters; the host keeps the whole text when no valid port follows.
  std::snprintf(host, size, "%s", server);
  char* colon = std::strchr(host, ':');
  // No colon, or more than one, keeps port 443 and the whole text as the host.
  if (colon == nullptr || std::strchr(colon + 1, ':') != nullptr) return;
  unsigned long value = 0;
  const char* digits = colon + 1;
  // An empty port or one of more than five digits is rejected, which also keeps `value` from
  // overflowing.
  if (*digits == '\0' || std::strlen(digits) > 5) return;
  for (const char* p = digits; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return;
    value = value * 10 + static_cast<unsigned long>(*p - '0');
  }
  // Ports 0 and above 65535 are rejected; only a valid port cuts the host at the colon:
  // "host:8443" gives "host" and 8443, "host:70000" keeps "host:70000" and 443.
  if (value == 0 || value > 65535) return;
  *colon = '\0';
  port = static_cast<INTERNET_PORT>(value);
}

}  // namespace

CCallProgressDlg::CCallProgressDlg() = default;

CCallProgressDlg::~CCallProgressDlg() {
  // Leaves the table, closes the handles and joins the reader before the bitmaps go.
  EndCall();
  for (HBITMAP& picture : pictures_) {
    if (picture != nullptr) DeleteObject(picture);
    picture = nullptr;
  }
  WipeSecret(pin_, sizeof pin_);
  WipeSecret(body_, sizeof body_);
}

void CCallProgressDlg::SetCallParameters(const char* server, const char* own_number,
                                         const char* own_extension, const char* dial_number, const char* pin,
                                         int reseller_id) {
  // Each text is cut to its field's size less one; a null pointer gives an empty field.
  CopyField(server_, server);
  CopyField(own_number_, own_number);
  CopyField(own_extension_, own_extension);
  CopyField(dial_number_, dial_number);
  CopyField(pin_, pin);
  reseller_id_ = reseller_id;
}

bool CCallProgressDlg::BuildRequestBody(const char* number, const char* dial_number, const char* pin,
                                        int reseller_id, char* out, std::size_t size) {
  // With size 0 not even a terminator fits.
  if (size == 0) return false;
  std::size_t used = 0;
  out[0] = '\0';
  char reseller[16];
  std::snprintf(reseller, sizeof reseller, "%d", reseller_id);
  // The appends stop at the first that does not fit, with `used` carried through; the result reads
  // "number=...&dialnumber=...&pin=...&resellid=N" with the three texts percent-encoded.
  const bool fits = AppendText(out, size, used, "number=") && AppendEncoded(out, size, used, number) &&
                    AppendText(out, size, used, "&dialnumber=") &&
                    AppendEncoded(out, size, used, dial_number) && AppendText(out, size, used, "&pin=") &&
                    AppendEncoded(out, size, used, pin) && AppendText(out, size, used, "&resellid=") &&
                    AppendText(out, size, used, reseller);
  // A partial body may hold part of the PIN, so it is passed to WipeSecret before false is
  // returned.
  if (!fits) WipeSecret(out, size);
  return fits;
}

void CCallProgressDlg::DisplayForm(const char* number, char* out, std::size_t size) {
  const std::size_t length = std::strlen(number);
  // Up to three characters go in the brackets, up to three after them, and at most four after the
  // dash.
  const std::size_t first = length < 3 ? length : 3;
  const std::size_t second = length < 6 ? length - first : 3;
  const std::size_t last_at = first + second;
  const std::size_t last = length - last_at < 4 ? length - last_at : 4;
  // The last four characters of the number, as the format takes them.
  const std::size_t tail = length >= last_at + 4 ? length - 4 : last_at;
  std::snprintf(out, size, "(%.*s) %.*s-%.*s", static_cast<int>(first), number, static_cast<int>(second),
                number + first, static_cast<int>(last), number + tail);
}

INT_PTR CCallProgressDlg::DoModal(HWND owner) {
  RegisterBandResources();
  // `this` reaches DialogProc as the WM_INITDIALOG parameter.
  return DialogBoxParamA(BandModule(), MAKEINTRESOURCEA(IDD_CALL_PROGRESS), owner,
                         &CCallProgressDlg::DialogProc, reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK CCallProgressDlg::DialogProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_INITDIALOG) {
    auto* self = reinterpret_cast<CCallProgressDlg*>(lparam);
    // Stores the object in the window so later messages find it; messages that come before
    // WM_INITDIALOG find null and get default handling.
    SetWindowLongPtrA(hwnd, DWLP_USER, lparam);
    self->m_hWnd = hwnd;
    self->OnInitDialog();
    return TRUE;
  }
  auto* self = reinterpret_cast<CCallProgressDlg*>(GetWindowLongPtrA(hwnd, DWLP_USER));
  if (self == nullptr) return FALSE;
  return self->OnMessage(msg, wparam, lparam);
}

void CALLBACK CCallProgressDlg::CallProgressStatusCallback(HINTERNET, DWORD_PTR context, DWORD status, LPVOID,
                                                           DWORD) {
  // Only these two statuses are forwarded; the context is the link key that StartRequest gave to
  // the connection and the request.
  UINT message = 0;
  if (status == INTERNET_STATUS_REQUEST_COMPLETE) {
    message = WM_CALL_REQUEST_COMPLETE;
  } else if (status == INTERNET_STATUS_CONNECTION_CLOSED) {
    message = WM_CALL_CONNECTION_CLOSED;
  } else {
    return;
  }
  PostToDialog(context, message);
}

INT_PTR CCallProgressDlg::OnMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  INT_PTR result = 0;
  // The skin sees each message first and may consume it with its own result.
  if (skin_.HandleMessage(m_hWnd, msg, wparam, lparam, &result)) return result;
  switch (msg) {
    case WM_SHOWWINDOW:
      OnShowWindow(wparam != 0);
      // FALSE lets the default handling of WM_SHOWWINDOW go on.
      return FALSE;
    case WM_TIMER:
      OnTimer(static_cast<UINT_PTR>(wparam));
      return TRUE;
    case WM_CALL_REQUEST_COMPLETE:
      OnRequestComplete();
      return TRUE;
    case WM_CALL_CONNECTION_CLOSED:
      OnConnectionClosed();
      return TRUE;
    case WM_CALL_ANSWER_READ:
      OnAnswerRead();
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) {
        // Button 1 closes the request only while it reads "Cancel"; after
        // the answer the handles are closed already. Either way nothing is
        // left open when the dialog ends.
        EndCall();
        EndDialog(m_hWnd, LOWORD(wparam));
        return TRUE;
      }
      return FALSE;
    case WM_DESTROY:
      EndCall();
      return FALSE;
    default:
      return FALSE;
  }
}

void CCallProgressDlg::OnInitDialog() {
  {
    std::lock_guard<std::mutex> g(g_links_mu);
    // The key is taken and the window entered under one lock, before any request can exist with
    // that key.
    link_ = g_next_link.fetch_add(1);
    g_links[link_] = m_hWnd;
  }
  // kPictureOf has nine entries, one for each slot of pictures_; the bitmaps are kept so the
  // destructor can delete them.
  for (std::size_t i = 0; i < std::size(kPictureOf); ++i) {
    pictures_[i] = LoadBitmapA(BandModule(), MAKEINTRESOURCEA(kPictureOf[i].bitmap));
    SendDlgItemMessageA(m_hWnd, kPictureOf[i].control, STM_SETIMAGE, IMAGE_BITMAP,
                        reinterpret_cast<LPARAM>(pictures_[i]));
  }
  // The first waiting strip is the panel shown while the request runs.
  ShowOverlays({IDC_PROGRESS_WAITING_1});
  SetDlgItemTextA(m_hWnd, IDOK, "Cancel");
  skin_.InitSkin(m_hWnd, IDC_PROGRESS_BACKGROUND, IDR_PROGRESS_REGION);
}

void CCallProgressDlg::OnShowWindow(bool shown) {
  // Only the first showing starts the call: the window may be shown again.
  if (!shown || started_) return;
  started_ = true;
  ShowNumber(own_number_);
  // The waiting animation ticks each second until a reply, a failure or a closed connection stops
  // it.
  SetTimer(m_hWnd, kWaitingTimer, 1000, nullptr);
  ticks_ = 0;
  StartRequest();
}

void CCallProgressDlg::OnTimer(UINT_PTR id) {
  if (id == kWaitingTimer) {
    ++ticks_;
    // Odd ticks show the second strip over the first; even ticks hide it again, so the strip
    // alternates each second.
    if (ticks_ % 2 == 1) {
      ShowWindow(GetDlgItem(m_hWnd, IDC_PROGRESS_WAITING_2), SW_SHOW);
    } else {
      ShowWindow(GetDlgItem(m_hWnd, IDC_PROGRESS_WAITING_2), SW_HIDE);
      ShowWindow(GetDlgItem(m_hWnd, IDC_PROGRESS_WAITING_1), SW_SHOW);
    }
  } else if (id == kAnswerTimer) {
    OnAnswerRead();
  } else if (id == kCountdownTimer) {
    // From 5 the ticks give 4 (first strip), 3 and 2 (second strip), 1 and 0 (third strip), and
    // the dialog ends with IDOK on the fifth tick.
    --countdown_;
    if (countdown_ >= 4) {
      ShowOverlays({IDC_PROGRESS_CONNECTING_1});
    } else if (countdown_ >= 2) {
      ShowOverlays({IDC_PROGRESS_CONNECTING_2});
    } else {
      ShowOverlays({IDC_PROGRESS_CONNECTING_3});
    }
    if (countdown_ <= 0) {
      KillTimer(m_hWnd, kCountdownTimer);
      EndCall();
      EndDialog(m_hWnd, IDOK);
    }
  }
}

void CCallProgressDlg::StartRequest() {
  internet_ =
      InternetOpenA("ZentrimaxAgent", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, INTERNET_FLAG_ASYNC);
  // Here and at each early return below the waiting panel stays and the handles opened so far stay
  // until EndCall closes them.
  if (internet_ == nullptr) return;  // the waiting panel stays until Cancel
  InternetSetStatusCallback(internet_, &CCallProgressDlg::CallProgressStatusCallback);
  for (DWORD option : {INTERNET_OPTION_CONNECT_TIMEOUT, INTERNET_OPTION_SEND_TIMEOUT,
                       INTERNET_OPTION_RECEIVE_TIMEOUT, INTERNET_OPTION_DATA_SEND_TIMEOUT}) {
    DWORD ms = kRequestTimeoutMs;
    InternetSetOptionA(internet_, option, &ms, sizeof ms);
  }
  // No wait for the body is longer than the body's whole time.
  DWORD body_ms = kAnswerTimeoutMs;
  InternetSetOptionA(internet_, INTERNET_OPTION_DATA_RECEIVE_TIMEOUT, &body_ms, sizeof body_ms);
  char host[sizeof server_] = {};
  INTERNET_PORT port = INTERNET_DEFAULT_HTTPS_PORT;
  SplitServer(server_, host, sizeof host, port);
  // link_ as context makes each status notice of this connection and its request name this dialog.
  connection_ = InternetConnectA(internet_, host, port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, link_);
  if (connection_ == nullptr) return;
  request_ =
      HttpOpenRequestA(connection_, "POST", "kelmodial", nullptr, nullptr, nullptr,
                       INTERNET_FLAG_SECURE | INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, link_);
  if (request_ == nullptr) return;
  // The callback is set on the request handle as well as on the internet handle.
  InternetSetStatusCallback(request_, &CCallProgressDlg::CallProgressStatusCallback);

  static const char kHeaders[] = "Content-Type: application/x-www-form-urlencoded";
  BOOL sent = FALSE;
  DWORD error = ERROR_INVALID_PARAMETER;
  // When the body does not fit, `error` stays ERROR_INVALID_PARAMETER and the failed banner is
  // shown below.
  if (BuildRequestBody(own_number_, dial_number_, pin_, reseller_id_, body_, sizeof body_)) {
    sent = HttpSendRequestA(request_, kHeaders, static_cast<DWORD>(std::strlen(kHeaders)), body_,
                            static_cast<DWORD>(std::strlen(body_)));
    error = sent ? ERROR_SUCCESS : GetLastError();
  }
  // The request holds its own copy: ours, with the PIN in it, goes.
  WipeSecret(body_, sizeof body_);
  // ERROR_IO_PENDING means the asynchronous send is under way; its end comes as
  // INTERNET_STATUS_REQUEST_COMPLETE through the callback.
  if (sent || error == ERROR_IO_PENDING) return;
  // The button keeps "Cancel", so pressing it closes the handles.
  KillTimer(m_hWnd, kWaitingTimer);
  ShowNumber(own_number_);
  ShowOverlays({IDC_PROGRESS_FAILED_BANNER, IDC_PROGRESS_TRY_AGAIN});
}

// Runs on the reader thread and is static: it reaches the dialog's buffers only through the
// pointers passed in, and the dialog only through its link.
void CCallProgressDlg::ReadAnswer(HINTERNET request, char* out, std::size_t capacity, std::size_t* size,
                                  DWORD_PTR link) {
  // The whole body up to `capacity`, however it arrives; a read still
  // waiting ends when the window thread closes the handles.
  constexpr std::size_t kPiece = 4096;
  std::size_t used = 0;
  while (used < capacity) {
    DWORD got = 0;
    const auto want = static_cast<DWORD>(std::min(kPiece, capacity - used));
    // A failed read, a read of zero bytes (the end of the body) or a full buffer ends the loop.
    if (!InternetReadFile(request, out + used, want, &got) || got == 0) break;
    used += got;
  }
  *size = used;
  // `*size` is set before the notice; if the dialog has left the table the notice goes nowhere and
  // EndCall's join still ends the thread.
  PostToDialog(link, WM_CALL_ANSWER_READ);
}

void CCallProgressDlg::JoinReader() {
  if (reader_.joinable()) reader_.join();
}

void CCallProgressDlg::OnRequestComplete() {
  // request_ is null once the handles are closed; reading_ is true once the reader has been
  // started for this reply.
  if (request_ == nullptr || reading_) return;  // closed meanwhile, or seen already: nothing changes
  KillTimer(m_hWnd, kWaitingTimer);
  char status_text[33] = {};
  DWORD length = sizeof status_text;
  // The status code comes back as decimal text; a failed query counts as a failed initiation.
  if (!HttpQueryInfoA(request_, HTTP_QUERY_STATUS_CODE, status_text, &length, nullptr)) {
    ShowInitiationFailed();
  } else {
    const int status = std::atoi(status_text);
    if (status == 200) {
      // The body comes on the reader; the handles stay open until it is read.
      answer_.assign(kAnswerLimit, '\0');
      answer_size_ = 0;
      reading_ = true;
      // Whichever of this timer and the reader's notice comes first ends the read through
      // OnAnswerRead.
      SetTimer(m_hWnd, kAnswerTimer, kAnswerTimeoutMs, nullptr);
      reader_ = std::thread(&CCallProgressDlg::ReadAnswer, request_, answer_.data(), answer_.size(),
                            &answer_size_, link_);
      return;
    }
    // Statuses without a message text still show the not-completed panel.
    if (const char* message = StatusMessage(status)) {
      MessageBoxA(m_hWnd, message, "Call Not Completed", MB_OK | MB_ICONWARNING);
    }
    ShowNotCompleted();
  }
  CloseHandles();
}

void CCallProgressDlg::OnAnswerRead() {
  // The reader's notice and the answer timer both land here; reading_ lets only the first of them
  // act.
  if (!reading_) return;  // decided already (the time was up, or the dialog ends)
  reading_ = false;
  KillTimer(m_hWnd, kAnswerTimer);
  // Ends a read still waiting (the time is up), so the join is short.
  CloseHandles();
  JoinReader();
  // After the join answer_size_ holds what arrived, possibly only part of the body or nothing.
  ShowAnswer(answer_.data(), answer_size_);
}

void CCallProgressDlg::ShowAnswer(const char* answer, std::size_t size) {
  const std::string_view text(answer, size);
  // Checks run in order: an empty body, then the success text, then the two failure texts; any
  // other body counts as not completed.
  if (text.empty()) {
    ShowNotCompleted();
  } else if (text.find("Call Initiated Successfully") != std::string_view::npos) {
    ShowNumber(dial_number_);
    ShowOverlays({IDC_PROGRESS_CONNECTING_1});
    SetDlgItemTextA(m_hWnd, IDOK, "Close");
    // The countdown in OnTimer ends the dialog after five ticks.
    countdown_ = 5;
    SetTimer(m_hWnd, kCountdownTimer, 1000, nullptr);
  } else if (text.find("Illegal Call Parameters") != std::string_view::npos ||
             text.find("No Answer from Moderator") != std::string_view::npos) {
    ShowInitiationFailed();
  } else {
    ShowNotCompleted();
  }
}

void CCallProgressDlg::OnConnectionClosed() {
  KillTimer(m_hWnd, kWaitingTimer);
  // A reader still running then ends its read; its notice still reaches OnAnswerRead, since the
  // dialog stays in the table.
  CloseHandles();
}

void CCallProgressDlg::EndCall() {
  // Leaving the table first means a notice from a worker or the reader arriving from here on posts
  // nothing.
  if (link_ != 0) {
    std::lock_guard<std::mutex> g(g_links_mu);
    g_links.erase(link_);
    link_ = 0;
  }
  // Closing the handles ends the reader's read at once.
  CloseHandles();
  // A second call finds link_ at 0, null handles and no thread to join, so it only repeats the
  // timer kills and EndSkin.
  JoinReader();
  reading_ = false;
  // The destructor may run after the window is gone, when its timers need no killing.
  if (m_hWnd != nullptr && IsWindow(m_hWnd)) {
    KillTimer(m_hWnd, kWaitingTimer);
    KillTimer(m_hWnd, kCountdownTimer);
    KillTimer(m_hWnd, kAnswerTimer);
  }
  skin_.EndSkin();
}

void CCallProgressDlg::CloseHandles() {
  // Closing the internet handle also closes the connection and the request
  // (and waits for the request's worker).
  if (internet_ != nullptr) InternetCloseHandle(internet_);
  internet_ = connection_ = request_ = nullptr;
}

void CCallProgressDlg::ShowOverlays(std::initializer_list<int> visible) {
  for (int id : kOverlays) {
    bool show = false;
    // Each of the eight overlays is shown exactly when it is listed in `visible`.
    for (int v : visible) show = show || v == id;
    ShowWindow(GetDlgItem(m_hWnd, id), show ? SW_SHOW : SW_HIDE);
  }
}

void CCallProgressDlg::ShowNumber(const char* number) {
  // Forty bytes hold the longest form a 20-character number gives, "(xxx) xxx-xxxx".
  char shown[40];
  DisplayForm(number, shown, sizeof shown);
  SetDlgItemTextA(m_hWnd, IDC_PROGRESS_NUMBER, shown);
}

// Shows the caller's own number, the failed banner and the try-again strip.
void CCallProgressDlg::ShowInitiationFailed() {
  ShowNumber(own_number_);
  ShowOverlays({IDC_PROGRESS_FAILED_BANNER, IDC_PROGRESS_TRY_AGAIN});
  SetDlgItemTextA(m_hWnd, IDOK, "Close");
}

// Shows the number dialled, the not-completed banner and the try-again strip.
void CCallProgressDlg::ShowNotCompleted() {
  ShowNumber(dial_number_);
  ShowOverlays({IDC_PROGRESS_NOT_COMPLETED_BANNER, IDC_PROGRESS_TRY_AGAIN});
  SetDlgItemTextA(m_hWnd, IDOK, "Close");
}
