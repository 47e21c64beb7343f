// The call list's input: clicks, the header, the mouse and the number chooser.
#include <algorithm>
#include <cmath>

#include "client/LogMessage.h"
#include "client/PendingRequest.h"
#include "client/Validation.h"
#include "console/CallListHost.h"
#include "console/GroupDialList.h"
#include "console/PartyList.h"
#include "win32/scroll_bar.h"

using namespace kt::console;

BEGIN_MESSAGE_MAP(CPartyList, CListCtrl)
ON_NOTIFY_REFLECT(NM_CLICK, &CPartyList::OnClick)
ON_NOTIFY_REFLECT(NM_DBLCLK, &CPartyList::OnDblClick)
ON_NOTIFY_REFLECT(LVN_COLUMNCLICK, &CPartyList::OnColumnClick)
ON_NOTIFY_REFLECT(LVN_ENDLABELEDIT, &CPartyList::OnEndLabelEdit)
ON_REFLECTED_MESSAGE(WM_MEASUREITEM, &CPartyList::OnMeasureItem)
ON_WM_PAINT()
ON_WM_MOUSEMOVE()
ON_MESSAGE(WM_VSCROLL, &CPartyList::OnScrolled)
ON_MESSAGE(WM_MOUSEWHEEL, &CPartyList::OnScrolled)
END_MESSAGE_MAP()

BOOL CPartyList::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  // Only the header's notifications are handled here. Everything else goes straight to the base
  // class.
  auto* header = reinterpret_cast<NMHEADERA*>(lParam);
  CHeaderCtrl* own = GetHeaderCtrl();
  if (own == nullptr || header->hdr.hwndFrom != own->m_hWnd)
    return CListCtrl::OnNotify(wParam, lParam, pResult);
  const UINT code = header->hdr.code;
  if (code == HDN_BEGINTRACKA || code == HDN_BEGINTRACKW) {
    HideNumberChooser();
    // The four columns from CALL ID on are hidden with width 0. Cancelling the drag keeps them
    // from being pulled open.
    if (header->iItem >= kPartyCallId) {
      *pResult = 1;  // the hidden columns stay closed
      return TRUE;
    }
  }
  if ((code == HDN_ITEMCHANGINGA || code == HDN_ITEMCHANGINGW || code == HDN_ENDTRACKA) && header->pitem &&
      (header->pitem->mask & HDI_WIDTH)) {
    CRect client;
    GetClientRect(client);
    // Minimum widths are shares of the full client width. At 400 pixels they are NAME 48, COMPANY
    // 48, NUMBER 60 and STATUS 40. A smaller width asked for is raised to that minimum, a hidden
    // column is forced back to 0, and a negative width is passed on unchanged.
    const double w = client.right;
    const int minimum[] = {static_cast<int>(std::floor(0.12 * w)), static_cast<int>(std::floor(0.12 * w)),
                           static_cast<int>(std::floor(0.15 * w)), static_cast<int>(std::floor(0.10 * w))};
    int& width = header->pitem->cxy;
    if (header->iItem >= kPartyCallId) {
      width = 0;
    } else if (header->iItem >= 0 && width >= 0 && width < minimum[header->iItem]) {
      width = minimum[header->iItem];
    }
  }
  return CListCtrl::OnNotify(wParam, lParam, pResult);
}

void CPartyList::OnClick(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  const auto* click = reinterpret_cast<NMITEMACTIVATE*>(pNMHDR);
  HideNumberChooser();
  // While any party or the moderator is being dialled, clicks change no buttons and no hint.
  if (IsDialing()) return;
  const UINT selected = GetSelectedCount();
  // With several rows selected only Remove applies: the call buttons are disabled.
  if (selected > 1) {
    LogMessage("DEBUG: User highlighted multiple calllist contacts");
    m_host.DisableCallButtons();
    m_host.EnableRemove(true);
    return;
  }
  if (selected == 1) {
    LogMessage("DEBUG: User single-clicked a calllist contact");
    m_host.RenewActivity();
    const int row = GetSelectedRow();
    if (IsActiveStatus(GetStatus(row))) {
      m_host.ApplyButtonRule(true);
    } else if (ConnectedView()) {
      // Idle rows are blank in this view: nothing to act on.
      if (CountActive() > 1) {
        SelectParty(0);
      } else {
        ClearSelection();
      }
      m_host.DisableCallButtons();
    } else {
      // A click on an idle row's NUMBER cell opens the chooser for picking which of the party's
      // numbers to dial.
      if (click->iSubItem == kPartyNumber) OpenNumberChooser(row, kPartyNumber);
      m_host.ApplyButtonRule(true);
    }
  }
  m_host.UpdateHint();
}

void CPartyList::OnDblClick(NMHDR* pNMHDR, LRESULT* pResult) {
  (void)pNMHDR;
  *pResult = 0;
  if (GetSelectedRow() < 0) return;
  LogMessage("DEBUG: User double-clicked calllist contact");
  m_host.RenewActivity();
  // With a call in progress a double click adds the party; otherwise it starts a call.
  if (CountActive() > 0) {
    m_host.OnDialbut();
  } else {
    m_host.OnStartbut();
  }
}

void CPartyList::OnColumnClick(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  const int column = reinterpret_cast<NMLISTVIEW*>(pNMHDR)->iSubItem;
  LogMessage("DEBUG: User clicked on column");
  // In the connected view only the STATUS column can be sorted. Clicks on other headers do
  // nothing.
  if (ConnectedView() && column != kPartyStatusColumn) return;
  // A hidden column is stored as the sort column but not sorted. Resort skips it too, until a
  // status change sets STATUS again.
  m_nSortColumn = column;
  if (GetItemCount() > 0 && column < kPartyCallId) {
    LogMessage("DEBUG: Column sort by col=%d", column);
    SortOnce(column);
  }
  const int first = GetSelectedRow();
  LogMessage("DEBUG: Ensuring idx=%d is visible", first);
  if (first >= 0) EnsureVisible(first, FALSE);
  // After a STATUS sort the list is scrolled to its first row, and that overrides scrolling to the
  // selection.
  if (column == kPartyStatusColumn && GetItemCount() > 0) EnsureVisible(0, FALSE);
}

// The number chooser reports a pick through this notification. The entry's text arrives in pszText
// and the number's index in iImage, and an empty text means nothing was picked.
void CPartyList::OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  const auto* info = reinterpret_cast<NMLVDISPINFOA*>(pNMHDR);
  if (info->item.pszText == nullptr) return;
  // The pick belongs to the party the chooser was opened for: a status change
  // since then may have re-sorted the list and put another party on its row.
  const int data_id = m_nChooserDataId;
  const int row = FindByDataId(data_id);
  if (row < 0) return;
  // The "New..." entry opens the party for editing instead of choosing a number.
  if (std::string_view(info->item.pszText).find("New") != std::string_view::npos) {
    m_host.EditParty(data_id);
    return;
  }
  std::string number;
  std::string extension;
  const int record = m_store.FindByDataId(data_id);
  // An index with no number in the record changes nothing. Otherwise the row shows the new number
  // first and then the store keeps it as the default.
  if (!m_store.GetNumberByIndex(record, number, extension, info->item.iImage)) return;
  RedisplayNumber(row, number, extension);
  m_store.SetDefaultNumber(record, number, extension);
}

LRESULT CPartyList::OnMeasureItem(WPARAM wParam, LPARAM lParam) {
  (void)wParam;
  auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
  CClientDC dc(this);
  CFont* font = CFont::FromHandle(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT)));
  CFont* old = font ? dc.SelectObject(font) : nullptr;
  TEXTMETRICA metrics{};
  dc.GetTextMetrics(&metrics);
  if (old) dc.SelectObject(old);
  // The row height is the font height plus its external leading plus 7 pixels. A 13-pixel font
  // with no leading gives 20-pixel rows.
  measure->itemHeight = static_cast<UINT>(metrics.tmHeight + metrics.tmExternalLeading + 7);
  return TRUE;
}

void CPartyList::OnPaint() {
  // A position change of the same size makes the control ask for the row
  // height again before it paints.
  SendMessage(WM_WINDOWPOSCHANGED, 0, 0);
  Default();
}

void CPartyList::OnMouseMove(UINT nFlags, CPoint point) {
  LVHITTESTINFO hit{};
  hit.pt = point;
  SubItemHitTest(&hit);
  if (hit.iItem < 0 || hit.iSubItem != kPartyNumber) {
    HideNumberChooser();
  } else if (GetDataId(hit.iItem) != m_nChooserDataId) {
    HideNumberChooser();
    OpenNumberChooser(hit.iItem, kPartyNumber);
  }
  CListCtrl::OnMouseMove(nFlags, point);
}

LRESULT CPartyList::OnScrolled(WPARAM, LPARAM) {
  // The number chooser stands over a row: once the rows move under it, it
  // would offer one party's numbers over another's row.
  const int top = GetTopIndex();
  const LRESULT result = Default();
  if (GetTopIndex() != top) HideNumberChooser();
  return result;
}

void CPartyList::OpenNumberChooser(int row, int column) {
  // Does nothing when the chooser was never created, the row cannot be brought into view, or it
  // cannot be placed over the cell.
  if (!m_pInPlace || !m_pInPlace->m_hWnd || !EnsureVisible(row, TRUE)) return;
  CRect bounds;
  if (!m_pInPlace->PlaceOver(*this, row, column, bounds)) return;
  FillNumberChooser(row);
  // The chooser's font is built once from the list's font. Later openings reuse it.
  if (!m_chooserFont.GetSafeHandle()) {
    LOGFONTA face{};
    if (CFont* font = CFont::FromHandle(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT))))
      font->GetLogFont(&face);
    kt::client::CopyField(face.lfFaceName, "Microsoft Sans Serif");
    face.lfWeight = 100;
    m_chooserFont.CreateFontIndirect(&face);
  }
  m_pInPlace->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(static_cast<HFONT>(m_chooserFont)), FALSE);
  // The entry height is the cell's height minus 6 pixels, never less than 1.
  m_pInPlace->SetItemHeight(-1, static_cast<UINT>(std::max(bounds.Height() - 6, 1)));
  m_pInPlace->SetCell(row, column);
  // Recorded so that OnEndLabelEdit and OnMouseMove find this party again after rows have moved.
  m_nChooserDataId = GetDataId(row);
  m_pInPlace->ShowWindow(SW_SHOW);
}

void CPartyList::FillNumberChooser(int row) {
  if (!m_pInPlace || !m_pInPlace->m_hWnd) return;
  m_pInPlace->ResetContent();
  const int record = m_store.FindByDataId(GetDataId(row));
  // A row with no record shows an empty GroupItem's entries.
  GroupItem numbers;
  if (record >= 0) numbers = m_store.Item(record);
  CInPlaceList& chooser = *m_pInPlace;
  const bool default_among_five = numbers.def == numbers.work1 || numbers.def == numbers.work2 ||
                                  numbers.def == numbers.mobile || numbers.def == numbers.home ||
                                  numbers.def == numbers.other;
  // A default number that matches none of the five fields gets its own "Default" entry first, so
  // it can still be picked and shown as selected.
  if (!default_among_five) chooser.AddNumber(numbers.def, numbers.defext, "Default", kNumDefault);
  chooser.AddNumbers(NumbersOf(numbers));
  // "New..." is always the last entry, and OnEndLabelEdit recognises it by its text.
  chooser.AddString("New...");
  chooser.SetCurSel(chooser.FindEntry(numbers.def));
  chooser.FitDroppedWidth();
}

void CPartyList::HideNumberChooser() {
  // Does nothing when the chooser was never created or is already hidden, so every handler can
  // call it freely.
  if (m_pInPlace && m_pInPlace->m_hWnd && m_pInPlace->IsWindowVisible()) m_pInPlace->ShowWindow(SW_HIDE);
}
