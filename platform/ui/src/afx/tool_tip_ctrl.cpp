/*
 * Wraps a tooltip control: Create makes a popup window of the tooltip class, and the tool methods
 * fill in a TOOLINFOA through ToolFor and send the matching TTM message to the control. A tool is
 * named either by a window alone (ID 0) or by a window plus a nonzero ID. AddTool may change the
 * owner and flags further when it is given a rectangle.
 */
#include "afx/tool_tip_ctrl.h"

#include <vector>

#include "controls/control_procs.h"

BOOL CToolTipCtrl::Create(CWnd* pParentWnd, DWORD dwStyle) {
  return CreateEx(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP | dwStyle, 0, 0, 0, 0,
                  pParentWnd ? pParentWnd->GetSafeHwnd() : nullptr, nullptr);
}

TOOLINFOA CToolTipCtrl::ToolFor(CWnd* pWnd, UINT_PTR nIDTool) {
  TOOLINFOA info{};
  info.cbSize = sizeof info;
  // With no window, only cbSize is set.
  if (!pWnd) return info;
  // With ID 0 the tool is the window itself: its handle is the uId, its parent (or the window
  // itself, if top-level) is the owner, and TTF_SUBCLASS lets the control see its mouse messages.
  if (nIDTool == 0) {
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    HWND parent = ::GetParent(pWnd->m_hWnd);
    info.hwnd = parent ? parent : pWnd->m_hWnd;
    info.uId = reinterpret_cast<UINT_PTR>(pWnd->m_hWnd);
  } else {
    // With a nonzero ID the tool belongs to the window, and the ID names it within that window.
    info.hwnd = pWnd->m_hWnd;
    info.uId = nIDTool;
  }
  return info;
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, LPCSTR lpszText, LPCRECT lpRectTool, UINT_PTR nIDTool) {
  if (!pWnd || !pWnd->m_hWnd) return FALSE;
  TOOLINFOA info = ToolFor(pWnd, nIDTool);
  if (lpRectTool) {
    info.rect = *lpRectTool;
    if (nIDTool == 0) {
      // A rectangle names an area of the window itself.
      info.uFlags = TTF_SUBCLASS;
      info.hwnd = pWnd->m_hWnd;
    }
  }
  info.lpszText = const_cast<LPSTR>(lpszText);
  return static_cast<BOOL>(SendMessage(TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&info)));
}

void CToolTipCtrl::DelTool(CWnd* pWnd, UINT_PTR nIDTool) {
  TOOLINFOA info = ToolFor(pWnd, nIDTool);
  SendMessage(TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&info));
}

void CToolTipCtrl::UpdateTipText(LPCSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool) {
  TOOLINFOA info = ToolFor(pWnd, nIDTool);
  info.lpszText = const_cast<LPSTR>(lpszText);
  SendMessage(TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&info));
}

void CToolTipCtrl::GetText(std::string& str, CWnd* pWnd, UINT_PTR nIDTool) const {
  TOOLINFOA info = ToolFor(pWnd, nIDTool);
  // The text is limited to the 1024-char buffer. The buffer is zero-filled, so str comes back
  // empty if the control copies nothing.
  std::vector<char> buffer(1024, '\0');
  info.lpszText = buffer.data();
  SendMessage(TTM_GETTEXTA, buffer.size(), reinterpret_cast<LPARAM>(&info));
  str = buffer.data();
}
