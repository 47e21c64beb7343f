// CWnd::EnableToolTips: a tooltip control of the window's own that asks the
// window (TTN_NEEDTEXT) for the tip of any child under the pointer.
#include "afx/tool_tip_ctrl.h"
#include "controls/control_procs.h"

BOOL CWnd::EnableToolTips(BOOL bEnable) {
  if (!m_hWnd) return FALSE;
  auto tip = static_cast<HWND>(::GetPropA(m_hWnd, kt::ui::detail::kEnabledToolTipProp));
  if (bEnable && (!tip || !::IsWindow(tip))) {
    tip = ::CreateWindowExA(0, TOOLTIPS_CLASSA, nullptr, WS_POPUP, 0, 0, 0, 0, m_hWnd, nullptr, nullptr,
                            nullptr);
    if (!tip) return FALSE;
    ::SetPropA(m_hWnd, kt::ui::detail::kEnabledToolTipProp, tip);
  }
  if (tip) ::SendMessageA(tip, TTM_ACTIVATE, static_cast<WPARAM>(bEnable), 0);
  return TRUE;
}
