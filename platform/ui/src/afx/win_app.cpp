/*
 * Runs the application object. The CWinApp constructor stores the one application in a global that
 * the Afx accessor functions read. AfxWinMain gives it the command line, calls InitApplication and
 * InitInstance, then runs the message loop or just ExitInstance, and ends OLE. Each message in the
 * loop passes through PreTranslateMessage before it is translated and dispatched. The resource
 * handle is kept separately and falls back to the instance handle.
 */
#include "afx/win_app.h"

#include <atomic>
#include <filesystem>

#include "afx/afxdisp.h"
#include "win32/process.h"

namespace {

CWinApp* g_app = nullptr;  // set once, by the one application object
std::atomic<HINSTANCE> g_resources{nullptr};

}  // namespace

int CWinThread::ExitInstance() { return m_nExitCode; }

BOOL CWinThread::PreTranslateMessage(MSG* pMsg) {
  HWND main = m_pMainWnd ? m_pMainWnd->m_hWnd : nullptr;
  // Offers the message to each window from its target up to the root of the main window.
  if (CWnd::WalkPreTranslateTree(main, pMsg)) return TRUE;
  // The main window also sees what is meant for windows outside it.
  if (main && ::GetAncestor(pMsg->hwnd, GA_ROOT) != main) {
    if (CWnd* wnd = CWnd::FromHandlePermanent(main); wnd && wnd->PreTranslateMessage(pMsg)) return TRUE;
  }
  return FALSE;
}

BOOL CWinThread::PumpMessage() {
  MSG msg;
  // GetMessage returns 0 on WM_QUIT and -1 on error, and both end the loop. The wParam is kept as
  // the exit code that ExitInstance returns.
  if (::GetMessageA(&msg, nullptr, 0, 0) <= 0) {
    m_nExitCode = static_cast<int>(msg.wParam);
    return FALSE;
  }
  if (!PreTranslateMessage(&msg)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
  return TRUE;
}

int CWinThread::Run() {
  while (PumpMessage()) {
  }
  return ExitInstance();
}

CWinApp::CWinApp(LPCSTR lpszAppName) {
  if (lpszAppName) {
    // m_pszAppName points into app_name_, so any later change to app_name_ must re-point it, as
    // SetCommandLine does.
    app_name_ = lpszAppName;
    m_pszAppName = app_name_.c_str();
  }
  m_lpCmdLine = command_line_.data();
  g_app = this;
}

CWinApp::~CWinApp() {
  if (g_app == this) g_app = nullptr;
}

void CWinApp::SetCommandLine(int argc, const char* const* argv) {
  if (argc > 0 && argv && argv[0]) {
    // stem drops the directory and the extension: "C:\tools\demo.exe" gives "demo".
    exe_name_ = std::filesystem::path(argv[0]).stem().string();
    m_pszExeName = exe_name_.c_str();
    // A name given to the constructor wins over the exe name.
    if (app_name_.empty()) app_name_ = exe_name_;
    m_pszAppName = app_name_.c_str();
  }
  command_line_ = kt::process::CommandLineFromArgs(argc, argv);
  // The pointer is taken again because assigning command_line_ may have moved its buffer.
  m_lpCmdLine = command_line_.data();
}

CWinApp* AfxGetApp() { return g_app; }

CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }

LPCSTR AfxGetAppName() { return g_app && g_app->m_pszAppName ? g_app->m_pszAppName : ""; }

HINSTANCE AfxGetInstanceHandle() { return g_app ? g_app->m_hInstance : nullptr; }

HINSTANCE AfxGetResourceHandle() {
  HINSTANCE resources = g_resources.load();
  return resources ? resources : AfxGetInstanceHandle();
}

void AfxSetResourceHandle(HINSTANCE hInstResource) { g_resources.store(hInstResource); }

void AfxEnableControlContainer() {}

int AfxMessageBox(LPCSTR lpszText, UINT nType, UINT) {
  // An icon is added only when the caller chose none: MB_OK gets an exclamation and MB_YESNO a
  // question mark, while other types stay unchanged. The third argument is ignored.
  if ((nType & MB_ICONMASK) == 0) {
    switch (nType & MB_TYPEMASK) {
      case MB_OK:
      case MB_OKCANCEL:
      case MB_ABORTRETRYIGNORE:
        nType |= MB_ICONEXCLAMATION;
        break;
      case MB_YESNO:
      case MB_YESNOCANCEL:
        nType |= MB_ICONQUESTION;
        break;
      default:
        break;
    }
  }
  CWnd* owner = CWnd::GetSafeOwner(nullptr);
  return ::MessageBoxA(owner ? owner->m_hWnd : nullptr, lpszText, AfxGetAppName(), nType);
}

int AfxWinMain(int argc, char** argv) {
  CWinApp* app = AfxGetApp();
  if (!app) return -1;
  app->SetCommandLine(argc, argv);
  // If either init step fails, Run never starts and ExitInstance's value is returned.
  const int result = !app->InitApplication() || !app->InitInstance() ? app->ExitInstance() : app->Run();
  AfxOleTerm();
  return result;
}
