// CComboBox: the class library's combo box (win32/list_controls.h), with
// its notification map entries.
#pragma once

#include <string>

#include "afx/wnd.h"
#include "win32/list_controls.h"

// Each macro expands to ON_CONTROL with its CBN_ notification code, routing that notification from
// control id to memberFxn.
#define ON_CBN_SELCHANGE(id, memberFxn) ON_CONTROL(CBN_SELCHANGE, id, memberFxn)
#define ON_CBN_DBLCLK(id, memberFxn) ON_CONTROL(CBN_DBLCLK, id, memberFxn)
#define ON_CBN_SETFOCUS(id, memberFxn) ON_CONTROL(CBN_SETFOCUS, id, memberFxn)
#define ON_CBN_KILLFOCUS(id, memberFxn) ON_CONTROL(CBN_KILLFOCUS, id, memberFxn)
#define ON_CBN_EDITCHANGE(id, memberFxn) ON_CONTROL(CBN_EDITCHANGE, id, memberFxn)
#define ON_CBN_EDITUPDATE(id, memberFxn) ON_CONTROL(CBN_EDITUPDATE, id, memberFxn)
#define ON_CBN_DROPDOWN(id, memberFxn) ON_CONTROL(CBN_DROPDOWN, id, memberFxn)
#define ON_CBN_CLOSEUP(id, memberFxn) ON_CONTROL(CBN_CLOSEUP, id, memberFxn)
#define ON_CBN_SELENDOK(id, memberFxn) ON_CONTROL(CBN_SELENDOK, id, memberFxn)
#define ON_CBN_SELENDCANCEL(id, memberFxn) ON_CONTROL(CBN_SELENDCANCEL, id, memberFxn)

// Each member sends one combo box message to the window and casts the reply, and the class keeps
// no state of its own. The using declaration keeps CWnd's Create overloads visible beside the
// short one.
class CComboBox : public CWnd {
 public:
  using CWnd::Create;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    // Creates a window of the system "ComboBox" class with no window text.
    return CWnd::Create("ComboBox", nullptr, dwStyle, rect, pParentWnd, nID);
  }

  // Items.
  int GetCount() const { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
  int AddString(LPCSTR lpszString) {
    // Answers the new item's zero-based index, or CB_ERR or CB_ERRSPACE on failure.
    return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(lpszString)));
  }
  int InsertString(int nIndex, LPCSTR lpszString) {
    // An nIndex of -1 appends at the end without sorting.
    return static_cast<int>(
        SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszString)));
  }
  // Answers the count of items left, or CB_ERR for a bad index.
  int DeleteString(UINT nIndex) { return static_cast<int>(SendMessage(CB_DELETESTRING, nIndex)); }
  void ResetContent() { SendMessage(CB_RESETCONTENT); }
  DWORD_PTR GetItemData(int nIndex) const {
    return static_cast<DWORD_PTR>(SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(nIndex)));
  }
  int SetItemData(int nIndex, DWORD_PTR dwItemData) {
    return static_cast<int>(
        SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(nIndex), static_cast<LPARAM>(dwItemData)));
  }
  // Pointers round-trip through the same DWORD_PTR item data that GetItemData and SetItemData use.
  void* GetItemDataPtr(int nIndex) const { return reinterpret_cast<void*>(GetItemData(nIndex)); }
  int SetItemDataPtr(int nIndex, void* pData) {
    return SetItemData(nIndex, reinterpret_cast<DWORD_PTR>(pData));
  }
  // The caller's buffer must hold GetLBTextLen(nIndex) + 1 characters.
  int GetLBText(int nIndex, LPSTR lpszText) const {
    return static_cast<int>(
        SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszText)));
  }
  void GetLBText(int nIndex, std::string& rString) const {
    // The length comes first. A negative answer (CB_ERR for a bad index) clears the string,
    // otherwise one more char is reserved for the terminator.
    const int length = GetLBTextLen(nIndex);
    if (length < 0) {
      rString.clear();
      return;
    }
    // For an item "Mail" (length 4), 5 chars are allocated and filled, and the resize then drops
    // the terminator to leave 4.
    rString.assign(static_cast<std::size_t>(length) + 1, '\0');
    GetLBText(nIndex, rString.data());
    rString.resize(static_cast<std::size_t>(length));
  }
  int GetLBTextLen(int nIndex) const {
    return static_cast<int>(SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(nIndex)));
  }
  int FindString(int nStartAfter, LPCSTR lpszString) const {
    // Searches for the first item that begins with the text, starting after nStartAfter and
    // wrapping. -1 searches from the top, and the match ignores case.
    return static_cast<int>(
        SendMessage(CB_FINDSTRING, static_cast<WPARAM>(nStartAfter), reinterpret_cast<LPARAM>(lpszString)));
  }
  int FindStringExact(int nIndexStart, LPCSTR lpszFind) const {
    // Like FindString, but the whole item must match and not only its beginning.
    return static_cast<int>(SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(nIndexStart),
                                        reinterpret_cast<LPARAM>(lpszFind)));
  }
  int SelectString(int nStartAfter, LPCSTR lpszString) {
    // Finds an item the same way as FindString and also selects it, answering its index or CB_ERR.
    return static_cast<int>(
        SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(nStartAfter), reinterpret_cast<LPARAM>(lpszString)));
  }

  // Selection and the edit field.
  int GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
  int SetCurSel(int nSelect) {
    // An nSelect of -1 clears the selection, and then CB_ERR is answered.
    return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(nSelect)));
  }
  // The start position is packed in the low word and the end position in the high word.
  DWORD GetEditSel() const { return static_cast<DWORD>(SendMessage(CB_GETEDITSEL)); }
  BOOL SetEditSel(int nStartChar, int nEndChar) {
    // The start goes in the low word and the end in the high word, so (2,5) packs to 0x00050002.
    return static_cast<BOOL>(SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(nStartChar, nEndChar)));
  }
  BOOL LimitText(int nMaxChars) {
    // An nMaxChars of 0 removes the user's limit instead of allowing no characters.
    return static_cast<BOOL>(SendMessage(CB_LIMITTEXT, static_cast<WPARAM>(nMaxChars)));
  }
  // Clear and Cut act on the selection in the edit field.
  void Clear() { SendMessage(WM_CLEAR); }
  void Cut() { SendMessage(WM_CUT); }

  // The list.
  void ShowDropDown(BOOL bShowIt = TRUE) { SendMessage(CB_SHOWDROPDOWN, static_cast<WPARAM>(bShowIt)); }
  BOOL GetDroppedState() const { return static_cast<BOOL>(SendMessage(CB_GETDROPPEDSTATE)); }
  void GetDroppedControlRect(LPRECT lprect) const {
    // Fills the caller's RECT with the dropped list's rectangle in screen coordinates.
    SendMessage(CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(lprect));
  }
  // Answers the new width, or CB_ERR on failure.
  int SetDroppedWidth(UINT nWidth) { return static_cast<int>(SendMessage(CB_SETDROPPEDWIDTH, nWidth)); }
  int GetDroppedWidth() const { return static_cast<int>(SendMessage(CB_GETDROPPEDWIDTH)); }
  // nIndex -1: the selection field; otherwise the list's items.
  int SetItemHeight(int nIndex, UINT cyItemHeight) {
    return static_cast<int>(
        SendMessage(CB_SETITEMHEIGHT, static_cast<WPARAM>(nIndex), static_cast<LPARAM>(cyItemHeight)));
  }
  int GetItemHeight(int nIndex) const {
    return static_cast<int>(SendMessage(CB_GETITEMHEIGHT, static_cast<WPARAM>(nIndex)));
  }
};
