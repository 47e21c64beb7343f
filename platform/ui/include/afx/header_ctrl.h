// CHeaderCtrl: the header of a list view.
#pragma once

#include "afx/wnd.h"
#include "win32/list_view.h"

// CHeaderCtrl holds nothing but the inherited m_hWnd. Each member sends an HDM_ message straight
// to it with ::SendMessageA, so it works for any header whose handle has been set, such as a list
// view's.
class CHeaderCtrl : public CWnd {
 public:
  int GetItemCount() const { return static_cast<int>(::SendMessageA(m_hWnd, HDM_GETITEMCOUNT, 0, 0)); }
  BOOL GetItem(int nPos, HDITEMA* pHeaderItem) const {
    return static_cast<BOOL>(::SendMessageA(m_hWnd, HDM_GETITEMA, static_cast<WPARAM>(nPos),
                                            reinterpret_cast<LPARAM>(pHeaderItem)));
  }
  BOOL SetItem(int nPos, HDITEMA* pHeaderItem) {
    return static_cast<BOOL>(::SendMessageA(m_hWnd, HDM_SETITEMA, static_cast<WPARAM>(nPos),
                                            reinterpret_cast<LPARAM>(pHeaderItem)));
  }
  // The rectangle is in the header's client coordinates.
  BOOL GetItemRect(int nIndex, LPRECT lpRect) const {
    return static_cast<BOOL>(::SendMessageA(m_hWnd, HDM_GETITEMRECT, static_cast<WPARAM>(nIndex),
                                            reinterpret_cast<LPARAM>(lpRect)));
  }
};
