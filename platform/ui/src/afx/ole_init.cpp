#include <atomic>

#include "afx/afxdisp.h"
#include "win32/com.h"

namespace {

std::atomic<bool> g_ole_initialised{false};  // by AfxOleInit, not yet undone

}  // namespace

BOOL AfxOleInit() {
  if (FAILED(OleInitialize(nullptr))) return FALSE;
  // A second call leaves one initialisation to undo.
  if (g_ole_initialised.exchange(true)) OleUninitialize();
  return TRUE;
}

void AfxOleTerm() {
  if (g_ole_initialised.exchange(false)) OleUninitialize();
}
