// A table of objects behind handles: numbered from `first` in steps of 4,
// under one lock.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace kt::ui::detail {

template <class T>
class HandleTable {
 public:
  using Map = std::map<std::uintptr_t, std::shared_ptr<T>>;

  explicit HandleTable(std::uintptr_t first) : next_(first) {}

  template <class Handle>
  Handle Add(std::shared_ptr<T> object) {
    std::lock_guard<std::mutex> g(lock_);
    const std::uintptr_t key = next_;
    next_ += 4;
    objects_[key] = std::move(object);
    return reinterpret_cast<Handle>(key);
  }
  std::shared_ptr<T> Find(const void* handle) const {
    std::lock_guard<std::mutex> g(lock_);
    auto it = objects_.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == objects_.end() ? nullptr : it->second;
  }
  bool Erase(const void* handle) {
    std::lock_guard<std::mutex> g(lock_);
    return objects_.erase(reinterpret_cast<std::uintptr_t>(handle)) != 0;
  }
  // Runs `fn` on the map under the lock.
  template <class Fn>
  auto WithMap(Fn&& fn) {
    std::lock_guard<std::mutex> g(lock_);
    return fn(objects_);
  }
  // Guards the contents of the objects too.
  std::mutex& Mutex() const { return lock_; }

 private:
  mutable std::mutex lock_;
  Map objects_;
  std::uintptr_t next_;
};

}  // namespace kt::ui::detail
