// The one lock of the window system.
//
// It guards every window object, window class, thread queue, timer and the
// process-wide focus and foreground records. It is held only for short reads
// and writes: never while a window procedure, a hook or a provider runs, so
// that a procedure may call any window function.
#pragma once

#include <mutex>

namespace kt::ui::detail {

std::mutex& UiLock();

using UiGuard = std::lock_guard<std::mutex>;
using UiUniqueLock = std::unique_lock<std::mutex>;

}  // namespace kt::ui::detail
