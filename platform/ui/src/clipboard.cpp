// The process's clipboard: which thread has it open, and the handle it holds
// for each format, all under ClipboardLock. Handles taken over are freed here
// (a bitmap with DeleteObject, a global block with GlobalFree) when they are
// replaced or the clipboard is emptied.
#include "win32/clipboard.h"

#include <cstring>
#include <map>
#include <mutex>

#include "win32/thread.h"

namespace {

struct ClipboardState {
  DWORD openBy = 0;  // the thread that has it open; 0: closed
  std::map<UINT, HANDLE> data;
};

std::mutex& ClipboardLock() {
  static std::mutex lock;
  return lock;
}

ClipboardState& State() {
  static ClipboardState state;  // guarded by ClipboardLock
  return state;
}

void FreeData(UINT format, HANDLE data) {
  if (format == CF_BITMAP)
    DeleteObject(static_cast<HGDIOBJ>(data));
  else
    GlobalFree(data);
}

// True when the calling thread has the clipboard open; else sets the error.
bool OpenedHere(const ClipboardState& state) {
  if (state.openBy != 0 && state.openBy == GetCurrentThreadId()) return true;
  SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
  return false;
}

// A block of text the clipboard can hold: a live block with its terminator inside it.
bool IsTextBlock(HANDLE data) {
  SIZE_T size = GlobalSize(data);
  if (size == 0) return false;
  const void* bytes = GlobalLock(data);
  if (!bytes) return false;
  bool terminated = std::memchr(bytes, 0, size) != nullptr;
  GlobalUnlock(data);
  return terminated;
}

bool IsValidData(UINT format, HANDLE data) {
  if (!data) return false;
  if (format == CF_BITMAP) return GetObjectType(static_cast<HGDIOBJ>(data)) == OBJ_BITMAP;
  if (format == CF_TEXT) return IsTextBlock(data);
  return false;
}

}  // namespace

BOOL OpenClipboard(HWND) {
  std::lock_guard<std::mutex> guard(ClipboardLock());
  ClipboardState& state = State();
  DWORD self = GetCurrentThreadId();
  if (state.openBy != 0 && state.openBy != self) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  state.openBy = self;
  return TRUE;
}

BOOL CloseClipboard() {
  std::lock_guard<std::mutex> guard(ClipboardLock());
  ClipboardState& state = State();
  if (!OpenedHere(state)) return FALSE;
  state.openBy = 0;
  return TRUE;
}

BOOL EmptyClipboard() {
  std::lock_guard<std::mutex> guard(ClipboardLock());
  ClipboardState& state = State();
  if (!OpenedHere(state)) return FALSE;
  for (const auto& [format, data] : state.data) FreeData(format, data);
  state.data.clear();
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  std::lock_guard<std::mutex> guard(ClipboardLock());
  ClipboardState& state = State();
  if (!OpenedHere(state)) return nullptr;
  if (!IsValidData(format, data)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto [slot, added] = state.data.try_emplace(format, data);
  if (!added && slot->second != data) {
    FreeData(format, slot->second);
    slot->second = data;
  }
  return data;
}

HANDLE GetClipboardData(UINT format) {
  std::lock_guard<std::mutex> guard(ClipboardLock());
  ClipboardState& state = State();
  if (!OpenedHere(state)) return nullptr;
  auto found = state.data.find(format);
  if (found == state.data.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return found->second;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  std::lock_guard<std::mutex> guard(ClipboardLock());
  return State().data.count(format) != 0 ? TRUE : FALSE;
}
