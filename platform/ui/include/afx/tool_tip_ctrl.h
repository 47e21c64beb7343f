// CToolTipCtrl: the class library's tooltip control
// (win32/common_controls.h). A tool is a child window (its text asked for
// with TTN_NEEDTEXT when given as LPSTR_TEXTCALLBACK) or an id within a
// window. Tests see a tip with kt::ui::HoverToolTip.
#pragma once

#include <string>

#include "afx/wnd.h"
#include "win32/common_controls.h"

class CToolTipCtrl : public CWnd {
 public:
  using CWnd::Create;
  // A popup owned by pParentWnd.
  BOOL Create(CWnd* pParentWnd, DWORD dwStyle = 0);

  void Activate(BOOL bActivate) { SendMessage(TTM_ACTIVATE, static_cast<WPARAM>(bActivate)); }
  // Without an id and a rectangle the tool is the window pWnd itself
  // (TTF_IDISHWND, asked for through pWnd's parent); otherwise it is id
  // nIDTool within pWnd.
  BOOL AddTool(CWnd* pWnd, LPCSTR lpszText = LPSTR_TEXTCALLBACK, LPCRECT lpRectTool = nullptr,
               UINT_PTR nIDTool = 0);
  void DelTool(CWnd* pWnd, UINT_PTR nIDTool = 0);
  void UpdateTipText(LPCSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool = 0);
  void GetText(std::string& str, CWnd* pWnd, UINT_PTR nIDTool = 0) const;
  int GetToolCount() const { return static_cast<int>(SendMessage(TTM_GETTOOLCOUNT)); }
  void RelayEvent(LPMSG lpMsg) { SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(lpMsg)); }
  int SetMaxTipWidth(int iWidth) { return static_cast<int>(SendMessage(TTM_SETMAXTIPWIDTH, 0, iWidth)); }
  void SetDelayTime(UINT nDelay) {
    SendMessage(TTM_SETDELAYTIME, TTDT_AUTOMATIC, static_cast<LPARAM>(nDelay));
  }
  void SetDelayTime(DWORD dwDuration, int iTime) {
    SendMessage(TTM_SETDELAYTIME, dwDuration, MAKELPARAM(iTime, 0));
  }
  void Pop() { SendMessage(TTM_POP); }

 private:
  // The tool record for pWnd / nIDTool, as AddTool makes it.
  static TOOLINFOA ToolFor(CWnd* pWnd, UINT_PTR nIDTool);
};
