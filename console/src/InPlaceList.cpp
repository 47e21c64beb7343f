/*
 * A drop-down combo box that edits one cell of a list control in place. CreateIn makes it a child
 * of the list, PlaceOver moves it over a row's column and clears the cancel flag, and the list
 * fills it through AddNumbers, FindEntry and FitDroppedWidth. Enter or Esc sends the focus back to
 * the list. Losing the focus, or picking an entry containing "New", sends the list's parent an
 * LVN_ENDLABELEDIT notification for m_nRow and m_nColumn whose iImage carries the chosen entry's
 * item data, and the box is hidden.
 */
#include "console/InPlaceList.h"

#include <algorithm>
#include <new>
#include <string>
#include <utility>

#include "afx/dc.h"
#include "afx/list_ctrl.h"
#include "client/Validation.h"
#include "win32/message_box.h"

BEGIN_MESSAGE_MAP(CInPlaceList, CComboBox)
ON_WM_CREATE()
ON_WM_KILLFOCUS()
ON_WM_CHAR()
ON_CONTROL_REFLECT(CBN_SELCHANGE, &CInPlaceList::OnSelChange)
ON_CONTROL_REFLECT(CBN_DROPDOWN, &CInPlaceList::OnDropDown)
END_MESSAGE_MAP()

CInPlaceList::~CInPlaceList() {
  // The window exists only if CreateIn succeeded, so it is destroyed only when there is one.
  if (m_hWnd) DestroyWindow();
}

std::unique_ptr<CInPlaceList> CInPlaceList::Make() {
  // With nothrow new a failed allocation gives a null pointer; the user is told in a message box
  // and the null is still returned, so callers must test it before use, as CModeratorList does.
  std::unique_ptr<CInPlaceList> editor(new (std::nothrow) CInPlaceList);
  if (!editor) {
    ::MessageBoxA(nullptr, "Error Creating CInPlaceList Object", "Initialization Error",
                  MB_OK | MB_ICONERROR);
  }
  return editor;
}

BOOL CInPlaceList::CreateIn(CListCtrl* list, const RECT& rect) {
  // CBS_DROPDOWNLIST gives no editable text, so the window text is the selected entry; kEditorId
  // becomes the idFrom of the notification that ReportChoice sends.
  return Create(WS_CHILD | WS_VSCROLL | WS_BORDER | CBS_DROPDOWNLIST, rect, list, kEditorId);
}

bool CInPlaceList::PlaceOver(CListCtrl& list, int row, int column, RECT& row_bounds) {
  CHeaderCtrl* header = list.GetHeaderCtrl();
  // Refuses a column the header does not have, or one 9 pixels wide or narrower, such as the
  // zero-width hidden columns of the moderator list.
  if (header == nullptr || column >= header->GetItemCount() || list.GetColumnWidth(column) <= 9) return false;
  CRect bounds;
  if (!list.GetItemRect(row, bounds, LVIR_BOUNDS)) return false;
  int x = bounds.left;
  // The cell's left edge is the row's left plus the widths of all earlier columns: widths of 120
  // and 90 put column 2 at bounds.left + 210, and the box at + 214.
  for (int i = 0; i < column; ++i) x += list.GetColumnWidth(i);
  // The height is nine row heights so the dropped list has room under the cell; a 17-pixel row
  // gives 153.
  MoveWindow(x + 4, bounds.top, list.GetColumnWidth(column) - 3, bounds.Height() * 9);
  // Each placing starts uncancelled, so an Esc from an earlier opening does not void this one's
  // report.
  m_bCancelled = 0;
  row_bounds = bounds;
  return true;
}

// Each entry's text is normalized and compared whole with number as given.
int CInPlaceList::FindEntry(std::string_view number) const {
  for (int i = 0; i < GetCount(); ++i) {
    std::string text;
    GetLBText(i, text);
    kt::client::NormalizePhoneNumber(text);
    if (text == number) return i;
  }
  // With no match the result is 0, so the caller selects the first entry.
  return 0;
}

// An empty number adds nothing; otherwise the entry reads as the formatted number, " - " and the
// label.
void CInPlaceList::AddNumber(std::string number, std::string_view extension, const char* label, int index) {
  if (number.empty()) return;
  if (extension.empty()) {
    kt::client::FormatPhoneNumber(number);
  } else {
    kt::client::FormatPhoneNumberExt(number, extension);
  }
  const int entry = AddString((number + " - " + label).c_str());
  // The item data holds index, which ReportChoice later sends back as iImage so the owner can find
  // the number's slot.
  SetItemData(entry, static_cast<DWORD_PTR>(index));
}

void CInPlaceList::AddNumbers(const kt::client::ModeratorNumbers& numbers) {
  // labels[index - 1] names slots 1 to 5; empty slots add no entry, yet the entries that are added
  // keep their own slot index as item data.
  const char* labels[] = {"Work", "Work(2)", "Mobile", "Home", "Alternate"};
  for (int index = 1; index <= 5; ++index) {
    std::string number;
    std::string extension;
    kt::client::NumberByIndex(numbers, index, number, extension);
    AddNumber(std::move(number), extension, labels[index - 1], index);
  }
}

void CInPlaceList::FitDroppedWidth() {
  CClientDC dc(this);
  int widest = 0;
  for (int i = 0; i < GetCount(); ++i) {
    std::string text;
    GetLBText(i, text);
    widest = std::max(widest, static_cast<int>(dc.GetTextExtent(text).cx));
  }
  // The dropped width is the widest entry text in pixels less 30, never below 0: a widest entry of
  // 200 gives 170.
  SetDroppedWidth(static_cast<UINT>(std::max(widest - 30, 0)));
}

BOOL CInPlaceList::PreTranslateMessage(MSG* pMsg) {
  // Enter and Esc, and their characters, belong to the editor, not to the
  // panel's dialog keys.
  if ((pMsg->message == WM_KEYDOWN || pMsg->message == WM_CHAR) &&
      (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE)) {
    ::TranslateMessage(pMsg);
    ::DispatchMessage(pMsg);
    // Returning TRUE keeps the key from the normal dialog key handling, where Enter would press
    // the default button and Esc would cancel the dialog.
    return TRUE;
  }
  return CComboBox::PreTranslateMessage(pMsg);
}

int CInPlaceList::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  // Default lets the combo box create itself first; -1 from it aborts creation.
  if (Default() == -1) return -1;
  (void)lpCreateStruct;
  // The box takes the parent list's font so its text matches the cells; FALSE skips an immediate
  // redraw.
  if (CWnd* owner = GetParent())
    SendMessage(WM_SETFONT, static_cast<WPARAM>(owner->SendMessage(WM_GETFONT)), FALSE);
  return 0;
}

void CInPlaceList::OnKillFocus(CWnd* pNewWnd) {
  (void)pNewWnd;
  Default();
  // Hiding a window that still holds the focus takes the focus from it again:
  // that second loss belongs to this one.
  if (m_bLosingFocus) return;
  m_bLosingFocus = true;
  // An entry containing "New" is not reported here, since OnSelChange reported it when it was
  // picked.
  if (!TextHasNew()) ReportChoice();
  ShowWindow(SW_HIDE);
  m_bLosingFocus = false;
}

void CInPlaceList::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
  (void)nRepCnt;
  (void)nFlags;
  if (nChar == VK_ESCAPE || nChar == VK_RETURN) {
    // Esc marks the edit cancelled so ReportChoice sends null text; Enter clears the mark. Moving
    // the focus to the list then runs OnKillFocus, which reports and hides.
    m_bCancelled = nChar == VK_ESCAPE ? 1 : 0;
    if (CWnd* owner = GetParent()) owner->SetFocus();
    return;
  }
  Default();
}

void CInPlaceList::OnSelChange() {
  // Only a "New" pick is reported at once, so the owner can open its editor; other picks wait for
  // the focus to leave.
  if (TextHasNew()) ReportChoice();
  ShowWindow(SW_HIDE);
}

void CInPlaceList::OnDropDown() {
  // With no move, size or z-order change, SWP_FRAMECHANGED only has the frame recalculated and
  // redrawn as the list drops.
  SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
}

// Matches "New" anywhere in the window text, as in the "New..." entry.
bool CInPlaceList::TextHasNew() const { return GetWindowTextString().find("New") != std::string::npos; }

void CInPlaceList::ReportChoice() {
  CWnd* owner = GetParent();
  // The notification goes to the list's own parent, so both levels must exist.
  if (owner == nullptr || owner->GetParent() == nullptr) return;
  std::string text = GetWindowTextString();
  const int selection = GetCurSel();
  NMLVDISPINFOA info{};
  info.hdr.hwndFrom = owner->m_hWnd;
  info.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
  info.hdr.code = LVN_ENDLABELEDIT;
  info.item.mask = LVIF_TEXT;
  info.item.iItem = m_nRow;
  info.item.iSubItem = m_nColumn;
  // A cancelled edit sends a null pszText and length 0, which CModeratorList::OnEndLabelEdit
  // ignores.
  info.item.pszText = m_bCancelled ? nullptr : text.data();
  info.item.cchTextMax = m_bCancelled ? 0 : static_cast<int>(text.size());
  // With no selection iImage is -1.
  info.item.iImage = selection >= 0 ? static_cast<int>(GetItemData(selection)) : -1;
  // SendMessage waits for the receiver, so pszText, pointing into the local text, stays valid
  // while it is read.
  owner->GetParent()->SendMessage(WM_NOTIFY, static_cast<WPARAM>(owner->GetDlgCtrlID()),
                                  reinterpret_cast<LPARAM>(&info));
}
