// CPartyList: the call list of the conference panel (list-view control 1003,
// report view, owner-drawn fixed rows, sorted by name on insertion, selection
// shown always, several rows selectable). One row per party:
//
//   0 NAME  1 COMPANY  2 NUMBER (formatted, with a type suffix)  3 STATUS
//   4 CALL ID  5 START SECS  6 REC  7 ZL_SRC      (4-7 hidden, width 0)
//
// A row's item data is the party's DataId, the key of its GroupItem in the
// group dial list; rows move whenever the list re-sorts, so every loop that
// changes rows works over DataIds, never over row indexes. SetStatus is the
// only writer of STATUS: it drives the after-call messages (which carry the
// DataId) and the moderator-alone rule.
//
// Source files: PartyList.cpp (rows, look-ups, status rule, sorting),
// PartyListInput.cpp (clicks, header, number chooser), PartyListDraw.cpp
// (drawing and the status pictures).
//
// User-interface thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "afx/image_list.h"
#include "afx/list_ctrl.h"
#include "client/PartyStatus.h"
#include "console/DeferredWork.h"
#include "console/InPlaceList.h"

class CModeratorList;

namespace kt::console {

class CallListHost;
class GroupDialList;

enum PartyColumn : int {
  kPartyName = 0,
  kPartyCompany = 1,
  kPartyNumber = 2,
  kPartyStatusColumn = 3,
  kPartyCallId = 4,
  kPartyStartSecs = 5,
  kPartyRec = 6,
  kPartySource = 7,
  kPartyColumnCount = 8,
};

inline constexpr int kCallListId = 1003;
inline constexpr int kSourceMax = 2083;

bool IsActiveStatus(int status);   // ON, Dialing, Unavailable, Hold, Mute, Busy
bool IsDialingStatus(int status);  // Dialing, Unavailable, Busy

}  // namespace kt::console

class CPartyList : public CListCtrl {
 public:
  CPartyList(kt::console::CallListHost& host, kt::console::GroupDialList& store, CModeratorList& moderator);
  ~CPartyList() override;

  // Layout.
  void InitColumns();
  void ResizeColumns();
  void ResetColumnWidths();

  // Rows.
  int AddParty(std::string_view name, std::string_view number, std::string_view extension,
               std::string_view company, int data_id, const char* source);
  void UpdateParty(std::string_view name, std::string_view number, std::string_view extension,
                   std::string_view company, int data_id);
  void RedisplayNumber(int row, std::string_view number, std::string_view extension);
  void RemoveParty(int data_id);
  void RemoveSelected();
  // The row of `old_id` takes `new_id` (the group dial list renumbered its record).
  void ChangeDataId(int old_id, int new_id);

  // Look-ups.
  int FindParty(std::string_view name, std::string_view company) const;
  int FindByDataId(int data_id) const;
  int GetDataId(int row) const;
  int GetCount() const { return GetItemCount(); }
  int GetName(int row, std::string& text) const;
  int GetCompany(int row, std::string& text) const;
  kt::client::PartyStatus GetStatus(int row) const;
  int GetCallId(int row) const;
  int GetStartSecs(int row) const;
  int GetRecFlag(int row) const;
  int GetSource(int row, std::string& text) const;
  int GetNumberType(int data_id, std::string_view number) const;
  void GetDialNumber(int row, std::string& number, std::string& extension);
  int CountActive() const;
  bool IsDialing() const;

  // Cells.
  void SetStatus(int row, const char* text);
  void SetCallId(int row, int id);
  void SetStartSecs(int row, int value);
  void SetRecFlag(int row, int flag);
  void SetSource(int row, std::string_view text);
  void ClearSource(int row) { SetSource(row, ""); }

  // Selection, buttons and sorting.
  int GetSelectedRow() const;
  void ClearSelection();
  void SelectParty(int row);
  void RefreshButtons();
  void SetSortColumn(int column) { m_nSortColumn = column; }
  int GetSortColumn() const { return m_nSortColumn; }
  void Resort();
  // Re-sorts held while rows are added in one go (an import of many
  // contacts): the list is sorted once, at its end (DeferredWork). Rows
  // taken meanwhile are found again by DataId afterwards.
  kt::console::DeferredWork& Sorts() { return m_sorts; }

  // The number chooser over the NUMBER cell.
  void OpenNumberChooser(int row, int column);
  void FillNumberChooser(int row);
  void HideNumberChooser();
  CInPlaceList* NumberChooser() { return m_pInPlace.get(); }

  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

 protected:
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  afx_msg void OnClick(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnDblClick(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnColumnClick(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg LRESULT OnMeasureItem(WPARAM wParam, LPARAM lParam);
  afx_msg void OnPaint();
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg LRESULT OnScrolled(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  std::string NumberText(int data_id, std::string_view number, std::string_view extension) const;
  void SetNumberCells(int row, std::string_view name, std::string_view number, std::string_view extension,
                      std::string_view company, int data_id);
  int ReadInt(int row, int column, int max) const;
  void SortOnce(int column);
  // The DialPad rule for a party taken off the list.
  void ReleaseRecord(int data_id);
  void ScrollToDataId(int data_id);
  int ClientWidth() const;
  void SetWidths(double number_share);
  bool ConnectedView() const;

  kt::console::CallListHost& m_host;
  kt::console::GroupDialList& m_store;
  CModeratorList& m_moderator;
  std::unique_ptr<CInPlaceList> m_pInPlace;
  int m_nSortColumn = 0;
  kt::console::DeferredWork m_sorts{[this] {
    if (m_hWnd) Resort();
  }};
  CImageList m_images;
  CFont m_chooserFont;
  int m_nChooserDataId = 0;  // the party the chooser was last opened for
};
