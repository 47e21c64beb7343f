// CEdit: the class library's edit control (win32/controls.h).
#pragma once

#include <cstring>

#include "afx/wnd.h"

// CEdit keeps no state of its own: each member sends an EM_ or WM_ message to the control with
// SendMessage and converts the answer, so results are what the control reports.
class CEdit : public CWnd {
 public:
  using CWnd::Create;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    // Makes a window of the system "Edit" class with no initial text; nID becomes the control id
    // that the parent's message map matches.
    return CWnd::Create("Edit", nullptr, dwStyle, rect, pParentWnd, nID);
  }

  // A limit of 0 asks the control for its largest limit; SetLimitText sends the same message with
  // an unsigned count.
  void LimitText(int nChars = 0) { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(nChars)); }
  void SetLimitText(UINT nMax) { SendMessage(EM_LIMITTEXT, nMax); }
  UINT GetLimitText() const { return static_cast<UINT>(SendMessage(EM_GETLIMITTEXT)); }
  // Selects from nStartChar up to nEndChar; (0, -1) selects all, -1 as the
  // start removes the selection.
  void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE) {
    SendMessage(EM_SETSEL, static_cast<WPARAM>(nStartChar), nEndChar);
    // After moving the selection, EM_SCROLLCARET brings the caret into view; bNoScroll TRUE leaves
    // the view where it is.
    if (!bNoScroll) SendMessage(EM_SCROLLCARET);
  }
  void SetSel(DWORD dwSelection, BOOL bNoScroll = FALSE) {
    // The packed form is split through short so that a word of 0xFFFF becomes -1: MAKELONG(0,
    // 0xFFFF) selects from 0 to -1, that is all the text.
    SetSel(static_cast<short>(LOWORD(dwSelection)), static_cast<short>(HIWORD(dwSelection)), bNoScroll);
  }
  void GetSel(int& nStartChar, int& nEndChar) const {
    DWORD start = 0;
    DWORD end = 0;
    // EM_GETSEL writes the start and the end through the two pointers.
    SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    nStartChar = static_cast<int>(start);
    nEndChar = static_cast<int>(end);
  }
  // The packed answer holds the start in the low word and the end in the high word.
  DWORD GetSel() const { return static_cast<DWORD>(SendMessage(EM_GETSEL)); }
  void ReplaceSel(LPCSTR lpszNewText, BOOL bCanUndo = FALSE) {
    SendMessage(EM_REPLACESEL, static_cast<WPARAM>(bCanUndo), reinterpret_cast<LPARAM>(lpszNewText));
  }
  BOOL GetModify() const { return static_cast<BOOL>(SendMessage(EM_GETMODIFY)); }
  void SetModify(BOOL bModified = TRUE) { SendMessage(EM_SETMODIFY, static_cast<WPARAM>(bModified)); }
  BOOL SetReadOnly(BOOL bReadOnly = TRUE) {
    return static_cast<BOOL>(SendMessage(EM_SETREADONLY, static_cast<WPARAM>(bReadOnly)));
  }
  // The cast through unsigned char keeps a character above 127 from being sign-extended into
  // WPARAM; 0 shows the typed characters again.
  void SetPasswordChar(char ch) { SendMessage(EM_SETPASSWORDCHAR, static_cast<unsigned char>(ch)); }
  char GetPasswordChar() const { return static_cast<char>(SendMessage(EM_GETPASSWORDCHAR)); }
  int GetLineCount() const { return static_cast<int>(SendMessage(EM_GETLINECOUNT)); }
  // Copies line nIndex into lpszBuffer (at most nMaxLength characters, no
  // terminating zero) and answers the count copied.
  int GetLine(int nIndex, LPSTR lpszBuffer, int nMaxLength) const {
    // EM_GETLINE reads the first WORD of the buffer as its capacity, so a null buffer, or one too
    // small for that WORD, answers 0 without sending.
    if (!lpszBuffer || nMaxLength < static_cast<int>(sizeof(WORD))) return 0;
    // The capacity must fit a WORD, so it is capped: nMaxLength 70000 gives 65535.
    const WORD size = static_cast<WORD>(nMaxLength > 0xFFFF ? 0xFFFF : nMaxLength);
    // memcpy writes the WORD without assuming that the char buffer is aligned for it.
    std::memcpy(lpszBuffer, &size, sizeof size);
    return static_cast<int>(
        SendMessage(EM_GETLINE, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszBuffer)));
  }
  void Clear() { SendMessage(WM_CLEAR); }
  void Cut() { SendMessage(WM_CUT); }
};
