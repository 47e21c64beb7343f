// Deferred window positioning: a queue of SetWindowPos calls carried out at once.
#include <memory>
#include <vector>

#include "win32/window_layout.h"
#include "window_table.h"

namespace {

// One queued SetWindowPos call. Its arguments are stored as given and are checked only when
// EndDeferWindowPos replays them.
struct Move {
  HWND hwnd;
  HWND insert_after;
  int x;
  int y;
  int cx;
  int cy;
  UINT flags;
};

}  // namespace

// The object behind an HDWP handle. BeginDeferWindowPos allocates it, and it is deleted by
// EndDeferWindowPos, or by DeferWindowPos when that meets a window that does not exist.
struct HDWP__ {
  std::vector<Move> moves;
};

HDWP BeginDeferWindowPos(int count) {
  if (count < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto queue = std::make_unique<HDWP__>();
  // The count only reserves room, so more moves than that may still be queued.
  queue->moves.reserve(static_cast<std::size_t>(count));
  return queue.release();
}

HDWP DeferWindowPos(HDWP queue, HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags) {
  if (!queue) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // An invalid window frees the whole queue and returns null. The handle passed in must not be
  // used again, not even for EndDeferWindowPos.
  if (!IsWindow(hwnd)) {
    delete queue;
    return kt::ui::detail::InvalidWindow(nullptr);
  }
  queue->moves.push_back(Move{hwnd, insert_after, x, y, cx, cy, flags});
  return queue;
}

BOOL EndDeferWindowPos(HDWP queue) {
  if (!queue) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The queue is freed on every return from here. Each move is attempted even after one fails, and
  // FALSE means at least one SetWindowPos failed.
  std::unique_ptr<HDWP__> owned(queue);
  BOOL all = TRUE;
  for (const Move& m : owned->moves) {
    if (!SetWindowPos(m.hwnd, m.insert_after, m.x, m.y, m.cx, m.cy, m.flags)) all = FALSE;
  }
  return all;
}
