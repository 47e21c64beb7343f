// CModeratorList: the one-row list above the call list (list-view control
// 1012, no header, owner-drawn): the moderator's name, company, call-back
// number and the status of the moderator's own leg.
//
//   0 Name  1 Company  2 Number  3 Status  4 Call Id  5 StartSecs  6 Rec   (4-6 hidden)
//
// The row's item data is 0. Clicking the Number cell while the moderator is
// OFF opens the number chooser; the choice becomes the call-back number.
//
// User-interface thread only.
#pragma once

#include <memory>
#include <string>

#include "afx/image_list.h"
#include "afx/list_ctrl.h"
#include "client/PartyStatus.h"
#include "console/InPlaceList.h"

namespace kt::console {
class CallListHost;
inline constexpr int kModeratorListId = 1012;
// The row's texts are white, drawn for the dark background the skin gives
// it; the skin control here draws nothing, so the list's own background
// colour stands in for it.
inline constexpr COLORREF kModeratorRowBackground = RGB(44, 62, 92);
}  // namespace kt::console

class CPartyList;

class CModeratorList : public CListCtrl {
 public:
  explicit CModeratorList(kt::console::CallListHost& host);
  ~CModeratorList() override;

  // The call list whose dialling parties stop clicks on this row.
  void SetPartyList(CPartyList* list) { m_pPartyList = list; }

  void InitColumns();
  void ResizeColumns();
  void SetModerator(const char* name, const char* company, const char* number, const char* extension);
  kt::client::PartyStatus GetStatus(int row) const;
  void SetStatus(int row, const char* text);
  void SetCallId(int row, int id);
  int FindRow(int item_data) const;
  // 0 when the moderator row is selected, else -1.
  int IsRowSelected() const;

  void OpenNumberChooser(int row, int column);
  void FillNumberChooser(int row);
  void HideNumberChooser();
  CInPlaceList* NumberChooser() { return m_pInPlace.get(); }

  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

 protected:
  afx_msg void OnClick(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnDblClick(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
  DECLARE_MESSAGE_MAP()

 private:
  void SetNumberCell(int row, const char* number, const char* extension);

  kt::console::CallListHost& m_host;
  CPartyList* m_pPartyList = nullptr;
  std::unique_ptr<CInPlaceList> m_pInPlace;
  CImageList m_images;
};
