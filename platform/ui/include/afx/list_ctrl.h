// CListCtrl: the list-view control of the class library (win32/list_view.h).
// An owner-drawn list draws its rows in DrawItem: WM_DRAWITEM sent to the
// parent comes back to the control (reflection).
#pragma once

#include <string>

#include "afx/dc.h"
#include "afx/header_ctrl.h"
#include "afx/image_list.h"
#include "afx/wnd.h"
#include "win32/list_view.h"

#ifndef KT_POSITION_DEFINED
#define KT_POSITION_DEFINED
// POSITION is only an opaque pointer type for walking the selection; the guard lets another header
// declare the same type without a second definition.
struct __POSITION {};
using POSITION = __POSITION*;
#endif

class CListCtrl : public CWnd {
 public:
  CListCtrl() = default;
  // header_ only borrows the header window's handle; clearing it before header_ is destroyed
  // leaves that window to the list view that owns it.
  ~CListCtrl() override { header_.m_hWnd = nullptr; }

  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

  // Columns.
  int InsertColumn(int nCol, const LVCOLUMNA* pColumn);
  int InsertColumn(int nCol, LPCSTR lpszColumnHeading, int nFormat = LVCFMT_LEFT, int nWidth = -1,
                   int nSubItem = -1);
  BOOL DeleteColumn(int nCol);
  BOOL GetColumn(int nCol, LVCOLUMNA* pColumn) const;
  BOOL SetColumn(int nCol, const LVCOLUMNA* pColumn);
  int GetColumnWidth(int nCol) const;
  BOOL SetColumnWidth(int nCol, int cx);
  CHeaderCtrl* GetHeaderCtrl() const;

  // Rows.
  int GetItemCount() const;
  int InsertItem(const LVITEMA* pItem);
  int InsertItem(int nItem, LPCSTR lpszItem);
  int InsertItem(int nItem, LPCSTR lpszItem, int nImage);
  int InsertItem(UINT nMask, int nItem, LPCSTR lpszItem, UINT nState, UINT nStateMask, int nImage,
                 LPARAM lParam);
  BOOL DeleteItem(int nItem);
  BOOL DeleteAllItems();
  BOOL GetItem(LVITEMA* pItem) const;
  BOOL SetItem(const LVITEMA* pItem);
  // Copies at most nLen - 1 characters and a terminator; the count copied.
  int GetItemText(int nItem, int nSubItem, LPSTR lpszText, int nLen) const;
  // The string form answers the text directly, so the caller sizes no buffer.
  std::string GetItemText(int nItem, int nSubItem) const;
  BOOL SetItemText(int nItem, int nSubItem, LPCSTR lpszText);
  DWORD_PTR GetItemData(int nItem) const;
  BOOL SetItemData(int nItem, DWORD_PTR dwData);
  int FindItem(LVFINDINFOA* pFindInfo, int nStart = -1) const;
  BOOL SortItems(PFNLVCOMPARE pfnCompare, DWORD_PTR dwData);

  // Selection and focus.
  UINT GetItemState(int nItem, UINT nMask) const;
  BOOL SetItemState(int nItem, UINT nState, UINT nMask);
  int GetNextItem(int nItem, int nFlags) const;
  UINT GetSelectedCount() const;
  POSITION GetFirstSelectedItemPosition() const;
  int GetNextSelectedItem(POSITION& pos) const;
  int GetSelectionMark() const;
  int SetSelectionMark(int iIndex);

  // Geometry.
  BOOL EnsureVisible(int nItem, BOOL bPartialOK);
  int GetTopIndex() const;
  int GetCountPerPage() const;
  BOOL GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const;
  // The rectangle is written to ref; nArea chooses which part of the sub-item it covers.
  BOOL GetSubItemRect(int iItem, int iSubItem, int nArea, CRect& ref) const;
  // pFlags may stay null when the kind of hit is not needed.
  int HitTest(CPoint pt, UINT* pFlags = nullptr) const;
  int HitTest(LVHITTESTINFO* pHitTestInfo) const;
  int SubItemHitTest(LVHITTESTINFO* pInfo);

  // Looks.
  CImageList* SetImageList(CImageList* pImageList, int nImageListType);
  HIMAGELIST GetImageList(int nImageListType) const;
  DWORD SetExtendedStyle(DWORD dwNewStyle);
  DWORD GetExtendedStyle() const;
  BOOL SetBkColor(COLORREF cr);

  // Draws one row of an owner-drawn list.
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

 private:
  // A wrapper of the header window (not its owner).
  mutable CHeaderCtrl header_;
  // Const so that the const getters can send through it; it calls ::SendMessageA on m_hWnd
  // directly rather than going through CWnd::SendMessage.
  LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return ::SendMessageA(m_hWnd, message, wParam, lParam);
  }
};
