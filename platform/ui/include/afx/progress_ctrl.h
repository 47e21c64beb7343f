// CProgressCtrl: the class library's progress bar (win32/common_controls.h).
#pragma once

#include "afx/wnd.h"
#include "win32/common_controls.h"

class CProgressCtrl : public CWnd {
 public:
  using CWnd::Create;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    // Passes no window text; the progress-bar window class comes from the common controls.
    return CWnd::Create(PROGRESS_CLASSA, nullptr, dwStyle, rect, pParentWnd, nID);
  }

  // The 16-bit form: each bound 0 to 65535.
  void SetRange(short nLower, short nUpper) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(nLower, nUpper)); }
  void SetRange32(int nLower, int nUpper) {
    // Both bounds travel as full ints (lower in wParam, upper in lParam), so ranges past the
    // 16-bit form's 65535 fit.
    SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(nLower), static_cast<LPARAM>(nUpper));
  }
  void GetRange(int& nLower, int& nUpper) const {
    PBRANGE range{};
    // With wParam TRUE the message also returns the low bound, but the PBRANGE filled through
    // lParam supplies both bounds, so the return value is ignored.
    SendMessage(PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
    nLower = range.iLow;
    nUpper = range.iHigh;
  }
  // Each answers the position before.
  int SetPos(int nPos) { return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(nPos))); }
  int GetPos() const { return static_cast<int>(SendMessage(PBM_GETPOS)); }
  // Adds nPos to the current position; from 40, OffsetPos(10) moves to 50 and returns 40.
  int OffsetPos(int nPos) { return static_cast<int>(SendMessage(PBM_DELTAPOS, static_cast<WPARAM>(nPos))); }
  // Returns the previous step increment.
  int SetStep(int nStep) { return static_cast<int>(SendMessage(PBM_SETSTEP, static_cast<WPARAM>(nStep))); }
  // Advances by the increment set with SetStep and returns the previous position.
  int StepIt() { return static_cast<int>(SendMessage(PBM_STEPIT)); }
};
