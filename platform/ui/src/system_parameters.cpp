// SystemParametersInfo: the metrics of the non-client area.
#include "win32/system_parameters.h"

#include "gdi/gdi_objects.h"

BOOL SystemParametersInfoA(UINT action, UINT size, LPVOID param, UINT) {
  if (action != SPI_GETNONCLIENTMETRICS || !param || size != sizeof(NONCLIENTMETRICSA) ||
      static_cast<NONCLIENTMETRICSA*>(param)->cbSize != sizeof(NONCLIENTMETRICSA)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto* ncm = static_cast<NONCLIENTMETRICSA*>(param);
  const LOGFONTA& font = kt::ui::detail::DefaultFont();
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
