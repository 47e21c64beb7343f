// Heap records handed to a window by PostMessage and owned here until the
// window's handler takes them back. Only a record posted through this set can
// be taken: an lParam of another origin (another program may post the same
// message) is refused, and records whose handler never ran are freed with
// the set. Safe to use from several threads.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <unordered_set>

#include "win32/messages.h"

namespace kt::client {

template <class Record>
class PostedRecords {
 public:
  PostedRecords() = default;
  PostedRecords(const PostedRecords&) = delete;
  PostedRecords& operator=(const PostedRecords&) = delete;
  ~PostedRecords() { Clear(); }

  // Posts `record` as `message` to `window`; false, the record freed, when
  // the post fails. A post only queues: it never waits for the window.
  bool Post(HWND window, UINT message, std::unique_ptr<Record> record) {
    std::lock_guard<std::mutex> guard(lock_);
    // Known before the post: the window's thread may take it at once.
    posted_.insert(record.get());
    if (!PostMessageA(window, message, 0, reinterpret_cast<LPARAM>(record.get()))) {
      posted_.erase(record.get());
      return false;
    }
    static_cast<void>(record.release());  // the window's handler takes it
    return true;
  }

  // The record a message carries, when this set posted it; none otherwise.
  std::unique_ptr<Record> Take(LPARAM lparam) {
    auto* record = reinterpret_cast<Record*>(lparam);
    std::lock_guard<std::mutex> guard(lock_);
    if (posted_.erase(record) == 0) return nullptr;
    return std::unique_ptr<Record>(record);
  }

  std::size_t Count() const {
    std::lock_guard<std::mutex> guard(lock_);
    return posted_.size();
  }

  // Frees every record not taken yet (their messages must not be handled).
  void Clear() {
    std::lock_guard<std::mutex> guard(lock_);
    for (Record* record : posted_) delete record;
    posted_.clear();
  }

 private:
  mutable std::mutex lock_;
  std::unordered_set<Record*> posted_;
};

}  // namespace kt::client
