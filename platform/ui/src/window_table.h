// The process-wide table of windows and classes.
//
// A window handle is a 32-bit value: the process's slot in the runtime
// folder in the high 12 bits (see process_slots.h) and the window's index in
// the low 20 bits. Indexes are handed out in turn and reused only after the
// whole range was used, so a dead handle stays dead for a long time. All
// members are used with UiLock() held.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "thread_queue.h"
#include "win32/thread.h"
#include "window_object.h"

namespace kt::ui::detail {

inline constexpr int kIndexBits = 20;
inline constexpr std::uint32_t kIndexMask = (1u << kIndexBits) - 1;
inline constexpr std::uint32_t kMaxSlot = 0xFFF;

inline std::uint32_t SlotOf(HWND hwnd) { return HwndToValue(hwnd) >> kIndexBits; }

class WindowTable {
 public:
  static WindowTable& Get();

  std::shared_ptr<WindowObject> Find(HWND hwnd) const;
  // Enters `window` under a fresh handle of this process's slot; NULL when
  // every index is in use.
  HWND Add(std::shared_ptr<WindowObject> window);
  void Remove(HWND hwnd);
  std::size_t Count() const { return windows_.size(); }
  // The next mark of a window brought to the top (increasing).
  std::uint64_t NextRaise() { return next_raise_++; }
  // Live windows, oldest first.
  std::vector<std::shared_ptr<WindowObject>> All() const;

  // The slot this process's handles carry (0: not reachable from outside).
  std::uint32_t slot() const { return slot_; }
  void set_slot(std::uint32_t slot) { slot_ = slot; }
  // True when `hwnd` would be a handle of this process.
  bool IsLocal(HWND hwnd) const { return SlotOf(hwnd) == slot_; }

  // Classes, names without case.
  std::shared_ptr<WindowClass> FindClass(const std::string& name) const;
  // The built-in class whose procedure is `proc`, if any.
  std::shared_ptr<WindowClass> FindBuiltInClass(WNDPROC proc) const;
  bool AddClass(std::shared_ptr<WindowClass> window_class);
  bool RemoveClass(const std::string& name);

  // The process-wide foreground window and cursor position.
  HWND foreground = nullptr;
  POINT cursor{0, 0};

 private:
  WindowTable();

  std::unordered_map<std::uint32_t, std::shared_ptr<WindowObject>> windows_;
  std::uint32_t next_index_ = 1;
  std::uint64_t next_sequence_ = 1;
  std::uint64_t next_raise_ = 1;
  std::uint32_t slot_ = 0;
  std::vector<std::shared_ptr<WindowClass>> classes_;
};

// The window behind `hwnd` (lock held), or null.
inline std::shared_ptr<WindowObject> FindWindowObject(HWND hwnd) { return WindowTable::Get().Find(hwnd); }

// The answer of a call given a handle it cannot use: sets
// ERROR_INVALID_WINDOW_HANDLE and returns `result`.
template <typename Result>
Result InvalidWindow(Result result) {
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return result;
}

// The window behind `hwnd` (lock held); null, with ERROR_INVALID_WINDOW_HANDLE
// set, when there is none.
inline std::shared_ptr<WindowObject> LiveWindow(HWND hwnd) {
  auto w = FindWindowObject(hwnd);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

// Case-insensitive equality of two texts.
bool EqualNoCase(const std::string& a, const std::string& b);

// Registers the built-in classes ("#32770", "Button", "Edit", "Static").
void RegisterBuiltInClasses(WindowTable& table);

}  // namespace kt::ui::detail
