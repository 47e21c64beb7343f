// The process-wide table of menus and accelerator tables. Every field is
// under MenuLock(); it is never held while a window procedure runs.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ui/menus.h"

namespace kt::ui::detail {

struct MenuItem {
  UINT flags = 0;  // MF_SEPARATOR, MF_POPUP, MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_DEFAULT
  UINT id = 0;
  std::string text;
  HMENU popup = nullptr;
};

struct MenuObject {
  std::vector<MenuItem> items;
};

struct AcceleratorTable {
  std::vector<ACCEL> entries;
};

class MenuTable {
 public:
  static MenuTable& Get();

  HMENU Add();
  MenuObject* Find(HMENU menu);
  // Removes the menu and, recursively, its pop-ups.
  void Destroy(HMENU menu);
  // The menu and index of `item` (by position, else by command, depth first).
  std::pair<MenuObject*, std::size_t> Locate(HMENU menu, UINT item, UINT flags);
  MenuSnapshot Snapshot(HMENU menu);

  HACCEL AddAccelerators(std::vector<ACCEL> entries);
  AcceleratorTable* FindAccelerators(HACCEL table);
  bool DestroyAccelerators(HACCEL table);

  // Window -> system menu.
  std::unordered_map<HWND, HMENU> system_menus;
  // The picks queued for TrackPopupMenu and the pop-ups shown.
  std::vector<UINT> popup_picks;
  std::vector<ShownPopup> shown_popups;

 private:
  MenuTable() = default;

  std::unordered_map<std::uintptr_t, MenuObject> menus_;
  std::unordered_map<std::uintptr_t, AcceleratorTable> accelerators_;
  std::uintptr_t next_menu_ = 0x10000;
  std::uintptr_t next_accel_ = 0x10000;
};

std::mutex& MenuLock();
using MenuGuard = std::lock_guard<std::mutex>;

// The command id of an item (-1 as UINT for a pop-up).
inline UINT CommandOf(const MenuItem& item) {
  return (item.flags & MF_POPUP) ? static_cast<UINT>(-1) : item.id;
}

}  // namespace kt::ui::detail
