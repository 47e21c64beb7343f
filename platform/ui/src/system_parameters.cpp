// SystemParametersInfo: the metrics of the non-client area and the
// foreground lock time-out.
#include "win32/system_parameters.h"

#include <atomic>
#include <cstdint>

#include "gdi/gdi_objects.h"
#include "win32/messages.h"

namespace {

// Atomic, so calls from any thread read and write it without a lock. It starts at 200000.
std::atomic<DWORD> g_foreground_lock_timeout{200'000};

}  // namespace

BOOL SystemParametersInfoA(UINT action, UINT size, LPVOID param, UINT win_ini) {
  if (action == SPI_GETFOREGROUNDLOCKTIMEOUT && param) {
    *static_cast<DWORD*>(param) = g_foreground_lock_timeout.load();
    return TRUE;
  }
  if (action == SPI_SETFOREGROUNDLOCKTIMEOUT) {
    // The new time-out travels in the pointer argument itself, not through memory it points at.
    g_foreground_lock_timeout.store(static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(param)));
    // Broadcast only with SPIF_SENDCHANGE, carrying the action as wParam.
    if (win_ini & SPIF_SENDCHANGE) PostMessageA(HWND_BROADCAST, WM_SETTINGCHANGE, action, 0);
    return TRUE;
  }
  if (action == SPI_GETWHEELSCROLLLINES && param) {
    *static_cast<UINT*>(param) = 3;
    return TRUE;
  }
  if (action == SPI_GETWORKAREA && param) {
    *static_cast<RECT*>(param) = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return TRUE;
  }
  // Every other action fails here with ERROR_INVALID_PARAMETER. So do get actions with a null
  // param, and a NONCLIENTMETRICSA whose size argument or cbSize differs from the structure's
  // size.
  if (action != SPI_GETNONCLIENTMETRICS || !param || size != sizeof(NONCLIENTMETRICSA) ||
      static_cast<NONCLIENTMETRICSA*>(param)->cbSize != sizeof(NONCLIENTMETRICSA)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto* ncm = static_cast<NONCLIENTMETRICSA*>(param);
  const LOGFONTA& font = kt::ui::detail::DefaultFont();
  // The caption and small-caption fonts are the default font made bold. The menu, status and
  // message fonts are the default font unchanged.
  LOGFONTA bold = font;
  bold.lfWeight = FW_BOLD;
  ncm->iBorderWidth = GetSystemMetrics(SM_CXBORDER);
  ncm->iScrollWidth = GetSystemMetrics(SM_CXVSCROLL);
  ncm->iScrollHeight = GetSystemMetrics(SM_CXVSCROLL);
  ncm->iCaptionWidth = GetSystemMetrics(SM_CYCAPTION);
  ncm->iCaptionHeight = GetSystemMetrics(SM_CYCAPTION);
  ncm->lfCaptionFont = bold;
  ncm->iSmCaptionWidth = GetSystemMetrics(SM_CXSMICON);
  ncm->iSmCaptionHeight = GetSystemMetrics(SM_CYSMICON);
  ncm->lfSmCaptionFont = bold;
  ncm->iMenuWidth = GetSystemMetrics(SM_CYCAPTION);
  ncm->iMenuHeight = GetSystemMetrics(SM_CYCAPTION);
  ncm->lfMenuFont = font;
  ncm->lfStatusFont = font;
  ncm->lfMessageFont = font;
  return TRUE;
}
