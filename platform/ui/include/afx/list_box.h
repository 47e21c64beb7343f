// CListBox: the class library's list box (win32/list_controls.h), with its
// notification map entries.
#pragma once

#include <string>

#include "afx/wnd.h"
#include "win32/list_controls.h"

// These entries are ON_CONTROL rows: they match WM_COMMAND carrying the LBN_ code and the list
// box's id in the parent's map. The list box sends selection and double-click notices only with
// LBS_NOTIFY.
#define ON_LBN_SELCHANGE(id, memberFxn) ON_CONTROL(LBN_SELCHANGE, id, memberFxn)
#define ON_LBN_DBLCLK(id, memberFxn) ON_CONTROL(LBN_DBLCLK, id, memberFxn)
#define ON_LBN_SETFOCUS(id, memberFxn) ON_CONTROL(LBN_SETFOCUS, id, memberFxn)
#define ON_LBN_KILLFOCUS(id, memberFxn) ON_CONTROL(LBN_KILLFOCUS, id, memberFxn)

class CListBox : public CWnd {
 public:
  using CWnd::Create;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create("ListBox", nullptr, dwStyle, rect, pParentWnd, nID);
  }

  int GetCount() const { return static_cast<int>(SendMessage(LB_GETCOUNT)); }
  // Answers the new item's index (its sorted place when the box has LBS_SORT), or a negative
  // LB_ERR or LB_ERRSPACE.
  int AddString(LPCSTR lpszItem) {
    return static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(lpszItem)));
  }
  // Inserts at nIndex without sorting; -1 appends at the end.
  int InsertString(int nIndex, LPCSTR lpszItem) {
    return static_cast<int>(
        SendMessage(LB_INSERTSTRING, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszItem)));
  }
  // Answers the number of items left, or LB_ERR for a bad index.
  int DeleteString(UINT nIndex) { return static_cast<int>(SendMessage(LB_DELETESTRING, nIndex)); }
  void ResetContent() { SendMessage(LB_RESETCONTENT); }
  DWORD_PTR GetItemData(int nIndex) const {
    return static_cast<DWORD_PTR>(SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(nIndex)));
  }
  int SetItemData(int nIndex, DWORD_PTR dwItemData) {
    return static_cast<int>(
        SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(nIndex), static_cast<LPARAM>(dwItemData)));
  }
  // The caller's buffer must hold GetTextLen(nIndex) + 1 characters.
  int GetText(int nIndex, LPSTR lpszBuffer) const {
    return static_cast<int>(
        SendMessage(LB_GETTEXT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszBuffer)));
  }
  void GetText(int nIndex, std::string& rString) const {
    const int length = GetTextLen(nIndex);
    // A negative length is LB_ERR for a bad index, which yields an empty string.
    if (length < 0) {
      rString.clear();
      return;
    }
    // One extra character is allocated for the terminating zero that LB_GETTEXT writes, then
    // dropped: for "Disk" the buffer is 5 long while filled and 4 afterwards.
    rString.assign(static_cast<std::size_t>(length) + 1, '\0');
    GetText(nIndex, rString.data());
    rString.resize(static_cast<std::size_t>(length));
  }
  int GetTextLen(int nIndex) const {
    return static_cast<int>(SendMessage(LB_GETTEXTLEN, static_cast<WPARAM>(nIndex)));
  }
  // Answers LB_ERR when nothing is selected.
  int GetCurSel() const { return static_cast<int>(SendMessage(LB_GETCURSEL)); }
  int SetCurSel(int nSelect) {
    return static_cast<int>(SendMessage(LB_SETCURSEL, static_cast<WPARAM>(nSelect)));
  }
  // FindString matches items that begin with lpszItem, ignoring case; it searches after
  // nStartAfter (-1 for the top) and wraps. FindStringExact needs the whole item to match, and
  // SelectString also selects the item found.
  int FindString(int nStartAfter, LPCSTR lpszItem) const {
    return static_cast<int>(
        SendMessage(LB_FINDSTRING, static_cast<WPARAM>(nStartAfter), reinterpret_cast<LPARAM>(lpszItem)));
  }
  int FindStringExact(int nIndexStart, LPCSTR lpszFind) const {
    return static_cast<int>(SendMessage(LB_FINDSTRINGEXACT, static_cast<WPARAM>(nIndexStart),
                                        reinterpret_cast<LPARAM>(lpszFind)));
  }
  int SelectString(int nStartAfter, LPCSTR lpszItem) {
    return static_cast<int>(
        SendMessage(LB_SELECTSTRING, static_cast<WPARAM>(nStartAfter), reinterpret_cast<LPARAM>(lpszItem)));
  }
};
