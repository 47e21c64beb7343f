// CWinApp: the program's one application object.
//
//   class CTessarovalApp : public CWinApp {
//    public:
//     BOOL InitInstance() override;    // runs the client; FALSE ends it
//   };
//   CTessarovalApp theApp;
//   int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
//
// AfxWinMain sets the command line (the text after the program, m_lpCmdLine)
// and calls InitInstance; when that answers TRUE it runs the message loop
// (Run) until WM_QUIT. ExitInstance's result is the program's. OLE started
// by AfxOleInit (afx/afxdisp.h) ends after it.
#pragma once

#include <string>

#include "afx/wnd.h"

class CWinThread : public CCmdTarget {
 public:
  CWnd* m_pMainWnd = nullptr;

  virtual BOOL InitInstance() { return FALSE; }
  virtual int ExitInstance();
  // The message loop: until WM_QUIT, each message goes through
  // PreTranslateMessage, then is translated and dispatched.
  virtual int Run();
  // Offers the message to the permanent windows from its target up to the
  // main window.
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  // One message; FALSE on WM_QUIT.
  virtual BOOL PumpMessage();

 protected:
  int m_nExitCode = 0;
};

class CWinApp : public CWinThread {
 public:
  explicit CWinApp(LPCSTR lpszAppName = nullptr);
  ~CWinApp() override;

  LPCSTR m_pszAppName = nullptr;
  LPSTR m_lpCmdLine = nullptr;
  LPCSTR m_pszExeName = nullptr;
  HINSTANCE m_hInstance = nullptr;

  virtual BOOL InitApplication() { return TRUE; }
  // The three-dimensional look of controls: the only look there is.
  BOOL Enable3dControls() { return TRUE; }
  BOOL Enable3dControlsStatic() { return TRUE; }

  // Sets the program name and the command line from main's arguments.
  void SetCommandLine(int argc, const char* const* argv);

 private:
  std::string app_name_;
  std::string exe_name_;
  std::string command_line_;
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
LPCSTR AfxGetAppName();
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE hInstResource);
// Dialogs in the program may host the skin control: nothing to do here.
void AfxEnableControlContainer();
// A box owned by the main window, captioned with the program's name. Without
// an icon, OK boxes get the exclamation mark and Yes/No boxes the question mark.
int AfxMessageBox(LPCSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
// Runs the application object (see above).
int AfxWinMain(int argc, char** argv);
