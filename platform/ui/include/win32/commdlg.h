// The colour dialog (ChooseColor), headless: a modal dialog captioned
// "Color" whose red, green and blue fields (ids 706, 707, 708, decimal 0 to
// 255) start at the initial colour when CC_RGBINIT is set; OK takes them,
// Cancel (or a field out of range) leaves the colour as it was.
#pragma once

#include "win32/gdi.h"
#include "win32/window.h"

#define CC_RGBINIT 0x00000001u
#define CC_FULLOPEN 0x00000002u
#define CC_PREVENTFULLOPEN 0x00000004u
#define CC_SOLIDCOLOR 0x00000080u

// The colour dialog's fields.
#define COLOR_RED_FIELD 706
#define COLOR_GREEN_FIELD 707
#define COLOR_BLUE_FIELD 708

struct CHOOSECOLORA {
  DWORD lStructSize;
  HWND hwndOwner;
  HWND hInstance;
  COLORREF rgbResult;
  COLORREF* lpCustColors;  // 16 colours the caller keeps
  DWORD Flags;
  LPARAM lCustData;
  void* lpfnHook;
  LPCSTR lpTemplateName;
};
using CHOOSECOLOR = CHOOSECOLORA;

// TRUE when the user chose a colour (in rgbResult), FALSE when cancelled.
BOOL ChooseColorA(CHOOSECOLORA* choose);
inline BOOL ChooseColor(CHOOSECOLORA* choose) { return ChooseColorA(choose); }
