// CInPlaceList: the drop-down list that the call list and the moderator row
// place over a number cell (control id 101, a child of the list). The user's
// choice goes back to the owning list as LVN_ENDLABELEDIT, sent to the list's
// parent with hwndFrom naming the list (so the parent reflects it to the
// list):
//
//   hwndFrom  the owning list        idFrom   101
//   item.iItem, item.iSubItem        the cell being edited
//   item.pszText  the chosen entry's text; null when left with Esc
//   item.cchTextMax  its length      item.iImage  the entry's item data
//                                    (the number index, 0-5)
//
// Choosing "New..." reports at once; choosing a number hides the editor and
// the focus loss reports it; Enter and Esc give the focus back to the list
// (Esc marks the choice cancelled).
#pragma once

#include <string>
#include <string_view>

#include "afx/combo_box.h"

class CInPlaceList : public CComboBox {
 public:
  CInPlaceList() = default;
  ~CInPlaceList() override;

  void SetCell(int row, int column) {
    m_nRow = row;
    m_nColumn = column;
  }
  int GetRow() const { return m_nRow; }
  int GetColumn() const { return m_nColumn; }
  void SetCancelled(int flag) { m_bCancelled = flag; }
  // The first entry whose text, normalised as a telephone number, equals
  // `number`; 0 when none does.
  int FindEntry(std::string_view number) const;
  // Adds "<number, formatted with its extension> - <label>" with item data
  // `index`; nothing for an empty number.
  void AddNumber(std::string number, std::string_view extension, const char* label, int index);
  // The drop-down as wide as the widest entry's text, less 30 pixels.
  void FitDroppedWidth();

  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnSelChange();
  afx_msg void OnDropDown();
  DECLARE_MESSAGE_MAP()

 private:
  void ReportChoice();
  bool TextHasNew() const;

  int m_nRow = 0;
  int m_nColumn = 0;
  int m_bCancelled = 0;
  bool m_bLosingFocus = false;
};
