// Handles of kernel objects: one process-wide table from HANDLE to object.
//
// Events, mutexes, threads, processes and file mappings are all entered here;
// CloseHandle closes any of them. An object lives while a handle or another
// owner (a mapped view, a waiting thread) still refers to it.
#pragma once

#include <memory>

#include "win32/wintypes.h"

namespace kt::kernel {

class KernelObject : public std::enable_shared_from_this<KernelObject> {
 public:
  virtual ~KernelObject() = default;
};

// Enters `object` and returns its new handle (never NULL, never
// INVALID_HANDLE_VALUE, never reused while the process runs).
HANDLE AddHandle(std::shared_ptr<KernelObject> object);

// The object behind `h`, or null when `h` is not an open handle.
std::shared_ptr<KernelObject> FindHandle(HANDLE h);

template <class T>
std::shared_ptr<T> FindHandleAs(HANDLE h) {
  return std::dynamic_pointer_cast<T>(FindHandle(h));
}

}  // namespace kt::kernel

// Closes a handle of any kernel object. FALSE with ERROR_INVALID_HANDLE when
// `h` is not open.
BOOL CloseHandle(HANDLE h);
