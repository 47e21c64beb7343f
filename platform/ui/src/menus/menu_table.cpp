// Menu objects and the functions that build, change and read them.
#include "menus/menu_table.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace kt::ui::detail {

// Guards the menu table and both resource maps. It is a function-local static, so it exists from
// its first use.
std::mutex& MenuLock() {
  static std::mutex lock;
  return lock;
}

// The single table for the process; the constructor is private, so this is the only instance.
MenuTable& MenuTable::Get() {
  static MenuTable table;
  return table;
}

// A handle is the counter's value cast to HMENU. Values start at 0x10000 and only grow, so a
// destroyed handle is not handed out again. The new menu has no items.
HMENU MenuTable::Add() {
  const std::uintptr_t value = next_menu_++;
  menus_.emplace(value, MenuObject{});
  return reinterpret_cast<HMENU>(value);
}

MenuObject* MenuTable::Find(HMENU menu) {
  auto it = menus_.find(reinterpret_cast<std::uintptr_t>(menu));
  return it == menus_.end() ? nullptr : &it->second;
}

void MenuTable::Destroy(HMENU menu) {
  auto it = menus_.find(reinterpret_cast<std::uintptr_t>(menu));
  // Unknown handles are ignored, which also ends the recursion at a pop-up that is already gone.
  if (it == menus_.end()) return;
  // Pop-up handles are copied out before the erase, because the items die with the map entry. Each
  // pop-up is then destroyed along with its own pop-ups.
  std::vector<HMENU> popups;
  for (const MenuItem& item : it->second.items)
    if (item.popup) popups.push_back(item.popup);
  menus_.erase(it);
  for (HMENU popup : popups) Destroy(popup);
}

// By position, only this menu's own items count and there is no descent. By command, this menu's
// items are checked first and then its pop-ups depth first, so an id at the top level wins over
// the same id in a submenu. Returns {nullptr, 0} when the menu or item is not found.
std::pair<MenuObject*, std::size_t> MenuTable::Locate(HMENU menu, UINT item, UINT flags) {
  MenuObject* m = Find(menu);
  if (!m) return {nullptr, 0};
  if (flags & MF_BYPOSITION) {
    if (item >= m->items.size()) return {nullptr, 0};
    return {m, item};
  }
  for (std::size_t i = 0; i < m->items.size(); ++i) {
    const MenuItem& it = m->items[i];
    // Separators and pop-up items never match by command, whatever their id field holds.
    if (!(it.flags & (MF_POPUP | MF_SEPARATOR)) && it.id == item) return {m, i};
  }
  for (const MenuItem& it : m->items) {
    if (!it.popup) continue;
    auto found = Locate(it.popup, item, flags);
    if (found.first) return found;
  }
  return {nullptr, 0};
}

// An unknown menu gives a snapshot with only `menu` set. Separators and pop-ups report id 0. A
// pop-up's child items are snapshotted recursively, but the child's own default id is not carried
// up.
MenuSnapshot MenuTable::Snapshot(HMENU menu) {
  MenuSnapshot out;
  out.menu = menu;
  MenuObject* m = Find(menu);
  if (!m) return out;
  for (const MenuItem& item : m->items) {
    MenuItemSnapshot s;
    s.separator = (item.flags & MF_SEPARATOR) != 0;
    s.popup = (item.flags & MF_POPUP) != 0;
    s.id = s.separator || s.popup ? 0 : item.id;
    s.text = item.text;
    s.enabled = !(item.flags & (MF_GRAYED | MF_DISABLED));
    s.checked = (item.flags & MF_CHECKED) != 0;
    s.is_default = (item.flags & MF_DEFAULT) != 0;
    // If several command items carry MF_DEFAULT, the last one sets default_id.
    if (s.is_default && !s.popup) out.default_id = item.id;
    if (s.popup) s.items = Snapshot(item.popup).items;
    out.items.push_back(std::move(s));
  }
  return out;
}

// Accelerator handles come from their own counter and map, so an HACCEL may equal an HMENU in
// value without either being taken for the other.
HACCEL MenuTable::AddAccelerators(std::vector<ACCEL> entries) {
  const std::uintptr_t value = next_accel_++;
  accelerators_.emplace(value, AcceleratorTable{std::move(entries)});
  return reinterpret_cast<HACCEL>(value);
}

AcceleratorTable* MenuTable::FindAccelerators(HACCEL table) {
  auto it = accelerators_.find(reinterpret_cast<std::uintptr_t>(table));
  return it == accelerators_.end() ? nullptr : &it->second;
}

// Returns false for an unknown handle, including a table that was already destroyed.
bool MenuTable::DestroyAccelerators(HACCEL table) {
  return accelerators_.erase(reinterpret_cast<std::uintptr_t>(table)) != 0;
}

namespace {

// Orders by module, then by id. std::less gives a total order on the module pointers, which the
// built-in < does not promise for unrelated pointers.
struct ResourceKey {
  HINSTANCE module;
  UINT id;
  bool operator<(const ResourceKey& o) const {
    return module != o.module ? std::less<HINSTANCE>()(module, o.module) : id < o.id;
  }
};

std::map<ResourceKey, MenuResource>& MenuResources() {
  static std::map<ResourceKey, MenuResource> resources;
  return resources;
}

std::map<ResourceKey, AcceleratorResource>& AcceleratorResources() {
  static std::map<ResourceKey, AcceleratorResource> resources;
  return resources;
}

// Only integer resource names are looked up; a string name finds nothing. A module with no entry
// for the id falls back to resources registered under a null module.
template <class Map>
const typename Map::mapped_type* FindResource(Map& map, HINSTANCE module, LPCSTR name) {
  if (!IS_INTRESOURCE(name)) return nullptr;
  const UINT id = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(name));
  auto it = map.find({module, id});
  if (it == map.end() && module) it = map.find({nullptr, id});
  return it == map.end() ? nullptr : &it->second;
}

// Turns a registered resource item into a live item, copying only the separator, grayed, disabled,
// checked and default flags. An item with children becomes a pop-up on a newly added menu, built
// recursively, and keeps id 0; a separator also keeps id 0.
MenuItem ItemFrom(const MenuResourceItem& r, MenuTable& table) {
  MenuItem item;
  item.flags = r.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_DEFAULT);
  item.text = r.text ? r.text : "";
  if (!r.items.empty()) {
    item.flags |= MF_POPUP;
    item.popup = table.Add();
    std::vector<MenuItem> items;
    for (const MenuResourceItem& sub : r.items) items.push_back(ItemFrom(sub, table));
    // The pop-up's items are stored only once all children are built, so each child pop-up already
    // exists in the table.
    table.Find(item.popup)->items = std::move(items);
  } else if (!(item.flags & MF_SEPARATOR)) {
    item.id = r.id;
  }
  return item;
}

// Fills an item from the arguments of AppendMenu, InsertMenu and ModifyMenu.
bool MakeItem(MenuTable& table, UINT flags, UINT_PTR new_item, LPCSTR text, MenuItem* out) {
  // MF_DEFAULT is never taken from the caller here; ModifyMenuA carries the old one over.
  // Separators, bitmap and owner-draw items, and items given a null text all get empty text.
  out->flags = flags & (MF_SEPARATOR | MF_POPUP | MF_GRAYED | MF_DISABLED | MF_CHECKED);
  out->text = (flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) || !text ? "" : text;
  if (flags & MF_POPUP) {
    out->popup = reinterpret_cast<HMENU>(new_item);
    // A pop-up handle that is not a live menu fails the whole call, which the callers report as
    // ERROR_INVALID_MENU_HANDLE.
    if (!table.Find(out->popup)) return false;
  } else if (!(flags & MF_SEPARATOR)) {
    out->id = static_cast<UINT>(new_item);
  }
  return true;
}

// Sets the last error and returns FALSE, so failures can return in one line.
BOOL Fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

// Removes an item; DeleteMenu also destroys its pop-up.
BOOL TakeOut(HMENU menu, UINT position, UINT flags, bool destroy_popup) {
  MenuGuard g(MenuLock());
  MenuTable& table = MenuTable::Get();
  // The menu is checked first so that a bad handle reports ERROR_INVALID_MENU_HANDLE rather than
  // the ERROR_INVALID_PARAMETER a failed Locate gives.
  if (!table.Find(menu)) return Fail(ERROR_INVALID_MENU_HANDLE);
  // When searched by command the item may sit in a submenu, so `m` is the menu that holds it, not
  // always `menu`.
  auto [m, index] = table.Locate(menu, position, flags);
  if (!m) return Fail(ERROR_INVALID_PARAMETER);
  // The pop-up handle is read before the erase. With destroy_popup false (RemoveMenu) the pop-up
  // stays alive for the caller to reuse or destroy.
  HMENU popup = m->items[index].popup;
  m->items.erase(m->items.begin() + static_cast<std::ptrdiff_t>(index));
  if (destroy_popup && popup) table.Destroy(popup);
  return TRUE;
}

}  // namespace
}  // namespace kt::ui::detail

using namespace kt::ui::detail;

namespace kt::ui {

// A later registration with the same module and id replaces the earlier one. The entries are
// copied into the map.
void RegisterMenuResources(HINSTANCE module, std::span<const MenuResource> menus) {
  MenuGuard g(MenuLock());
  for (const MenuResource& m : menus) MenuResources()[{module, m.id}] = m;
}

void RegisterAcceleratorResources(HINSTANCE module, std::span<const AcceleratorResource> tables) {
  MenuGuard g(MenuLock());
  for (const AcceleratorResource& t : tables) AcceleratorResources()[{module, t.id}] = t;
}

// For an unknown menu, returns false and leaves *out untouched.
bool GetMenuSnapshot(HMENU menu, MenuSnapshot* out) {
  MenuGuard g(MenuLock());
  if (!MenuTable::Get().Find(menu)) return false;
  *out = MenuTable::Get().Snapshot(menu);
  return true;
}

}  // namespace kt::ui

HMENU CreateMenu() {
  MenuGuard g(MenuLock());
  return MenuTable::Get().Add();
}

// Menu bars and pop-ups are the same kind of object here; nothing tells the two apart.
HMENU CreatePopupMenu() { return CreateMenu(); }

// Destroying a menu also destroys every pop-up reachable from it.
BOOL DestroyMenu(HMENU menu) {
  MenuGuard g(MenuLock());
  if (!MenuTable::Get().Find(menu)) return Fail(ERROR_INVALID_MENU_HANDLE);
  MenuTable::Get().Destroy(menu);
  return TRUE;
}

BOOL IsMenu(HMENU menu) {
  MenuGuard g(MenuLock());
  return MenuTable::Get().Find(menu) ? TRUE : FALSE;
}

// Each load builds new menus from the resource, so two loads of the same id give independent menus
// with different handles.
HMENU LoadMenuA(HINSTANCE instance, LPCSTR name) {
  MenuGuard g(MenuLock());
  const kt::ui::MenuResource* r = FindResource(MenuResources(), instance, name);
  if (!r) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  MenuTable& table = MenuTable::Get();
  std::vector<MenuItem> items;
  for (const kt::ui::MenuResourceItem& item : r->items) items.push_back(ItemFrom(item, table));
  HMENU menu = table.Add();
  table.Find(menu)->items = std::move(items);
  return menu;
}

int GetMenuItemCount(HMENU menu) {
  MenuGuard g(MenuLock());
  MenuObject* m = MenuTable::Get().Find(menu);
  if (!m) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return -1;
  }
  return static_cast<int>(m->items.size());
}

// Returns -1 for an unknown menu or a position out of range, and 0 for a separator. A pop-up also
// gives -1, through CommandOf.
UINT GetMenuItemID(HMENU menu, int position) {
  MenuGuard g(MenuLock());
  MenuObject* m = MenuTable::Get().Find(menu);
  if (!m || position < 0 || static_cast<std::size_t>(position) >= m->items.size())
    return static_cast<UINT>(-1);
  const MenuItem& item = m->items[static_cast<std::size_t>(position)];
  return (item.flags & MF_SEPARATOR) ? 0 : CommandOf(item);
}

HMENU GetSubMenu(HMENU menu, int position) {
  MenuGuard g(MenuLock());
  MenuObject* m = MenuTable::Get().Find(menu);
  if (!m || position < 0 || static_cast<std::size_t>(position) >= m->items.size()) return nullptr;
  return m->items[static_cast<std::size_t>(position)].popup;
}

// With a null buffer, returns the full text length. Otherwise copies at most size - 1 characters
// and terminates them: "Open" with size 3 writes "Op" and returns 2. An item that is not found
// also returns 0, the same as empty text.
int GetMenuStringA(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags) {
  MenuGuard g(MenuLock());
  auto [m, index] = MenuTable::Get().Locate(menu, item, flags);
  if (!m) return 0;
  const std::string& text = m->items[index].text;
  if (!buffer) return static_cast<int>(text.size());
  if (size <= 0) return 0;
  const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

// A pop-up's item count, cut to its low 8 bits, goes into bits 8 to 15, so a pop-up of 3 items
// gives MF_POPUP | 0x300. Returns -1 when the item is not found.
UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  MenuGuard g(MenuLock());
  MenuTable& table = MenuTable::Get();
  auto [m, index] = table.Locate(menu, item, flags);
  if (!m) return static_cast<UINT>(-1);
  const MenuItem& it = m->items[index];
  UINT state = it.flags & (MF_SEPARATOR | MF_POPUP | MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_DEFAULT);
  if (it.popup)
    if (MenuObject* sub = table.Find(it.popup)) state |= static_cast<UINT>(sub->items.size() & 0xFF) << 8;
  return state;
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR new_item, LPCSTR text) {
  // Position -1 with MF_BYPOSITION is clamped to the end by InsertMenuA, which therefore appends.
  return InsertMenuA(menu, static_cast<UINT>(-1), flags | MF_BYPOSITION, new_item, text);
}

BOOL InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR new_item, LPCSTR text) {
  MenuGuard g(MenuLock());
  MenuTable& table = MenuTable::Get();
  MenuObject* target = table.Find(menu);
  if (!target) return Fail(ERROR_INVALID_MENU_HANDLE);
  MenuItem item;
  // The new item is checked before the position, so a bad pop-up handle is reported even when the
  // position is also bad.
  if (!MakeItem(table, flags, new_item, text, &item)) return Fail(ERROR_INVALID_MENU_HANDLE);
  std::size_t index = target->items.size();
  if (flags & MF_BYPOSITION) {
    // A position past the end appends: position 7 in a menu of 3 items inserts at index 3.
    index = std::min<std::size_t>(position, target->items.size());
  } else {
    // By command, the new item goes before the matched one, in whichever menu holds it, possibly a
    // submenu.
    auto [m, at] = table.Locate(menu, position, flags);
    if (!m) return Fail(ERROR_INVALID_PARAMETER);
    target = m;
    index = at;
  }
  target->items.insert(target->items.begin() + static_cast<std::ptrdiff_t>(index), std::move(item));
  return TRUE;
}

BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR new_item, LPCSTR text) {
  MenuGuard g(MenuLock());
  MenuTable& table = MenuTable::Get();
  if (!table.Find(menu)) return Fail(ERROR_INVALID_MENU_HANDLE);
  auto [m, index] = table.Locate(menu, position, flags);
  if (!m) return Fail(ERROR_INVALID_PARAMETER);
  MenuItem item;
  if (!MakeItem(table, flags, new_item, text, &item)) return Fail(ERROR_INVALID_MENU_HANDLE);
  MenuItem& old = m->items[index];
  // MakeItem never sets MF_DEFAULT, so the default mark stays with the item's position.
  item.flags |= old.flags & MF_DEFAULT;
  // A pop-up replaced by something else goes with it, as DeleteMenu would.
  HMENU dropped = old.popup != item.popup ? old.popup : nullptr;
  old = std::move(item);
  // The dropped pop-up is destroyed only after the item is replaced; its own pop-ups go with it.
  if (dropped) table.Destroy(dropped);
  return TRUE;
}

// DeleteMenu destroys a removed pop-up, while RemoveMenu below only unlinks it.
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) { return TakeOut(menu, position, flags, true); }

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) { return TakeOut(menu, position, flags, false); }

UINT EnableMenuItem(HMENU menu, UINT item, UINT enable) {
  MenuGuard g(MenuLock());
  // The `enable` argument also carries the lookup flag, so MF_BYPOSITION in it selects by
  // position.
  auto [m, index] = MenuTable::Get().Locate(menu, item, enable);
  if (!m) return static_cast<UINT>(-1);
  // Only MF_GRAYED and MF_DISABLED are taken from `enable`; MF_ENABLED is neither, so it clears
  // both. Returns the previous pair of bits, or -1 when the item is not found.
  UINT& flags = m->items[index].flags;
  const UINT before = flags & (MF_GRAYED | MF_DISABLED);
  flags = (flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return before;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT check) {
  MenuGuard g(MenuLock());
  // Works like EnableMenuItem: `check` also carries MF_BYPOSITION, only MF_CHECKED is taken from
  // it, and the previous checked bit is returned.
  auto [m, index] = MenuTable::Get().Locate(menu, item, check);
  if (!m) return static_cast<DWORD>(-1);
  UINT& flags = m->items[index].flags;
  const UINT before = flags & MF_CHECKED;
  flags = (flags & ~MF_CHECKED) | (check & MF_CHECKED);
  return before;
}

// Looks only at this menu's own items, not its pop-ups. By position the chosen index must not be a
// separator; by command, pop-ups never match. Passing item -1 clears the default from every item.
BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT by_position) {
  MenuGuard g(MenuLock());
  MenuObject* m = MenuTable::Get().Find(menu);
  if (!m) return Fail(ERROR_INVALID_MENU_HANDLE);
  std::ptrdiff_t chosen = -1;
  if (item != static_cast<UINT>(-1)) {
    for (std::size_t i = 0; i < m->items.size(); ++i) {
      const MenuItem& it = m->items[i];
      if (it.flags & MF_SEPARATOR) continue;
      if (by_position ? i == item : (!(it.flags & MF_POPUP) && it.id == item)) {
        chosen = static_cast<std::ptrdiff_t>(i);
        break;
      }
    }
    // A failed match returns before the clearing loop runs, so the old default stays in place.
    if (chosen < 0) return Fail(ERROR_INVALID_PARAMETER);
  }
  for (std::size_t i = 0; i < m->items.size(); ++i) {
    if (static_cast<std::ptrdiff_t>(i) == chosen)
      m->items[i].flags |= MF_DEFAULT;
    else
      m->items[i].flags &= ~MF_DEFAULT;
  }
  return TRUE;
}

UINT GetMenuDefaultItem(HMENU menu, UINT by_position, UINT /*flags*/) {
  MenuGuard g(MenuLock());
  MenuObject* m = MenuTable::Get().Find(menu);
  if (!m) return static_cast<UINT>(-1);
  // The first item marked default wins. By command, a default pop-up returns -1, the same value as
  // no default at all.
  for (std::size_t i = 0; i < m->items.size(); ++i)
    if (m->items[i].flags & MF_DEFAULT) return by_position ? static_cast<UINT>(i) : CommandOf(m->items[i]);
  return static_cast<UINT>(-1);
}

HACCEL LoadAcceleratorsA(HINSTANCE instance, LPCSTR name) {
  MenuGuard g(MenuLock());
  const kt::ui::AcceleratorResource* r = FindResource(AcceleratorResources(), instance, name);
  if (!r) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // Each load copies the resource entries into a new table with its own handle.
  return MenuTable::Get().AddAccelerators(r->entries);
}

HACCEL CreateAcceleratorTableA(LPACCEL entries, int count) {
  if (!entries || count <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  MenuGuard g(MenuLock());
  // The entries are copied, so the caller's array may be freed afterwards.
  return MenuTable::Get().AddAccelerators(std::vector<ACCEL>(entries, entries + count));
}

BOOL DestroyAcceleratorTable(HACCEL table) {
  MenuGuard g(MenuLock());
  // An unknown handle returns FALSE without setting the last error.
  return MenuTable::Get().DestroyAccelerators(table) ? TRUE : FALSE;
}
