// The cursor shape, one for the process.
#include "win32/cursor.h"

#include <atomic>

namespace {
std::atomic<HCURSOR> g_cursor{nullptr};
}  // namespace

HCURSOR SetCursor(HCURSOR cursor) { return g_cursor.exchange(cursor); }

HCURSOR GetCursor() { return g_cursor.load(); }
