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

#include <memory>
#include <string>
#include <string_view>

#include "afx/combo_box.h"
#include "client/ModeratorInfo.h"

class CListCtrl;

inline constexpr int kEditorId = 101;

class CInPlaceList : public CComboBox {
 public:
  CInPlaceList() = default;
  ~CInPlaceList() override;

  // A new editor object; null, after telling the user, when it cannot be made.
  static std::unique_ptr<CInPlaceList> Make();
  // The window: a drop-down list with a vertical scroll bar and a border,
  // control 101 of `list`.
  BOOL CreateIn(CListCtrl* list, const RECT& rect);
  // Moves the editor over cell (row, column) of `list` (4 pixels in, 3
  // narrower, nine rows high) and clears the cancel flag; false when the
  // column does not exist or is 9 pixels wide or less. `row_bounds` receives
  // the row's rectangle.
  bool PlaceOver(CListCtrl& list, int row, int column, RECT& row_bounds);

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
  // AddNumber for each of the five numbers, labelled "Work", "Work(2)",
  // "Mobile", "Home" and "Alternate", with item data 1-5.
  void AddNumbers(const kt::client::ModeratorNumbers& numbers);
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
