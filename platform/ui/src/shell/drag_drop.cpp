// Drop targets registered per window, and a text drop as a person makes it.
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "com/object.h"
#include "win32/ole_drop.h"

namespace {

std::mutex g_targets_lock;
std::map<HWND, ComPtr<IDropTarget>> g_targets;  // guarded by g_targets_lock

// Copies the registered target out under the lock, so DropText calls into it without holding
// g_targets_lock. An unknown window gives an empty pointer.
ComPtr<IDropTarget> TargetOf(HWND hwnd) {
  std::lock_guard<std::mutex> lock(g_targets_lock);
  auto it = g_targets.find(hwnd);
  return it == g_targets.end() ? ComPtr<IDropTarget>() : it->second;
}

// A data object that offers one text as CF_TEXT in a global block.
class TextData : public kt::com::ComObject<IDataObject> {
 public:
  explicit TextData(std::string_view text) : text_(text) {}

  // Zeroes the medium first, so a caller that gets an error finds no block to free. On success the
  // block holds the text and its terminator, and pUnkForRelease stays null, so ReleaseStgMedium
  // frees the block with GlobalFree.
  HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (!format || !medium) return E_INVALIDARG;
    std::memset(medium, 0, sizeof *medium);
    if (HRESULT hr = QueryGetData(format); FAILED(hr)) return hr;
    HGLOBAL block = GlobalAlloc(GHND, text_.size() + 1);
    if (!block) return E_OUTOFMEMORY;
    std::memcpy(GlobalLock(block), text_.c_str(), text_.size() + 1);
    GlobalUnlock(block);
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = block;
    return S_OK;
  }
  // Only CF_TEXT is offered, and only when the request allows TYMED_HGLOBAL among its media.
  HRESULT QueryGetData(FORMATETC* format) override {
    if (!format) return E_INVALIDARG;
    return format->cfFormat == CF_TEXT && (format->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
  }

 private:
  std::string text_;
};

}  // namespace

// A medium with pUnkForRelease is given back through that object rather than by freeing its block.
// It is zeroed afterwards, so a second call does nothing.
void ReleaseStgMedium(STGMEDIUM* medium) {
  if (!medium) return;
  if (medium->pUnkForRelease) {
    medium->pUnkForRelease->Release();
  } else if (medium->tymed == TYMED_HGLOBAL && medium->hGlobal) {
    GlobalFree(medium->hGlobal);
  }
  std::memset(medium, 0, sizeof *medium);
}

HRESULT RegisterDragDrop(HWND hwnd, IDropTarget* target) {
  if (!target) return E_INVALIDARG;
  if (!IsWindow(hwnd)) return HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE);
  std::lock_guard<std::mutex> lock(g_targets_lock);
  // One target per window: a second registration fails and leaves the first in place.
  auto [it, added] = g_targets.try_emplace(hwnd);
  if (!added) return DRAGDROP_E_ALREADYREGISTERED;
  it->second = ComPtr<IDropTarget>(target);
  return S_OK;
}

HRESULT RevokeDragDrop(HWND hwnd) {
  // Declared before the guard, so it is destroyed after the guard unlocks.
  ComPtr<IDropTarget> released;  // released outside the lock
  std::lock_guard<std::mutex> lock(g_targets_lock);
  auto it = g_targets.find(hwnd);
  if (it == g_targets.end()) return DRAGDROP_E_NOTREGISTERED;
  released = std::move(it->second);
  g_targets.erase(it);
  return S_OK;
}

namespace kt::ui {

// Plays one drag over the window's target: DragEnter, DragOver, then Drop, all at point (0, 0)
// with no keys, offering a copy. A failed DragEnter ends it before Drop.
HRESULT DropText(HWND hwnd, std::string_view text, DWORD* effect) {
  ComPtr<IDropTarget> target = TargetOf(hwnd);
  if (!target) return DRAGDROP_E_NOTREGISTERED;
  ComPtr<TextData> data = kt::com::Make<TextData>(text);
  const POINTL at{0, 0};
  DWORD chosen = DROPEFFECT_COPY;
  if (HRESULT hr = target->DragEnter(data.Get(), 0, at, &chosen); FAILED(hr)) return hr;
  // Reset before each call because the target may change the effect it was given.
  chosen = DROPEFFECT_COPY;
  target->DragOver(0, at, &chosen);
  chosen = DROPEFFECT_COPY;
  const HRESULT hr = target->Drop(data.Get(), 0, at, &chosen);
  if (effect) *effect = chosen;
  return hr;
}

}  // namespace kt::ui
