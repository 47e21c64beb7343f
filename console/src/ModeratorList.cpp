/*
 * A report-style list control for the moderator's row, the row whose item data is 0, with its
 * number cell edited through a CInPlaceList drop-down. InitColumns must run once the control
 * exists: it adds seven columns, sizes them so only the first four show, creates the drop-down
 * over row 0 and loads the status pictures. A single click on the number cell of the selected
 * moderator row, while its status reads off, opens the drop-down filled with the moderator's
 * numbers. The drop-down answers through a reflected LVN_ENDLABELEDIT, which opens a setup editor
 * for "New..." or hands the chosen number to the host. The status text in column 3 also picks the
 * picture drawn for the row.
 */
#include "console/ModeratorList.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "RowPainter.h"
#include "client/LogMessage.h"
#include "client/ModeratorInfo.h"
#include "client/Validation.h"
#include "console/CallListHost.h"
#include "console/PartyList.h"
#include "console/StatusPictures.h"
#include "win32/message_box.h"

using namespace kt::console;

namespace {

constexpr int kColumns = 7;
constexpr const char* kHeaders[kColumns] = {"Name",    "Company",   "Number", "Status",
                                            "Call Id", "StartSecs", "Rec"};
// Widths at insert time only; ResizeColumns replaces them at once.
constexpr int kInsertWidths[kColumns] = {120, 90, 90, 50, 78, 78, 78};
constexpr int kNumberColumn = 2;
constexpr int kStatusColumn = 3;
constexpr int kCallIdColumn = 4;

}  // namespace

BEGIN_MESSAGE_MAP(CModeratorList, CListCtrl)
ON_NOTIFY_REFLECT(NM_CLICK, &CModeratorList::OnClick)
ON_NOTIFY_REFLECT(NM_DBLCLK, &CModeratorList::OnDblClick)
ON_NOTIFY_REFLECT(LVN_ENDLABELEDIT, &CModeratorList::OnEndLabelEdit)
END_MESSAGE_MAP()

CModeratorList::CModeratorList(CallListHost& host) : m_host(host), m_pInPlace(CInPlaceList::Make()) {}

CModeratorList::~CModeratorList() {
  // The drop-down goes first, while the list that parents it still has its window.
  m_pInPlace.reset();
  if (m_hWnd) DestroyWindow();
}

void CModeratorList::InitColumns() {
  for (int i = 0; i < kColumns; ++i) InsertColumn(i, kHeaders[i], LVCFMT_LEFT, kInsertWidths[i]);
  ResizeColumns();
  if (m_pInPlace) {
    CRect bounds;
    GetItemRect(0, bounds, LVIR_BOUNDS);  // the row's place; the editor moves at each opening
    m_pInPlace->CreateIn(this, bounds);
  }
  RegisterStatusPictures();
  if (m_images.Create(kStatusBitmapId, kStatusPictureWidth, 9, kStatusPictureMask)) {
    SetImageList(&m_images, LVSIL_SMALL);
  }
}

void CModeratorList::ResizeColumns() {
  CRect client;
  GetClientRect(client);
  // Widths are shares of the client width less 1: at w = 400 they come to 128, 110, 106 and 56.
  const double w = client.Width() - 1;
  SetColumnWidth(0, static_cast<int>(std::floor(0.32 * w)));
  SetColumnWidth(1, static_cast<int>(std::ceil(0.275 * w)));
  SetColumnWidth(kNumberColumn, static_cast<int>(std::floor(0.265 * w)));
  SetColumnWidth(kStatusColumn, static_cast<int>(std::ceil(0.14 * w)));
  // Zero width hides the last three columns and also keeps PlaceOver from opening the drop-down
  // over them.
  for (int i = kCallIdColumn; i < kColumns; ++i) SetColumnWidth(i, 0);
}

void CModeratorList::SetNumberCell(int row, const char* number, const char* extension) {
  std::string text = number ? number : "";
  // At most 10 characters of the extension are used.
  const std::string ext = std::string(extension ? extension : "").substr(0, 10);
  if (ext.empty()) {
    kt::client::FormatPhoneNumber(text);
  } else {
    kt::client::FormatPhoneNumberExt(text, ext);
  }
  SetItemText(row, kNumberColumn, text.c_str());
}

void CModeratorList::SetModerator(const char* name, const char* company, const char* number,
                                  const char* extension) {
  // The moderator row is the one whose item data is 0; if missing it is inserted at the top, and
  // only a new row is set to OFF, so an existing status is kept.
  int row = FindRow(0);
  const bool is_new = row < 0;
  if (is_new) {
    row = InsertItem(0, name ? name : "");
    if (row < 0) return;
    SetItemData(row, 0);
  } else {
    SetItemText(row, 0, name ? name : "");
  }
  SetItemText(row, 1, company ? company : "");
  SetNumberCell(row, number, extension);
  if (is_new) SetStatus(row, "OFF");
}

kt::client::PartyStatus CModeratorList::GetStatus(int row) const {
  // Reads at most 31 characters of the status cell before converting it.
  return kt::client::PartyStatusFromText(GetItemText(row, kStatusColumn).substr(0, 31));
}

void CModeratorList::SetStatus(int row, const char* text) {
  SetItemText(row, kStatusColumn, text ? text : "");
}

void CModeratorList::SetCallId(int row, int id) {
  // Id 0 clears the cell.
  SetItemText(row, kCallIdColumn, id == 0 ? "" : std::to_string(id).c_str());
}

int CModeratorList::FindRow(int item_data) const {
  LVFINDINFOA find{};
  find.flags = LVFI_PARAM;
  find.lParam = item_data;
  // Searches from the start (-1) for the first row whose item data equals item_data; -1 when none.
  return FindItem(&find, -1);
}

int CModeratorList::IsRowSelected() const {
  const int row = FindRow(0);
  // Returns 0 when the moderator row exists and is selected, -1 otherwise: a row index, not a true
  // or false.
  return row >= 0 && (GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED) ? 0 : -1;
}

void CModeratorList::OnClick(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  // Any click closes an open chooser first; nothing more happens while the party list is dialling.
  HideNumberChooser();
  if (m_pPartyList && m_pPartyList->IsDialing()) return;
  // With several rows selected the call buttons are disabled and only removing stays on.
  if (GetSelectedCount() > 1) {
    LogMessage("DEBUG: User highlighted multiple calllist contacts");
    m_host.DisableCallButtons();
    m_host.EnableRemove(true);
    return;
  }
  const auto* click = reinterpret_cast<NMITEMACTIVATE*>(pNMHDR);
  if (IsRowSelected() == 0) {
    LogMessage("DEBUG: User single-clicked moderator row");
    // The chooser opens only on the number cell, and only while the moderator's status is off.
    if (GetStatus(0) == kt::client::kPartyOff && click->iSubItem == kNumberColumn) {
      OpenNumberChooser(0, kNumberColumn);
    }
  }
  m_host.UpdateHint();
}

void CModeratorList::OnDblClick(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  LVHITTESTINFO hit{};
  hit.pt = reinterpret_cast<NMITEMACTIVATE*>(pNMHDR)->ptAction;
  const int row = HitTest(&hit);
  // Only a double-click that lands on the moderator row opens setup.
  if (row < 0 || row != FindRow(0)) return;
  LogMessage("DEBUG: User double-clicked moderator row for edit");
  m_host.RenewActivity();
  m_host.OnModeratorSetup();
}

void CModeratorList::OpenNumberChooser(int row, int column) {
  CRect bounds;
  // Stops if the drop-down was never made or created, or PlaceOver refuses the column.
  if (!m_pInPlace || !m_pInPlace->m_hWnd || !m_pInPlace->PlaceOver(*this, row, column, bounds)) return;
  FillNumberChooser(row);
  m_pInPlace->ShowWindow(SW_SHOW);
  // Item height -1 sets the selection field: the row height less 4, at least 1, so a 17-pixel row
  // gives 13.
  m_pInPlace->SetItemHeight(-1, static_cast<UINT>(std::max(bounds.Height() - 4, 1)));
  m_pInPlace->SetCell(row, column);
}

void CModeratorList::FillNumberChooser(int row) {
  (void)row;
  if (!m_pInPlace || !m_pInPlace->m_hWnd) return;
  kt::client::ModeratorNumbers n;
  // The host returns the slot of the moderator's current number; when that slot is empty the
  // default pick is used, and with no number at all the drop-down keeps its old entries.
  const int index = m_host.GetModeratorNumbers(n);
  std::string def;
  std::string defext;
  if (!kt::client::NumberByIndex(n, index, def, defext) || def.empty()) {
    if (kt::client::PickDefaultNumber(n, def, defext) == 0) return;  // no number: the entries stay
  }
  m_pInPlace->ResetContent();
  m_pInPlace->AddNumbers(n);
  // "New..." is added last, and FindEntry's match for the current number (or entry 0) becomes the
  // selection.
  m_pInPlace->AddString("New...");
  m_pInPlace->SetCurSel(m_pInPlace->FindEntry(def));
  m_pInPlace->FitDroppedWidth();
}

void CModeratorList::HideNumberChooser() {
  if (m_pInPlace && m_pInPlace->m_hWnd && m_pInPlace->IsWindowVisible()) m_pInPlace->ShowWindow(SW_HIDE);
}

void CModeratorList::OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  const auto* info = reinterpret_cast<NMLVDISPINFOA*>(pNMHDR);
  // A cancelled chooser sends null text, and nothing changes.
  if (info->item.pszText == nullptr) return;
  if (std::string_view(info->item.pszText).find("New") != std::string_view::npos) {
    // Picking "New..." opens the moderator setup for row 0, and for any other row edits the party
    // named by that row's item data.
    if (info->item.iItem == 0) {
      m_host.OnModeratorSetup();
    } else {
      m_host.EditParty(static_cast<int>(GetItemData(info->item.iItem)));
    }
    return;
  }
  // iImage carries the chosen entry's slot, set as item data by AddNumber; the host gets a
  // callback number only when that slot still holds one.
  const int index = info->item.iImage;
  kt::client::ModeratorNumbers n;
  m_host.GetModeratorNumbers(n);
  std::string number;
  std::string extension;
  if (kt::client::NumberByIndex(n, index, number, extension))
    m_host.SetModeratorCallback(number, extension, index);
}

void CModeratorList::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
  RowLook look;
  look.font_width = 6;
  look.text = RGB(255, 255, 255);
  // Each row is painted in white text with the picture for its own status; PaintRow gets the
  // status column and the image list too.
  look.picture = ModeratorPicture(GetStatus(static_cast<int>(lpDrawItemStruct->itemID)));
  look.status_column = kStatusColumn;
  PaintRow(*this, *lpDrawItemStruct, look, m_images);
}
