// System-wide parameters (headless): SystemParametersInfo for the metrics of
// the non-client area, whose fonts follow the font model of win32/gdi.h.
//
//   NONCLIENTMETRICSA ncm{};
//   ncm.cbSize = sizeof ncm;
//   SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0);
//   HFONT font = CreateFontIndirectA(&ncm.lfMessageFont);
#pragma once

#include "win32/gdi.h"

#define SPI_GETNONCLIENTMETRICS 0x0029u

struct NONCLIENTMETRICSA {
  UINT cbSize;
  int iBorderWidth;
  int iScrollWidth;
  int iScrollHeight;
  int iCaptionWidth;
  int iCaptionHeight;
  LOGFONTA lfCaptionFont;
  int iSmCaptionWidth;
  int iSmCaptionHeight;
  LOGFONTA lfSmCaptionFont;
  int iMenuWidth;
  int iMenuHeight;
  LOGFONTA lfMenuFont;
  LOGFONTA lfStatusFont;
  LOGFONTA lfMessageFont;
};
using NONCLIENTMETRICS = NONCLIENTMETRICSA;

// Only SPI_GETNONCLIENTMETRICS is known: `param` must hold a record whose
// cbSize is its size, and `size` that size too; otherwise FALSE with
// ERROR_INVALID_PARAMETER. The fonts are the default font of a device
// context (the captions bold); the sizes are those of GetSystemMetrics.
BOOL SystemParametersInfoA(UINT action, UINT size, LPVOID param, UINT win_ini);
inline BOOL SystemParametersInfo(UINT a, UINT s, LPVOID p, UINT w) {
  return SystemParametersInfoA(a, s, p, w);
}
