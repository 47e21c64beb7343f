// CTabCtrl: the class library's tab control (win32/common_controls.h).
#pragma once

#include "afx/wnd.h"
#include "win32/common_controls.h"

class CTabCtrl : public CWnd {
 public:
  using CWnd::Create;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    // The ANSI class name matches the ...A item messages used below, so the text in TCITEM is
    // char-based.
    return CWnd::Create(WC_TABCONTROLA, nullptr, dwStyle, rect, pParentWnd, nID);
  }

  int GetItemCount() const { return static_cast<int>(SendMessage(TCM_GETITEMCOUNT)); }
  BOOL GetItem(int nItem, TCITEM* pTabCtrlItem) const {
    // The control fills only the fields named in pTabCtrlItem->mask, so the caller sets mask
    // first, and for text also pszText and cchTextMax.
    return static_cast<BOOL>(
        SendMessage(TCM_GETITEMA, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(pTabCtrlItem)));
  }
  BOOL SetItem(int nItem, TCITEM* pTabCtrlItem) {
    return static_cast<BOOL>(
        SendMessage(TCM_SETITEMA, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(pTabCtrlItem)));
  }
  LONG InsertItem(int nItem, TCITEM* pTabCtrlItem) {
    // Returns the new tab's index, or -1 when insertion fails.
    return static_cast<LONG>(
        SendMessage(TCM_INSERTITEMA, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(pTabCtrlItem)));
  }
  LONG InsertItem(int nItem, LPCSTR lpszItem) {
    // Zero-initialising leaves every field but the text unset, and the mask tells the control to
    // read only pszText.
    TCITEM item{};
    item.mask = TCIF_TEXT;
    // TCITEM's pszText is non-const, so the cast is needed; inserting only reads the text.
    item.pszText = const_cast<LPSTR>(lpszItem);
    return InsertItem(nItem, &item);
  }
  BOOL DeleteItem(int nItem) {
    return static_cast<BOOL>(SendMessage(TCM_DELETEITEM, static_cast<WPARAM>(nItem)));
  }
  BOOL DeleteAllItems() { return static_cast<BOOL>(SendMessage(TCM_DELETEALLITEMS)); }
  // Returns -1 when no tab is selected.
  int GetCurSel() const { return static_cast<int>(SendMessage(TCM_GETCURSEL)); }
  // Answers the tab current before, or -1 for an index without a tab.
  int SetCurSel(int nItem) {
    return static_cast<int>(SendMessage(TCM_SETCURSEL, static_cast<WPARAM>(nItem)));
  }
  int GetCurFocus() const { return static_cast<int>(SendMessage(TCM_GETCURFOCUS)); }
  void SetCurFocus(int nItem) { SendMessage(TCM_SETCURFOCUS, static_cast<WPARAM>(nItem)); }
  BOOL GetItemRect(int nItem, LPRECT lpRect) const {
    // The rectangle comes back in the tab control's client coordinates.
    return static_cast<BOOL>(
        SendMessage(TCM_GETITEMRECT, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(lpRect)));
  }
  // bLarger FALSE: the display area inside a window rectangle; TRUE: back.
  void AdjustRect(BOOL bLarger, LPRECT lpRect) {
    // lpRect is overwritten in place, so callers keep a copy if they still need the original
    // rectangle.
    SendMessage(TCM_ADJUSTRECT, static_cast<WPARAM>(bLarger), reinterpret_cast<LPARAM>(lpRect));
  }
};
