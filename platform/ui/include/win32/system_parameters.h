// System-wide parameters (headless): SystemParametersInfo for the metrics of
// the non-client area, whose fonts follow the font model of win32/gdi.h, and
// the foreground lock time-out (a process-wide value, 200,000 ms at first).
//
//   NONCLIENTMETRICSA ncm{};
//   ncm.cbSize = sizeof ncm;
//   SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0);
//   HFONT font = CreateFontIndirectA(&ncm.lfMessageFont);
#pragma once

#include "win32/gdi.h"

#define SPI_GETNONCLIENTMETRICS 0x0029u
#define SPI_GETWORKAREA 0x0030u
#define SPI_GETWHEELSCROLLLINES 0x0068u
#define SPI_GETFOREGROUNDLOCKTIMEOUT 0x2000u
#define SPI_SETFOREGROUNDLOCKTIMEOUT 0x2001u
// fWinIni: broadcast WM_SETTINGCHANGE (wParam the action) after a change.
#define SPIF_SENDCHANGE 0x0002u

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

// SPI_GETNONCLIENTMETRICS: `param` must hold a record whose cbSize is its
// size, and `size` that size too. SPI_GETFOREGROUNDLOCKTIMEOUT writes the
// time-out to the DWORD at `param`; SPI_SETFOREGROUNDLOCKTIMEOUT takes the
// value in `param` itself. SPI_GETWORKAREA writes the work area (the whole
// screen: there is no taskbar) to the RECT at `param`. SPI_GETWHEELSCROLLLINES
// writes the lines a notch of the mouse wheel scrolls (3) to the UINT at `param`. Anything else: FALSE with
// ERROR_INVALID_PARAMETER. The fonts are the default font of a device context (the captions bold); the sizes
// are those of GetSystemMetrics.
BOOL SystemParametersInfoA(UINT action, UINT size, LPVOID param, UINT win_ini);
inline BOOL SystemParametersInfo(UINT a, UINT s, LPVOID p, UINT w) {
  return SystemParametersInfoA(a, s, p, w);
}
