#include "ui_lock.h"

namespace kt::ui::detail {

std::mutex& UiLock() {
  // Never destroyed: threads that end during exit still take it.
  static std::mutex* lock = new std::mutex;
  return *lock;
}

}  // namespace kt::ui::detail
