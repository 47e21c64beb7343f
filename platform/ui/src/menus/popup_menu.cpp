// Menus in use: window menu bars, system menus, pop-ups and a person's picks.
#include <atomic>

#include "menus/menu_table.h"
#include "ui_lock.h"
#include "window_table.h"

namespace kt::ui::detail {
namespace {

// The most ShownPopup records kept; past this the oldest one is dropped.
constexpr std::size_t kShownPopupsKept = 256;

// Set through SetPopupPresenter. While it is null no one is asked, and a pick that was not queued
// stays 0.
std::atomic<kt::ui::PopupPresenter*> g_presenter{nullptr};

BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// The pop-up of `items` (or `menu` itself) that holds the enabled command `id`.
HMENU HolderOf(HMENU menu, const std::vector<MenuItemSnapshot>& items, UINT id, bool* found) {
  MenuTable& table = MenuTable::Get();
  MenuObject* m = table.Find(menu);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const MenuItemSnapshot& item = items[i];
    if (item.popup) {
      // If the live menu has fewer items than the snapshot, the submenu handle is null, but its
      // snapshot items are still searched.
      HMENU sub = m && i < m->items.size() ? m->items[i].popup : nullptr;
      HMENU holder = HolderOf(sub, item.items, id, found);
      if (*found) return holder;
    } else if (!item.separator && item.id == id && item.enabled) {
      *found = true;
      return menu;
    }
  }
  return nullptr;
}

// The menu that holds `id` as an enabled command, or null (MenuLock held).
HMENU EnabledCommandHolder(HMENU menu, UINT id) {
  // Id 0 never counts, so "nothing picked" and separators never read as a command.
  if (id == 0 || !MenuTable::Get().Find(menu)) return nullptr;
  bool found = false;
  HMENU holder = HolderOf(menu, MenuTable::Get().Snapshot(menu).items, id, &found);
  return found ? holder : nullptr;
}

// Builds the standard system menu in this order, with a separator (id 0) before Close and Close as
// the default item.
void AddStandardSystemItems(MenuObject* m) {
  const struct {
    UINT id;
    const char* text;
  } kItems[] = {{SC_RESTORE, "&Restore"},    {SC_MOVE, "&Move"},         {SC_SIZE, "&Size"},
                {SC_MINIMIZE, "Mi&nimize"},  {SC_MAXIMIZE, "Ma&ximize"}, {0, ""},
                {SC_CLOSE, "&Close\tAlt+F4"}};
  for (const auto& k : kItems) {
    MenuItem item;
    item.id = k.id;
    item.text = k.text;
    if (k.id == 0) item.flags = MF_SEPARATOR;
    if (k.id == SC_CLOSE) item.flags = MF_DEFAULT;
    m->items.push_back(std::move(item));
  }
}

}  // namespace
}  // namespace kt::ui::detail

using namespace kt::ui::detail;

BOOL SetMenu(HWND hwnd, HMENU menu) {
  // The menu is checked before the UI lock is taken, and a null menu removes the bar. Child
  // windows cannot have a menu.
  if (menu && !IsMenu(menu)) return Fail(ERROR_INVALID_MENU_HANDLE);
  UiGuard g(UiLock());
  auto w = LiveWindow(hwnd);
  if (!w) return FALSE;
  if (w->IsChild()) return Fail(ERROR_CHILD_WINDOW_MENU);
  w->menu = menu;
  return TRUE;
}

HMENU GetMenu(HWND hwnd) {
  UiGuard g(UiLock());
  auto w = FindWindowObject(hwnd);
  // Child windows and unknown windows both give null.
  return w && !w->IsChild() ? w->menu : nullptr;
}

BOOL DrawMenuBar(HWND hwnd) {
  // Only the window is checked; nothing is drawn.
  if (!IsWindow(hwnd)) return InvalidWindow(FALSE);
  return TRUE;
}

// Each call first drops the system menus of windows that no longer exist, destroying those menus.
// A window's menu is created with the standard items on first request. With `revert`, the window's
// menu is destroyed and null is returned, and the next call builds a fresh one.
HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
  if (!IsWindow(hwnd)) return InvalidWindow(nullptr);
  MenuGuard g(MenuLock());
  MenuTable& table = MenuTable::Get();
  // Forget the menus of windows that are gone.
  for (auto it = table.system_menus.begin(); it != table.system_menus.end();) {
    if (it->first != hwnd && !IsWindow(it->first)) {
      table.Destroy(it->second);
      it = table.system_menus.erase(it);
    } else {
      ++it;
    }
  }
  auto it = table.system_menus.find(hwnd);
  if (revert) {
    if (it != table.system_menus.end()) {
      table.Destroy(it->second);
      table.system_menus.erase(it);
    }
    return nullptr;
  }
  if (it != table.system_menus.end()) return it->second;
  HMENU menu = table.Add();
  AddStandardSystemItems(table.Find(menu));
  table.system_menus.emplace(hwnd, menu);
  return menu;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int /*reserved*/, HWND owner, LPCRECT /*rect*/) {
  if (!IsWindow(owner)) return InvalidWindow(FALSE);
  if (!IsMenu(menu)) return Fail(ERROR_INVALID_MENU_HANDLE);
  const bool notify = !(flags & TPM_NONOTIFY);
  // Sent without any lock held, so the owner may change or destroy the menu before it is read.
  if (notify) SendMessageA(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);

  kt::ui::ShownPopup shown;
  HMENU holder = nullptr;
  bool queued = false;
  UINT pick = 0;
  {
    MenuGuard g(MenuLock());
    MenuTable& table = MenuTable::Get();
    if (!table.Find(menu)) return Fail(ERROR_INVALID_MENU_HANDLE);  // destroyed by WM_INITMENUPOPUP
    shown.menu = table.Snapshot(menu);
    shown.owner = owner;
    shown.at = POINT{x, y};
    shown.flags = flags;
    // Queued picks are used first in, first out, one per call, and bypass the presenter.
    if (!table.popup_picks.empty()) {
      queued = true;
      pick = table.popup_picks.front();
      table.popup_picks.erase(table.popup_picks.begin());
    }
  }
  // A person picks (outside the menu lock: the presenter runs a loop).
  kt::ui::PopupPresenter* presenter = g_presenter.load(std::memory_order_acquire);
  if (!queued && presenter) pick = presenter->Present(shown.menu, owner, shown.at, flags);
  {
    MenuGuard g(MenuLock());
    if (!MenuTable::Get().Find(menu)) return Fail(ERROR_INVALID_MENU_HANDLE);
    // The pick is checked against the live menu once more, because the presenter ran without the
    // lock. A disabled, separator or unknown command is recorded as refused; 0 is neither picked
    // nor refused.
    holder = EnabledCommandHolder(menu, pick);
    if (holder)
      shown.picked = pick;
    else
      shown.pick_refused = pick != 0;
  }
  // The picked command goes out with the menu that holds it, followed by the closing WM_MENUSELECT
  // (flags 0xFFFF, null menu).
  if (notify && shown.picked)
    SendMessageA(owner, WM_MENUSELECT, MAKEWPARAM(shown.picked, 0), reinterpret_cast<LPARAM>(holder));
  if (notify) SendMessageA(owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  const UINT picked = shown.picked;
  {
    MenuGuard g(MenuLock());
    auto& record = MenuTable::Get().shown_popups;
    // A long run keeps only the latest ones.
    if (record.size() >= kShownPopupsKept) record.erase(record.begin());
    record.push_back(std::move(shown));
  }
  // With TPM_RETURNCMD the command is returned (0 if none) and nothing is posted. Otherwise
  // WM_COMMAND is posted and TRUE is returned, even when nothing was picked.
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(picked);
  if (picked) PostMessageA(owner, WM_COMMAND, MAKEWPARAM(picked, 0), 0);
  return TRUE;
}

namespace kt::ui {

PopupPresenter* SetPopupPresenter(PopupPresenter* presenter) {
  // Returns the previous presenter.
  return g_presenter.exchange(presenter, std::memory_order_acq_rel);
}

void QueuePopupPick(UINT command_id) {
  MenuGuard g(MenuLock());
  // Each TrackPopupMenu call takes the oldest queued pick.
  MenuTable::Get().popup_picks.push_back(command_id);
}

std::vector<ShownPopup> ShownPopups() {
  MenuGuard g(MenuLock());
  // Returns a copy, taken under the lock.
  return MenuTable::Get().shown_popups;
}

void ClearPopups() {
  MenuGuard g(MenuLock());
  MenuTable::Get().shown_popups.clear();
  MenuTable::Get().popup_picks.clear();
}

bool PickMenuItem(HWND window, UINT command_id) {
  if (!IsWindow(window) || !IsWindowEnabled(window)) return false;
  HMENU bar = GetMenu(window);
  if (!bar) return false;
  // WM_INITMENU goes out first so the window may enable or disable items. Only after that is the
  // command looked for, and it must be enabled, in the bar or any of its pop-ups.
  SendMessageA(window, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
  {
    MenuGuard g(MenuLock());
    if (!EnabledCommandHolder(bar, command_id)) return false;
  }
  return PostMessageA(window, WM_COMMAND, MAKEWPARAM(command_id, 0), 0) != FALSE;
}

bool PickSystemMenuItem(HWND window, UINT command) {
  if (!IsWindow(window) || !IsWindowEnabled(window)) return false;
  // Creates the system menu if the window has none yet. The command is posted as WM_SYSCOMMAND's
  // wParam.
  HMENU menu = GetSystemMenu(window, FALSE);
  {
    MenuGuard g(MenuLock());
    if (!EnabledCommandHolder(menu, command)) return false;
  }
  return PostMessageA(window, WM_SYSCOMMAND, command, 0) != FALSE;
}

}  // namespace kt::ui
