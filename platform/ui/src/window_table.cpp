/*
 * Holds every window of the process in a map from handle value to shared window object, plus a
 * list of registered classes. Add builds each handle from the process slot in the high bits and a
 * cycling index in the low bits, skipping values still in use. All puts windows in creation order,
 * because the map keeps none. Class lookup, add and remove compare names without regard to case,
 * so two names differing only in case count as one class.
 */
#include "window_table.h"

#include <algorithm>
#include <cctype>

namespace kt::ui::detail {

WindowTable& WindowTable::Get() {
  // Never destroyed: threads that end during exit may still look up windows.
  static WindowTable* table = new WindowTable;
  return *table;
}

WindowTable::WindowTable() { RegisterBuiltInClasses(*this); }

std::shared_ptr<WindowObject> WindowTable::Find(HWND hwnd) const {
  auto it = windows_.find(HwndToValue(hwnd));
  return it == windows_.end() ? nullptr : it->second;
}

HWND WindowTable::Add(std::shared_ptr<WindowObject> window) {
  // At most kIndexMask indexes are tried. Index 0 is never handed out: after kIndexMask the next
  // index is 1. If every value of this slot is taken, Add returns NULL without changing the
  // window.
  for (std::uint32_t tries = 0; tries < kIndexMask; ++tries) {
    std::uint32_t index = next_index_;
    next_index_ = next_index_ >= kIndexMask ? 1 : next_index_ + 1;
    std::uint32_t value = (slot_ << kIndexBits) | index;
    if (windows_.count(value)) continue;
    window->hwnd = HwndFromValue(value);
    // The sequence advances only when a window is actually entered, which gives All its
    // oldest-first order.
    window->sequence = next_sequence_++;
    windows_.emplace(value, std::move(window));
    return HwndFromValue(value);
  }
  return nullptr;
}

void WindowTable::Remove(HWND hwnd) { windows_.erase(HwndToValue(hwnd)); }

std::vector<std::shared_ptr<WindowObject>> WindowTable::All() const {
  std::vector<std::shared_ptr<WindowObject>> all;
  all.reserve(windows_.size());
  for (const auto& [value, window] : windows_) all.push_back(window);
  std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a->sequence < b->sequence; });
  return all;
}

std::shared_ptr<WindowClass> WindowTable::FindClass(const std::string& name) const {
  for (const auto& c : classes_) {
    if (EqualNoCase(c->name, name)) return c;
  }
  return nullptr;
}

std::shared_ptr<WindowClass> WindowTable::FindBuiltInClass(WNDPROC proc) const {
  for (const auto& c : classes_) {
    if (c->built_in && c->proc == proc) return c;
  }
  return nullptr;
}

bool WindowTable::AddClass(std::shared_ptr<WindowClass> window_class) {
  // A name that differs from an existing one only in case is rejected.
  if (FindClass(window_class->name)) return false;
  classes_.push_back(std::move(window_class));
  return true;
}

bool WindowTable::RemoveClass(const std::string& name) {
  auto it = std::find_if(classes_.begin(), classes_.end(),
                         [&](const auto& c) { return EqualNoCase(c->name, name); });
  if (it == classes_.end()) return false;
  classes_.erase(it);
  return true;
}

bool EqualNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // The cast to unsigned char keeps std::tolower defined for bytes above 127.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace kt::ui::detail
