// CAnimateCtrl: the class library's animation control
// (win32/common_controls.h); what it is told is recorded.
#pragma once

#include "afx/wnd.h"
#include "win32/common_controls.h"

class CAnimateCtrl : public CWnd {
 public:
  using CWnd::Create;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(ANIMATE_CLASSA, nullptr, dwStyle, rect, pParentWnd, nID);
  }

  // A clip file or resource; Close() (or Open(nullptr)) closes it.
  BOOL Open(LPCSTR lpszFileName) {
    return static_cast<BOOL>(SendMessage(ACM_OPENA, 0, reinterpret_cast<LPARAM>(lpszFileName)));
  }
  BOOL Open(UINT nID) { return Open(MAKEINTRESOURCEA(nID)); }
  BOOL Close() { return Open(static_cast<LPCSTR>(nullptr)); }
  // Frames nFrom to nTo (0xFFFF: the last), nRep times (-1: until stopped).
  BOOL Play(UINT nFrom, UINT nTo, UINT nRep) {
    return static_cast<BOOL>(
        SendMessage(ACM_PLAY, static_cast<WPARAM>(static_cast<int>(nRep)), MAKELPARAM(nFrom, nTo)));
  }
  BOOL Stop() { return static_cast<BOOL>(SendMessage(ACM_STOP)); }
  BOOL IsPlaying() const { return static_cast<BOOL>(SendMessage(ACM_ISPLAYING)); }
};
