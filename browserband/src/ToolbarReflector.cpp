/*
 * Creates the toolbar's reflector window and reflects child notifications back to their senders.
 * Create registers the toolbar superclass, creates a hidden child window of that class, and only
 * then puts ReflectorProc in place. The creation messages therefore reach the base toolbar
 * procedure through the superclass. ReflectorProc asks SendingChild which child a message names;
 * when that child exists, the child's answer to the reflected message is returned, and every other
 * message goes to the toolbar procedure.
 */
#include "ToolbarReflector.h"

#include "Superclass.h"
#include "ZoralPluginResources.h"
#include "ZoralToolbarCtrl.h"
#include "win32/messages.h"
#include "win32/owner_draw.h"
#include "win32/toolbar.h"

namespace {

constexpr char kClassName[] = "ZoralToolbarReflectorCtrl";
// Filled in by RegisterSuperclass inside Create; ReflectorProc calls it, so Create must have
// succeeded first.
WNDPROC g_base_proc = nullptr;

// The child a notification comes from, or NULL for one without a child.
HWND SendingChild(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_COMMAND:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      return reinterpret_cast<HWND>(lparam);
    case WM_NOTIFY:
      return lparam ? reinterpret_cast<const NMHDR*>(lparam)->hwndFrom : nullptr;
    case WM_PARENTNOTIFY:
      // A child made or destroyed names itself; a click names the child by its id.
      if (LOWORD(wparam) == WM_CREATE || LOWORD(wparam) == WM_DESTROY) return reinterpret_cast<HWND>(lparam);
      return GetDlgItem(hwnd, HIWORD(wparam));
    case WM_DRAWITEM:
      // A menu's item (id 0) has no child.
      return wparam && lparam ? reinterpret_cast<const DRAWITEMSTRUCT*>(lparam)->hwndItem : nullptr;
    case WM_MEASUREITEM:
      return lparam ? GetDlgItem(hwnd,
                                 static_cast<int>(reinterpret_cast<const MEASUREITEMSTRUCT*>(lparam)->CtlID))
                    : nullptr;
    case WM_COMPAREITEM:
    case WM_DELETEITEM:
      // Both carry the sending control's id.
      return wparam ? GetDlgItem(hwnd, static_cast<int>(wparam)) : nullptr;
    default:
      return nullptr;
  }
}

LRESULT CALLBACK ReflectorProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  HWND child = SendingChild(hwnd, msg, wparam, lparam);
  // IsWindow passes over a child handle that no longer names a window.
  if (child && IsWindow(child)) return SendMessageA(child, CZoralToolbarCtrl::kOcmBase + msg, wparam, lparam);
  return CallWindowProcA(g_base_proc, hwnd, msg, wparam, lparam);
}

}  // namespace

CZoralToolbarReflector::~CZoralToolbarReflector() { Destroy(); }

HWND CZoralToolbarReflector::Create(HWND parent, const RECT& rect) {
  if (!RegisterSuperclass(TOOLBARCLASSNAMEA, kClassName, &g_base_proc)) return nullptr;
  m_hWnd = CreateWindowExA(0, kClassName, "", WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                           rect.bottom - rect.top, parent, nullptr, BandModule(), nullptr);
  if (m_hWnd) SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ReflectorProc));
  return m_hWnd;
}

void CZoralToolbarReflector::Destroy() {
  // IsWindow skips a window already destroyed, for example together with its parent. The handle is
  // cleared either way, so a second call, such as the destructor's, does nothing.
  if (m_hWnd && IsWindow(m_hWnd)) DestroyWindow(m_hWnd);
  m_hWnd = nullptr;
}
