// How a CWnd gets its messages: the handle maps, AfxWndProc, the message map
// look-up, commands, notifications and their reflection.
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "afx/data_exchange.h"
#include "afx/win_app.h"
#include "afx/wnd.h"
#include "win32/owner_draw.h"
#include "window_internal.h"

namespace {

std::mutex& MapLock() {
  // The lock and the map are allocated once and never freed, so windows destroyed during static
  // shutdown can still reach them.
  static auto* lock = new std::mutex;
  return *lock;
}

// Windows with a permanent object (under MapLock()).
std::unordered_map<HWND, CWnd*>& Permanent() {
  // Shared by all threads, which is why every access holds MapLock.
  static auto* map = new std::unordered_map<HWND, CWnd*>;
  return *map;
}

// Objects made by FromHandle for windows without a permanent one; they never
// own their window.
struct TempMap {
  std::unordered_map<HWND, std::unique_ptr<CWnd>> objects;
  void Clear() {
    // Handles are cleared before the objects are destroyed so that ~CWnd destroys no window.
    for (auto& [hwnd, object] : objects) object->m_hWnd = nullptr;
    objects.clear();
  }
  ~TempMap() { Clear(); }
};
// Per thread: DeleteTempMap clears only the calling thread's objects.
thread_local TempMap t_temps;

// The messages this thread is handling, innermost last.
thread_local std::vector<MSG> t_current;

class CurrentMessage {
 public:
  // Push and pop are paired, so nested SendMessage calls each see their own message. Copying is
  // deleted so one push can never give two pops.
  explicit CurrentMessage(const MSG& msg) { t_current.push_back(msg); }
  ~CurrentMessage() { t_current.pop_back(); }
  CurrentMessage(const CurrentMessage&) = delete;
  CurrentMessage& operator=(const CurrentMessage&) = delete;
};

// The WM_CTLCOLOR messages form one contiguous range.
bool IsCtlColor(UINT message) { return message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC; }

// The control that WM_DRAWITEM or WM_MEASUREITEM is about.
HWND OwnerDrawnChild(HWND parent, UINT message, LPARAM lParam) {
  // DRAWITEMSTRUCT carries the control's handle, but MEASUREITEMSTRUCT only its ID, which is
  // looked up among the parent's children.
  if (message == WM_DRAWITEM) return reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)->hwndItem;
  return GetDlgItem(parent, static_cast<int>(reinterpret_cast<const MEASUREITEMSTRUCT*>(lParam)->CtlID));
}

}  // namespace

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd* CWnd::FromHandlePermanent(HWND hWnd) {
  // The lock covers only the lookup; the pointer is used afterwards without it.
  std::lock_guard<std::mutex> g(MapLock());
  auto it = Permanent().find(hWnd);
  return it == Permanent().end() ? nullptr : it->second;
}

CWnd* CWnd::FromHandle(HWND hWnd) {
  if (!hWnd) return nullptr;
  if (CWnd* permanent = FromHandlePermanent(hWnd)) return permanent;
  // The temporary object is made in the calling thread's map and stays until that thread calls
  // DeleteTempMap; nothing sweeps it sooner.
  auto& slot = t_temps.objects[hWnd];
  if (!slot) {
    slot = std::make_unique<CWnd>();
    slot->m_hWnd = hWnd;
  }
  return slot.get();
}

void CWnd::DeleteTempMap() { t_temps.Clear(); }

BOOL CWnd::Attach(HWND hWnd) {
  // Refuses a null handle and an object that already has a window.
  if (!hWnd || m_hWnd) return FALSE;
  std::lock_guard<std::mutex> g(MapLock());
  // emplace does not overwrite, so a handle already attached to another object is refused. m_hWnd
  // is set only after the map accepts the handle.
  if (!Permanent().emplace(hWnd, this).second) return FALSE;
  m_hWnd = hWnd;
  return TRUE;
}

HWND CWnd::Detach() {
  HWND hWnd = m_hWnd;
  if (!hWnd) return nullptr;
  {
    std::lock_guard<std::mutex> g(MapLock());
    auto it = Permanent().find(hWnd);
    // Only this object's own entry is erased.
    if (it != Permanent().end() && it->second == this) Permanent().erase(it);
  }
  m_hWnd = nullptr;
  return hWnd;
}

BOOL CWnd::SubclassWindow(HWND hWnd) {
  // The object is attached before the procedure is swapped so that AfxWndProc finds it for the
  // very first message. PreSubclassWindow runs before the swap.
  if (!::IsWindow(hWnd) || !Attach(hWnd)) return FALSE;
  PreSubclassWindow();
  auto old = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
  // A window that already runs AfxWndProc must not record it as the previous procedure, or
  // DefWindowProc would call back into itself.
  if (old != &AfxWndProc) m_pfnSuper = old;
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
  HWND item = pParent ? ::GetDlgItem(pParent->m_hWnd, static_cast<int>(nID)) : nullptr;
  return item ? SubclassWindow(item) : FALSE;
}

HWND CWnd::UnsubclassWindow() {
  if (!m_hWnd) return nullptr;
  // Restores the procedure that subclassing replaced, if one was recorded.
  if (m_pfnSuper) SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
  m_pfnSuper = nullptr;
  return Detach();
}

// Called through the creation hook that CreateEx sets, with the object as context. Unlike
// SubclassWindow, it records the previous procedure without comparing it.
void CWnd::AttachAtCreationHook(HWND hwnd, void* context) {
  auto* wnd = static_cast<CWnd*>(context);
  if (!wnd->Attach(hwnd)) return;
  wnd->PreSubclassWindow();
  wnd->m_pfnSuper = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam) {
  if (m_hWnd) return FALSE;
  // The hook is set just before CreateWindowExA and cleared right after, whether creation
  // succeeded or not.
  kt::ui::detail::SetCreationHook(&CWnd::AttachAtCreationHook, this);
  HWND hwnd = ::CreateWindowExA(dwExStyle, lpszClassName, lpszWindowName, dwStyle, x, y, nWidth, nHeight,
                                hWndParent, nIDorHMenu, AfxGetInstanceHandle(), lpParam);
  kt::ui::detail::SetCreationHook(nullptr, nullptr);
  // TRUE only when a window was created; the object holds the handle only if the hook attached it.
  return hwnd != nullptr;
}

const MSG* CWnd::GetCurrentMessage() { return t_current.empty() ? nullptr : &t_current.back(); }

// Uses this thread's innermost message, so a handler calling it passes on exactly the message it
// is handling. Outside dispatch it returns 0.
LRESULT CWnd::Default() {
  const MSG* msg = GetCurrentMessage();
  return msg ? DefWindowProc(msg->message, msg->wParam, msg->lParam) : 0;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Subclassed windows pass the message to their previous procedure, and all others to
  // DefWindowProcA.
  if (m_pfnSuper) return ::CallWindowProcA(m_pfnSuper, m_hWnd, message, wParam, lParam);
  return ::DefWindowProcA(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // Messages that OnWndMsg does not take go to the default procedure.
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  LRESULT result = 0;
  if (message == WM_COMMAND) {
    if (!OnCommand(wParam, lParam)) return FALSE;
    // A handled WM_COMMAND reports a result of 1.
    result = 1;
  } else if (message == WM_NOTIFY) {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    // A notification with no header or no sender window is not handled.
    if (!header || !header->hwndFrom || !OnNotify(wParam, lParam, &result)) return FALSE;
  } else if ((IsCtlColor(message) || message == WM_HSCROLL || message == WM_VSCROLL) && lParam &&
             ReflectLastMsg(reinterpret_cast<HWND>(lParam), &result)) {
    // The control handled its own notification.
  } else if ((message == WM_DRAWITEM || message == WM_MEASUREITEM) && lParam &&
             ReflectLastMsg(OwnerDrawnChild(m_hWnd, message, lParam), &result)) {
    // An owner-drawn control draws or measures itself.
  } else {
    // Other messages are looked up in the message map by message alone, with code and ID 0.
    const AFX_MSGMAP_ENTRY* entry = FindEntry(message, 0, 0);
    if (!entry) return FALSE;
    result = entry->pfn(this, wParam, lParam);
  }
  if (pResult) *pResult = result;
  return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  const UINT id = LOWORD(wParam);
  const auto control = reinterpret_cast<HWND>(lParam);
  int code = HIWORD(wParam);
  // A null control handle means a menu item or an accelerator. A control's command is offered to
  // the control first through reflection.
  if (!control) {
    code = CN_COMMAND;  // a menu item or an accelerator
  } else if (ReflectLastMsg(control)) {
    return TRUE;
  }
  return OnCmdMsg(id, code, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) {
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  // The sending control gets the notification first. Only if it declines does the parent's map
  // entry, keyed by message, code and sender ID, run.
  if (ReflectLastMsg(header->hwndFrom, pResult)) return TRUE;
  const AFX_MSGMAP_ENTRY* entry = FindEntry(WM_NOTIFY, header->code, static_cast<UINT>(header->idFrom));
  if (!entry) return FALSE;
  LRESULT result = entry->pfn(this, static_cast<WPARAM>(header->idFrom), lParam);
  if (pResult) *pResult = result;
  return TRUE;
}

BOOL CWnd::ReflectLastMsg(HWND hWndChild, LRESULT* pResult) {
  // Only controls with a permanent object can take reflected messages; temporary objects never do.
  CWnd* child = FromHandlePermanent(hWndChild);
  const MSG* msg = GetCurrentMessage();
  if (!child || !msg) return FALSE;
  // Reflects the message actually being dispatched, not caller-supplied arguments, so the child
  // sees exactly what the parent received.
  return child->OnChildNotify(msg->message, msg->wParam, msg->lParam, pResult);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  return ReflectChildNotify(message, wParam, lParam, pResult);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  UINT code = 0;
  if (message == WM_COMMAND) code = HIWORD(wParam);
  if (message == WM_NOTIFY) code = reinterpret_cast<const NMHDR*>(lParam)->code;
  // The reflected entry is looked up under message + WM_REFLECT_BASE with the same code. For
  // example, a button click is found as a reflected WM_COMMAND entry with code BN_CLICKED.
  const AFX_MSGMAP_ENTRY* entry = FindEntry(message + WM_REFLECT_BASE, code, 0);
  if (!entry) return FALSE;
  LRESULT result = entry->pfn(this, wParam, lParam);
  if (pResult) *pResult = result;
  return TRUE;
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

BOOL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg) {
  // The walk stops at the root of hWndStop; with no stop window it runs to the top.
  HWND stop = hWndStop ? ::GetAncestor(hWndStop, GA_ROOT) : nullptr;
  // Every ancestor with a permanent object gets a turn, innermost first, and the first one that
  // returns TRUE ends the walk.
  for (HWND hwnd = pMsg->hwnd; hwnd; hwnd = ::GetAncestor(hwnd, GA_PARENT)) {
    if (CWnd* wnd = FromHandlePermanent(hwnd); wnd && wnd->PreTranslateMessage(pMsg)) return TRUE;
    if (hwnd == stop) break;
  }
  return FALSE;
}

BOOL CWnd::UpdateData(BOOL bSaveAndValidate) {
  // DoDataExchange reports failure by throwing CDataExchange::Failure; any other exception passes
  // through.
  CDataExchange dx(this, bSaveAndValidate);
  try {
    DoDataExchange(&dx);
  } catch (const CDataExchange::Failure&) {
    return FALSE;
  }
  return TRUE;
}

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* wnd = CWnd::FromHandlePermanent(hWnd);
  // Windows with no permanent object get default processing.
  if (!wnd) return ::DefWindowProcA(hWnd, message, wParam, lParam);
  LRESULT result;
  {
    // The time and point fields stay zero.
    CurrentMessage current(MSG{hWnd, message, wParam, lParam, 0, {}});
    result = wnd->WindowProc(message, wParam, lParam);
  }
  // Runs only if the same object is still attached, since a handler may have detached it. The old
  // procedure is restored and the object detached before PostNcDestroy, and wnd is not touched
  // after that call.
  if (message == WM_NCDESTROY && CWnd::FromHandlePermanent(hWnd) == wnd) {
    if (wnd->m_pfnSuper) SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(wnd->m_pfnSuper));
    wnd->m_pfnSuper = nullptr;
    wnd->Detach();
    wnd->PostNcDestroy();  // may delete the object
  }
  return result;
}
