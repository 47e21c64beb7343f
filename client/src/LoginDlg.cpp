// The log-in dialog: construction and teardown, the form, its two views,
// submission, cancel, showing, the sign-up link and the logo.
#include "client/LoginDlg.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "client/LogMessage.h"
#include "client/LoginEvents.h"
#include "client/Message.h"
#include "client/SkinControl.h"
#include "client/TessarovalApp.h"
#include "client/TessarovalDlg.h"
#include "client/Validation.h"
#include "win32/cursor.h"
#include "win32/images.h"
#include "win32/process.h"
#include "win32/sync.h"

using namespace kt::client;

namespace {

// Each control id is paired with the skin name that SkinControls applies in OnInitDialog. The
// progress text and the abort button are hidden in the entry view, but they are listed here so
// that both views are skinned.
const ControlSkin kLoginSkins[] = {
    {IDC_LOGIN_SIGNUP, "StaticDrk"},
    {IDC_LOGIN_PASSCODE_LABEL, "StaticDrk"},
    {IDC_LOGIN_USERID_LABEL, "StaticDrk"},
    {IDC_LOGIN_PROGRESS, "StaticDrk"},
    {IDC_LOGIN_AUTO, "CheckBoxDrk"},
    {IDOK, "ButtonDrk"},
    {IDCANCEL, "ButtonDrk"},
    {IDC_LOGIN_ABORT, "ButtonDrk"},
    {IDC_LOGIN_PASSCODE, "EditDrk"},
    {IDC_LOGIN_USERID, "EditDrk"},
    {IDC_LOGIN_RESELLER, "EditDrk"},
};

// The controls of the entry view (the reseller field apart).
constexpr UINT kEntryControls[] = {IDC_LOGIN_USERID,
                                   IDC_LOGIN_PASSCODE,
                                   IDC_LOGIN_USERID_LABEL,
                                   IDC_LOGIN_PASSCODE_LABEL,
                                   IDC_LOGIN_SIGNUP,
                                   IDC_LOGIN_AUTO,
                                   IDOK,
                                   IDCANCEL};

// These are character limits set through EM_LIMITTEXT. They keep typed text well inside
// FieldText's 128-byte buffer. A nine-digit reseller id is at most 999,999,999, which is below
// int's range, so from_chars in OnOK cannot overflow on typed digits.
constexpr int kUserIdMax = 63;
constexpr int kPasscodeMax = 20;
constexpr int kResellerMax = 9;

}  // namespace

// Clicks and the worker's posted WM_LOGIN_* messages are routed here. OK and Cancel reach the
// virtual OnOK and OnCancel overrides through CDialog rather than through this map.
BEGIN_MESSAGE_MAP(LoginDlg, CDialog)
ON_BN_CLICKED(IDC_LOGIN_ABORT, &LoginDlg::OnAbort)
ON_STN_CLICKED(IDC_LOGIN_SIGNUP, &LoginDlg::OnSignUp)
ON_WM_SHOWWINDOW()
ON_WM_PAINT()
ON_WM_DESTROY()
ON_MESSAGE(WM_LOGIN_SHOW, &LoginDlg::OnShowRequest)
ON_MESSAGE(WM_LOGIN_SUCCEEDED, &LoginDlg::OnSucceeded)
ON_MESSAGE(WM_LOGIN_REFUSED, &LoginDlg::OnRefused)
ON_MESSAGE(WM_LOGIN_SERVICE_UNAVAILABLE, &LoginDlg::OnServiceUnavailable)
ON_MESSAGE(WM_LOGIN_NETWORK_ERROR, &LoginDlg::OnNetworkError)
ON_MESSAGE(WM_LOGIN_CANCELLED, &LoginDlg::OnCancelled)
ON_MESSAGE(WM_LOGIN_TIMEOUT, &LoginDlg::OnTimeout)
ON_MESSAGE(WM_LOGIN_TESTING_NETWORK, &LoginDlg::OnTestingNetwork)
END_MESSAGE_MAP()

LoginDlg::LoginDlg(CTessarovalDlg& main)
    : LoginDialogPart(IDD_LOGIN, &main), m_main(main), m_session(main.Session()) {
  // The worker's first step, taken before it starts so that a submission
  // made at once (an automatic log-in) is never reset by it.
  for (int i = 0; i < kLoginEventCount; ++i) {
    // These handles belong to the main window. The destructor closes only m_hStop and the worker's
    // handle, never these.
    m_hEvents[i] = main.m_hLoginEvents[i];
    ResetEvent(m_hEvents[i]);
  }
  // This is a manual-reset event, created unsignaled. Once the destructor sets it, it stays set
  // until the worker has seen it.
  m_hStop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  // The worker receives this object's address, so it must end before the object does. The
  // destructor ensures this by waiting for it.
  m_hWorker = CreateThread(nullptr, 0, &LoginDlg::WorkerThread, this, 0, &m_dwWorkerId);
  if (!m_hWorker) LogMessage("@E The log-in worker could not be started (LoginDlg())");
}

// The order matters here. m_hStop is signaled, the worker is waited for, and only then are the
// handles closed. Closing m_hStop first would pull the handle out from under a worker that may
// still wait on it.
LoginDlg::~LoginDlg() {
  if (m_hWorker) {
    SetEvent(m_hStop);
    WaitForSingleObject(m_hWorker, INFINITE);
    CloseHandle(m_hWorker);
    m_hWorker = nullptr;
  }
  if (m_hStop) CloseHandle(m_hStop);
  if (m_hWnd) DestroyWindow();
}

// m_hPostTo is the window the worker posts its results to. It is set only once the window exists,
// and OnDestroy clears it again. The dialog starts in the entry view.
BOOL LoginDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_hPostTo.store(m_hWnd);
  SkinWindow(m_hWnd, "DialogBgdGry", 0);
  SkinControls(m_hWnd, kLoginSkins);
  if (m_signUpLink.SubclassDlgItem(IDC_LOGIN_SIGNUP, this)) {
    m_signUpLink.SetLinkCursor();
    m_signUpLink.SetFontUnderline(TRUE);
  }
  if (CWnd* progress = GetDlgItem(IDC_LOGIN_PROGRESS)) progress->ShowWindow(SW_HIDE);
  SendDlgItemMessageA(m_hWnd, IDC_LOGIN_PASSCODE, EM_LIMITTEXT, kPasscodeMax, 0);
  SendDlgItemMessageA(m_hWnd, IDC_LOGIN_USERID, EM_LIMITTEXT, kUserIdMax, 0);
  m_logo.LoadFile((InstallFolder() + "/logo.bmp").c_str());
  ShowFields(true);
  return TRUE;
}

// The saved passcode is always copied into m_szPasscode, but it appears in the field only when the
// saved auto-login flag is 1. Focus goes to the passcode field when a user id is known, and to the
// user id field otherwise.
void LoginDlg::LoadFields() {
  m_main.m_bManualUpdateCheck = 0;
  SetDlgItemText(IDOK, "Log In");
  std::string user_id;
  std::string passcode;
  const int loaded = m_main.LoadSavedLogin(user_id, passcode);
  const bool automatic = loaded && m_main.m_savedLogin.AutoLoginFlag() == 1;
  CopyField(m_szUserId, loaded ? user_id : "");
  CopyField(m_szPasscode, loaded ? passcode : "");
  CheckDlgButton(IDC_LOGIN_AUTO, automatic ? BST_CHECKED : BST_UNCHECKED);
  SetDlgItemText(IDC_LOGIN_USERID, m_szUserId);
  SetDlgItemText(IDC_LOGIN_PASSCODE, automatic ? m_szPasscode : "");
  if (m_szUserId[0] != '\0') {
    GotoDlgCtrl(GetDlgItem(IDC_LOGIN_PASSCODE));
    SendDlgItemMessageA(m_hWnd, IDC_LOGIN_PASSCODE, EM_SETSEL, 0, -1);
  } else {
    GotoDlgCtrl(GetDlgItem(IDC_LOGIN_USERID));
  }
  SetDlgItemText(IDC_LOGIN_RESELLER, std::to_string(m_main.m_settings.m_nResellerId).c_str());
  SendDlgItemMessageA(m_hWnd, IDC_LOGIN_RESELLER, EM_LIMITTEXT, kResellerMax, 0);
  SendDlgItemMessageA(m_hWnd, IDC_LOGIN_PASSCODE, EM_LIMITTEXT, kPasscodeMax, 0);
  SendDlgItemMessageA(m_hWnd, IDC_LOGIN_USERID, EM_LIMITTEXT, kUserIdMax, 0);
}

// This switches between the entry view and the progress view. The reseller field appears only in
// the entry view, and only when the settings ask for it. m_bProgress, which OnOK and OnCancel
// check, always mirrors the progress view.
void LoginDlg::ShowFields(bool entry) {
  const int show = entry ? SW_SHOW : SW_HIDE;
  for (UINT id : kEntryControls) {
    if (CWnd* control = GetDlgItem(static_cast<int>(id))) {
      control->ShowWindow(show);
      control->EnableWindow(entry ? TRUE : FALSE);
    }
  }
  if (CWnd* reseller = GetDlgItem(IDC_LOGIN_RESELLER)) {
    const bool shown = entry && m_main.m_settings.m_bShowResellerField;
    reseller->ShowWindow(shown ? SW_SHOW : SW_HIDE);
    reseller->EnableWindow(shown ? TRUE : FALSE);
  }
  if (CWnd* progress = GetDlgItem(IDC_LOGIN_PROGRESS)) progress->ShowWindow(entry ? SW_HIDE : SW_SHOW);
  if (CWnd* abort = GetDlgItem(IDC_LOGIN_ABORT)) {
    abort->ShowWindow(entry ? SW_HIDE : SW_SHOW);
    abort->EnableWindow(TRUE);
  }
  // Resetting this text means a later submission starts from it, not from the text that
  // OnTestingNetwork may have left.
  if (entry) SetDlgItemText(IDC_LOGIN_PROGRESS, "Logging In... Please wait...");
  m_bProgress = !entry;
  // The wait cursor of a submission ends with it.
  SetCursor(LoadCursorA(nullptr, IDC_ARROW));
}

// Text longer than 127 characters is cut off by the buffer.
std::string LoginDlg::FieldText(UINT id) const {
  char text[128] = {};
  GetDlgItemText(static_cast<int>(id), text, sizeof text);
  return text;
}

// The whole text of the rejected field is selected and the field is focused, so retyping replaces
// it.
void LoginDlg::RejectField(UINT id, const char* text) {
  MessageBox(text, "Log In", MB_ICONWARNING);
  SendDlgItemMessageA(m_hWnd, static_cast<int>(id), EM_SETSEL, 0, -1);
  if (CWnd* field = GetDlgItem(static_cast<int>(id))) field->SetFocus();
}

// Checks run in this order: user id, then passcode, then reseller id when its field is shown. The
// first failure stops the submission. The reseller text must also parse completely as an int:
// "00123" gives 123, while "12a" is refused.
void LoginDlg::OnOK() {
  if (m_bProgress) return;  // Enter while a log-in is under way
  const std::string user_id = FieldText(IDC_LOGIN_USERID);
  const int user_check = ValidateText(user_id);
  if (user_check != kValid) {
    RejectField(IDC_LOGIN_USERID,
                user_check == kEmpty
                    ? "Please enter your user id"
                    : "Your user id contains some invalid characters. \nPlease re-enter your user id.");
    return;
  }
  const std::string passcode = FieldText(IDC_LOGIN_PASSCODE);
  const int passcode_check = ValidateDigits(passcode);
  if (passcode_check == kEmpty) {
    RejectField(IDC_LOGIN_PASSCODE, "Please enter your passcode");
    return;
  }
  if (passcode_check != kValid) {
    RejectField(IDC_LOGIN_PASSCODE,
                "Your passcode contains some invalid digits. \nPlease re-enter your passcode.");
    return;
  }
  if (m_main.m_settings.m_bShowResellerField) {
    const std::string reseller = FieldText(IDC_LOGIN_RESELLER);
    const int reseller_check = ValidateDigits(reseller);
    if (reseller_check == kEmpty) {
      RejectField(IDC_LOGIN_RESELLER, "Please enter a reseller id");
      return;
    }
    int reseller_id = 0;
    const auto [end, error] =
        std::from_chars(reseller.data(), reseller.data() + reseller.size(), reseller_id);
    if (reseller_check != kValid || error != std::errc() || end != reseller.data() + reseller.size()) {
      RejectField(IDC_LOGIN_RESELLER,
                  "The reseller id contains some invalid characters. \nPlease re-enter the reseller id.");
      return;
    }
    m_main.SetResellerId(reseller_id);
  }
  // Clearing this stops OnShowWindow from submitting again.
  m_bAuto = 0;
  SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  SetServerInfo(m_main.m_settings.m_server.serverHost);
  CopyField(m_szUserId, user_id);
  CopyField(m_szPasscode, passcode);
  // The attempt is counted before it starts. OnSucceeded and OnCancelled reset the count to 0. At
  // 3 or more, CheckFailures in the failure handlers offers the trouble dialog.
  m_nFailures += 1;
  if (StartLogin() != 0) OnRefused(0, 0);
}

// The result events from kLoggedIn onward are reset, so the worker cannot take an earlier
// attempt's outcome for this one. The function returns 1 without a session or when the library
// refuses the log-in. Otherwise it switches to the progress view and signals the worker.
int LoginDlg::StartLogin() {
  for (int i = kLoggedIn; i < kLoginEventCount; ++i) ResetEvent(m_hEvents[i]);
  if (!m_session) return 1;
  std::string user_id = m_szUserId;
  if (m_session->Login(user_id, m_szPasscode, m_main.m_settings.m_nResellerId) != 0) return 1;
  ShowFields(false);
  SetWindowText("Logging in...");
  SetEvent(m_hEvents[kLoginRequest]);
  return 0;
}

// Any proxy type other than HTTP or SOCKS maps to a direct connection. Ports are read with atoi,
// so text that is not numeric gives port 0.
void LoginDlg::SetServerInfo(const char* host) {
  const ServerSettings& server = m_main.m_settings.m_server;
  int proxy_type = PROXY_DIRECT;
  if (server.proxyType == kHttpProxy) proxy_type = PROXY_HTTP;
  if (server.proxyType == kSocksProxy) proxy_type = PROXY_SOCKS;
  {
    // m_traceTarget is written only while m_targetLock is held.
    std::lock_guard<std::mutex> lock(m_targetLock);
    m_traceTarget = host;
  }
  if (!m_session) return;
  m_session->SetServerInfo(proxy_type, host, std::atoi(server.serverPort), server.proxyHost,
                           std::atoi(server.proxyPort), server.keepAliveSecs, server.keepAliveType);
}

bool LoginDlg::ProxyConfigured() const { return m_main.m_settings.m_server.proxyType != kNoProxy; }

// This only signals the worker. The dialog changes when one of the result messages arrives.
void LoginDlg::OnAbort() { SetEvent(m_hEvents[kLoginCancelled]); }

// Ending the dialog alone would leave the main window disabled, so it is re-enabled here.
void LoginDlg::Close() {
  EndDialog(IDCANCEL);
  m_main.EnableWindow(TRUE);
}

// Any automatic dial that was pending is dropped, and moderator setup, if unfinished, resumes once
// the dialog closes.
void LoginDlg::OnCancel() {
  if (m_bProgress) return;  // Escape while a log-in is under way: its own Cancel ends it
  Close();
  if (ConferencePanel* panel = m_main.Panel()) {
    panel->SelectFirstRowUnlessOtherSelected();
    panel->Invalidate();
  }
  if (m_main.ConnectionState() == kStateLoggedOut) SetTrayTip("Logged Out");
  m_main.m_nPendingAutoDial = 0;
  if (ConferencePanel* panel = m_main.Panel(); panel && panel->ModeratorSetupIncomplete()) {
    panel->OnModeratorSetup();
  }
}

// When m_bAuto is 1, showing the dialog submits it at once. OnOK clears the flag, so this happens
// only once.
void LoginDlg::OnShowWindow(BOOL bShow, UINT nStatus) {
  CDialog::OnShowWindow(bShow, nStatus);
  if (!bShow) return;
  if (CWnd* field = GetDlgItem(FieldText(IDC_LOGIN_USERID).empty() ? IDC_LOGIN_USERID : IDC_LOGIN_PASSCODE)) {
    field->SetFocus();
  }
  SetForegroundWindow();
  SetActiveWindow();
  m_main.BringToForeground();
  if (m_bAuto == 1) OnOK();
}

void LoginDlg::OnSignUp() {
  ShellExecuteA(m_hWnd, "open", m_main.m_settings.m_szSignUpURL, nullptr, nullptr, SW_SHOWNORMAL);
}

// The logo is centered across the client area, and its top sits a tenth of its height below the
// edge. For example, with a 320-pixel client width and a 200×50 logo, it is drawn at (60, 5).
void LoginDlg::OnPaint() {
  CPaintDC dc(this);
  if (!m_logo.m_pPicture) return;
  RECT client{};
  GetClientRect(&client);
  const int x = client.left + (client.right - client.left - m_logo.m_Width) / 2;
  const int y = client.top + m_logo.m_Height / 10;
  m_logo.Paint(&dc, x, y, m_logo.m_Width, m_logo.m_Height, 0, 0);
}

// The tip reads "<app name> - <status>", and snprintf cuts it to 127 characters.
void LoginDlg::SetTrayTip(const char* status) {
  char tip[128];
  std::snprintf(tip, sizeof tip, "%s - %s", m_main.m_settings.m_szAppName, status);
  m_main.m_tray.SetTipText(tip);
}
