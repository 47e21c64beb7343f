// CStatic: the class library's static control: a text or a picture
// (win32/controls.h). A picture's handle stays the caller's.
#pragma once

#include "afx/dc.h"
#include "afx/wnd.h"

// A control that chooses its own colours: HBRUSH CtlColor(CDC* pDC, UINT
// nCtlColor) answers the reflected WM_CTLCOLORSTATIC (and WM_CTLCOLOREDIT)
// of its own painting.
#define CTLCOLOR_EDIT 1
#define CTLCOLOR_STATIC 6
#define ON_WM_CTLCOLOR_REFLECT()                                                 \
  {                                                                              \
    WM_CTLCOLORSTATIC + WM_REFLECT_BASE, 0, 0, 0,                                \
        AFX_MSG_THUNK(return reinterpret_cast<LRESULT>(self->CtlColor(           \
            CDC::FromHandle(reinterpret_cast<HDC>(wParam)), CTLCOLOR_STATIC));), \
        nullptr                                                                  \
  }                                                                              \
  , {                                                                            \
    WM_CTLCOLOREDIT + WM_REFLECT_BASE, 0, 0, 0,                                  \
        AFX_MSG_THUNK(return reinterpret_cast<LRESULT>(self->CtlColor(           \
            CDC::FromHandle(reinterpret_cast<HDC>(wParam)), CTLCOLOR_EDIT));),   \
        nullptr                                                                  \
  }                                                                              \
  ,

class CStatic : public CWnd {
 public:
  using CWnd::Create;
  BOOL Create(LPCSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID = 0xFFFF) {
    return CWnd::Create("Static", lpszText, dwStyle, rect, pParentWnd, nID);
  }

  HBITMAP SetBitmap(HBITMAP hBitmap) {
    return reinterpret_cast<HBITMAP>(
        SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(hBitmap)));
  }
  HBITMAP GetBitmap() const { return reinterpret_cast<HBITMAP>(SendMessage(STM_GETIMAGE, IMAGE_BITMAP)); }
  using CWnd::GetIcon;
  using CWnd::SetIcon;
  HICON SetIcon(HICON hIcon) {
    return reinterpret_cast<HICON>(SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(hIcon)));
  }
  HICON GetIcon() const { return reinterpret_cast<HICON>(SendMessage(STM_GETICON)); }
};
