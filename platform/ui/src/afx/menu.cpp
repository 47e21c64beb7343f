// CMenu, and the menu members of CWnd.
#include "afx/menu.h"

#include <memory>
#include <unordered_map>

#include "afx/win_app.h"
#include "afx/wnd.h"

namespace {

// This thread's menu objects: attached ones (not owned here) and temporary
// ones (owned here; their menus are not destroyed with them).
struct MenuMaps {
  // Maps each menu handle to the CMenu attached to it; the map does not own these objects, and
  // Detach removes an entry only when the entry points at the detaching object.
  std::unordered_map<HMENU, CMenu*> permanent;
  // Owns the objects that FromHandle makes for handles with no attached CMenu.
  std::unordered_map<HMENU, std::unique_ptr<CMenu>> temporary;
  ~MenuMaps() {
    // Clearing each handle before the unique_ptrs destroy the objects keeps ~CMenu from destroying
    // menus these temporary objects never owned.
    for (auto& [h, m] : temporary) m->m_hMenu = nullptr;
  }
};

MenuMaps& Maps() {
  // Each thread has its own maps, so a handle looked up on two threads gets two separate temporary
  // objects.
  thread_local MenuMaps maps;
  return maps;
}

}  // namespace

CMenu::~CMenu() { DestroyMenu(); }

// Returns the attached object if there is one, otherwise a temporary one, and nullptr for a null
// handle. A temporary object lives until DeleteTempMap runs or until a later lookup of a new
// handle sweeps it because its menu is gone.
CMenu* CMenu::FromHandle(HMENU hMenu) {
  if (!hMenu) return nullptr;
  MenuMaps& maps = Maps();
  if (auto it = maps.permanent.find(hMenu); it != maps.permanent.end()) return it->second;
  // The sweep runs only when hMenu is new to the temporary map, so repeated lookups of a known
  // handle scan nothing.
  if (!maps.temporary.count(hMenu)) {
    // Temporary objects of destroyed menus go first, so that a program that
    // loads a fresh pop-up on every click does not collect them.
    std::erase_if(maps.temporary, [](const auto& entry) { return !::IsMenu(entry.first); });
  }
  // operator[] inserts an empty slot for a new handle, which is filled just below.
  auto& temp = maps.temporary[hMenu];
  if (!temp) {
    temp = std::make_unique<CMenu>();
    temp->m_hMenu = hMenu;
  }
  return temp.get();
}

// Every pointer that FromHandle returned to a temporary object dangles after this call. Handles
// are nulled first so that destroying the objects leaves their menus alone.
void CMenu::DeleteTempMap() {
  MenuMaps& maps = Maps();
  for (auto& [h, m] : maps.temporary) m->m_hMenu = nullptr;
  maps.temporary.clear();
}

BOOL CMenu::Attach(HMENU hMenu) {
  // Fails on a null handle, so CreateMenu and CreatePopupMenu return FALSE when the Win32 call
  // fails. It also fails if the object already holds a menu.
  if (m_hMenu || !hMenu) return FALSE;
  m_hMenu = hMenu;
  MenuMaps& maps = Maps();
  // A temporary object for the same handle is dropped, with its handle cleared so its destructor
  // keeps the menu. From then on FromHandle returns this object.
  if (auto it = maps.temporary.find(hMenu); it != maps.temporary.end()) {
    it->second->m_hMenu = nullptr;
    maps.temporary.erase(it);
  }
  // operator[] overwrites any object already attached to this handle; CWnd::Attach refuses in that
  // case instead.
  maps.permanent[hMenu] = this;
  return TRUE;
}

HMENU CMenu::Detach() {
  HMENU h = m_hMenu;
  if (h) {
    auto& permanent = Maps().permanent;
    // Erasing only this object's own entry means that detaching an object displaced by a later
    // Attach of the same handle leaves the newer entry in place.
    if (auto it = permanent.find(h); it != permanent.end() && it->second == this) permanent.erase(it);
  }
  m_hMenu = nullptr;
  return h;
}

BOOL CMenu::CreateMenu() { return Attach(::CreateMenu()); }
BOOL CMenu::CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
BOOL CMenu::LoadMenu(UINT nIDResource) { return LoadMenu(MAKEINTRESOURCEA(nIDResource)); }

BOOL CMenu::LoadMenu(LPCSTR lpszResourceName) {
  // This is checked before loading, so no menu is loaded and then refused by Attach.
  if (m_hMenu) return FALSE;
  // The menu is read from AfxGetResourceHandle, which is the instance handle unless
  // AfxSetResourceHandle set another module.
  HMENU h = ::LoadMenuA(AfxGetResourceHandle(), lpszResourceName);
  return h ? Attach(h) : FALSE;
}

BOOL CMenu::DestroyMenu() {
  if (!m_hMenu) return FALSE;
  // Detach removes the map entry before the handle is destroyed. The result is FALSE when no menu
  // is held.
  return ::DestroyMenu(Detach());
}

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCSTR lpszNewItem) {
  return ::AppendMenuA(m_hMenu, nFlags, nIDNewItem, lpszNewItem);
}
BOOL CMenu::InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCSTR lpszNewItem) {
  return ::InsertMenuA(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
}
BOOL CMenu::ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCSTR lpszNewItem) {
  return ::ModifyMenuA(m_hMenu, nPosition, nFlags, nIDNewItem, lpszNewItem);
}
BOOL CMenu::DeleteMenu(UINT nPosition, UINT nFlags) { return ::DeleteMenu(m_hMenu, nPosition, nFlags); }
BOOL CMenu::RemoveMenu(UINT nPosition, UINT nFlags) { return ::RemoveMenu(m_hMenu, nPosition, nFlags); }
UINT CMenu::EnableMenuItem(UINT nIDEnableItem, UINT nEnable) {
  return ::EnableMenuItem(m_hMenu, nIDEnableItem, nEnable);
}
UINT CMenu::CheckMenuItem(UINT nIDCheckItem, UINT nCheck) {
  return static_cast<UINT>(::CheckMenuItem(m_hMenu, nIDCheckItem, nCheck));
}
BOOL CMenu::SetDefaultItem(UINT uItem, BOOL fByPos) { return ::SetMenuDefaultItem(m_hMenu, uItem, fByPos); }
UINT CMenu::GetDefaultItem(UINT gmdiFlags, BOOL fByPos) const {
  return ::GetMenuDefaultItem(m_hMenu, fByPos, gmdiFlags);
}
UINT CMenu::GetMenuItemCount() const { return static_cast<UINT>(::GetMenuItemCount(m_hMenu)); }
UINT CMenu::GetMenuItemID(int nPos) const { return ::GetMenuItemID(m_hMenu, nPos); }
UINT CMenu::GetMenuState(UINT nID, UINT nFlags) const { return ::GetMenuState(m_hMenu, nID, nFlags); }
int CMenu::GetMenuString(UINT nIDItem, LPSTR lpString, int nMaxCount, UINT nFlags) const {
  return ::GetMenuStringA(m_hMenu, nIDItem, lpString, nMaxCount, nFlags);
}

int CMenu::GetMenuString(UINT nIDItem, std::string& rString, UINT nFlags) const {
  // The first call, with no buffer, gives the length without the terminator. For example, "Open"
  // gives 4, so a 5-char buffer is filled with 4 copied characters and the string is cut back to
  // 4.
  const int length = ::GetMenuStringA(m_hMenu, nIDItem, nullptr, 0, nFlags);
  rString.assign(static_cast<std::size_t>(length) + 1, '\0');
  const int copied = ::GetMenuStringA(m_hMenu, nIDItem, rString.data(), length + 1, nFlags);
  rString.resize(static_cast<std::size_t>(copied));
  return copied;
}

// Submenus come back through FromHandle, so one not attached elsewhere is a temporary object. A
// position without a submenu gives nullptr.
CMenu* CMenu::GetSubMenu(int nPos) const { return FromHandle(::GetSubMenu(m_hMenu, nPos)); }

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect) const {
  // The reserved argument must be 0; with no window, the popup has a null owner.
  return ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, pWnd ? pWnd->GetSafeHwnd() : nullptr, lpRect);
}

BOOL CWnd::SetMenu(CMenu* pMenu) { return ::SetMenu(m_hWnd, pMenu ? pMenu->GetSafeHmenu() : nullptr); }
// GetMenu and GetSystemMenu wrap their result like GetSubMenu, so the caller must not keep the
// pointer past DeleteTempMap.
CMenu* CWnd::GetMenu() const { return CMenu::FromHandle(::GetMenu(m_hWnd)); }
void CWnd::DrawMenuBar() { ::DrawMenuBar(m_hWnd); }
CMenu* CWnd::GetSystemMenu(BOOL bRevert) const { return CMenu::FromHandle(::GetSystemMenu(m_hWnd, bRevert)); }
