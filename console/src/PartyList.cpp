// The call list's rows, look-ups, status rule and sorting.
#include "console/PartyList.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <new>
#include <unordered_map>
#include <vector>

#include "client/LogMessage.h"
#include "client/MainWindowMessages.h"
#include "client/ProgressPopup.h"
#include "client/Validation.h"
#include "console/CallListHost.h"
#include "console/GroupDialList.h"
#include "console/ModeratorList.h"
#include "console/StatusPictures.h"
#include "console/StoredText.h"
#include "win32/clock.h"
#include "win32/message_box.h"
#include "win32/string_compare.h"

using kt::client::kPartyDialing;
using kt::client::kPartyOff;
using kt::client::kPartyOn;
using kt::client::PartyStatus;

namespace kt::console {

// Counts a party as taking part in the call for every status from ringing through connected, held,
// muted, busy or unavailable; only the remaining statuses, such as OFF, are idle. CountActive,
// IsDialing, SetStatus and the input handlers all rely on this split.
bool IsActiveStatus(int status) {
  return status == kPartyOn || status == kPartyDialing || status == kt::client::kPartyUnavailable ||
         status == kt::client::kPartyHold || status == kt::client::kPartyMute ||
         status == kt::client::kPartyBusy;
}

// A subset of the active statuses: the ones where the call is still being set up. SetStatus uses
// it to tell an attempted call from a completed one when the party goes OFF.
bool IsDialingStatus(int status) {
  return status == kPartyDialing || status == kt::client::kPartyUnavailable ||
         status == kt::client::kPartyBusy;
}

}  // namespace kt::console

using namespace kt::console;

namespace {

// Only the widths the columns are created with: InitColumns calls ResizeColumns right after, which
// replaces them with shares of the client width.
constexpr int kInsertWidths[kPartyColumnCount] = {120, 90, 90, 90, 78, 78, 78, 78};
constexpr const char* kHeaders[kPartyColumnCount] = {"NAME",    "COMPANY",    "NUMBER", "STATUS",
                                                     "CALL ID", "START SECS", "REC",    "ZL_SRC"};
// START SECS below this is a duration, above it a start time (seconds since 1970).
constexpr int kOneDay = 86400;

// The key of a row for a sort by one column: the cell's text as a person
// orders it (the collation's key: case aside, "Émile" with the E's), and
// whether it reads exactly "OFF" (STATUS sorts those last).
struct SortKey {
  std::string key;
  bool off = false;
};

// The keys of the sort column by DataId, made once before a sort.
struct SortKeys {
  int column = 0;
  std::unordered_map<LPARAM, SortKey> key;
};

// Called by the list control's SortItems with two rows' item data (their DataIds) and the prepared
// SortKeys. It answers -1, 0 or 1 from the collation keys. A DataId with no entry compares as an
// empty key that is not OFF.
int CALLBACK CompareRows(LPARAM a, LPARAM b, LPARAM keys_param) {
  const auto& keys = *reinterpret_cast<const SortKeys*>(keys_param);
  const auto find = [&keys](LPARAM id) -> const SortKey& {
    static const SortKey kNone;
    const auto it = keys.key.find(id);
    return it == keys.key.end() ? kNone : it->second;
  };
  const SortKey& ka = find(a);
  const SortKey& kb = find(b);
  // On the STATUS column an OFF row always sorts after a non-OFF row, whatever the collation says.
  // Two OFF rows tie, so their order among themselves comes from the control's sort, not from
  // their keys.
  if (keys.column == kPartyStatusColumn) {
    if (ka.off && kb.off) return 0;
    if (ka.off != kb.off) return ka.off ? 1 : -1;
  }
  const int order = ka.key.compare(kb.key);
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

}  // namespace

CPartyList::CPartyList(CallListHost& host, GroupDialList& store, CModeratorList& moderator)
    : m_host(host), m_store(store), m_moderator(moderator), m_pInPlace(CInPlaceList::Make()) {}

// The in-place chooser is released before the list's own window is destroyed.
CPartyList::~CPartyList() {
  m_pInPlace.reset();
  if (m_hWnd) DestroyWindow();
}

void CPartyList::InitColumns() {
  for (int i = 0; i < kPartyColumnCount; ++i) InsertColumn(i, kHeaders[i], LVCFMT_LEFT, kInsertWidths[i]);
  // The chooser is created once as a child of this list, at a placeholder rectangle.
  // OpenNumberChooser moves it over a cell each time it is shown.
  if (m_pInPlace) m_pInPlace->CreateIn(this, CRect(232, 15, 334, 30));
  // The status pictures are registered before the image list is built from kStatusBitmapId.
  RegisterStatusPictures();
  if (m_images.Create(kStatusBitmapId, kStatusPictureWidth, 9, kStatusPictureMask)) {
    SetImageList(&m_images, LVSIL_SMALL);
  }
  ResizeColumns();
  // The rows take this list's height (WM_MEASUREITEM) now, not at the first
  // paint: until then they would stand at the font's height, and a click or
  // a scroll in between would land on another row once they grow.
  SendMessage(WM_WINDOWPOSCHANGED, 0, 0);
}

int CPartyList::ClientWidth() const {
  CRect client;
  GetClientRect(client);
  return client.Width();
}

// Splits the client width minus one pixel between the four visible columns and closes the four
// hidden ones. For a client 401 pixels wide, w is 400: NAME floor(136)=136, COMPANY ceil(112)=112,
// NUMBER with 0.245 ceil(98)=98, STATUS ceil(52)=52, 398 in all.
void CPartyList::SetWidths(double number_share) {
  const double w = ClientWidth() - 1;
  SetColumnWidth(kPartyName, static_cast<int>(std::floor(0.34 * w)));
  SetColumnWidth(kPartyCompany, static_cast<int>(std::ceil(0.28 * w)));
  SetColumnWidth(kPartyNumber, static_cast<int>(std::ceil(number_share * w)));
  SetColumnWidth(kPartyStatusColumn, static_cast<int>(std::ceil(0.13 * w)));
  for (int i = kPartyCallId; i < kPartyColumnCount; ++i) SetColumnWidth(i, 0);
}

void CPartyList::ResizeColumns() { SetWidths(0.245); }
void CPartyList::ResetColumnWidths() { SetWidths(0.243); }

// Appends a tag from GetNumberType: work1 gives "(W)", mobile "(M)" and home "(H)". Any other
// result gets "(Alt)", including work2, a number matching none of the record's fields, and a
// DataId with no record (negative).
std::string CPartyList::NumberText(int data_id, std::string_view number, std::string_view extension) const {
  std::string text(number);
  kt::client::FormatPhoneNumberExt(text, extension);
  switch (GetNumberType(data_id, number)) {
    case 1:
      return text + " (W)";
    case 3:
      return text + " (M)";
    case 4:
      return text + " (H)";
    default:
      return text + " (Alt)";
  }
}

void CPartyList::SetNumberCells(int row, std::string_view name, std::string_view number,
                                std::string_view extension, std::string_view company, int data_id) {
  SetItemText(row, kPartyName, std::string(name).c_str());
  SetItemText(row, kPartyCompany, std::string(company).c_str());
  SetItemText(row, kPartyNumber, NumberText(data_id, number, extension).c_str());
}

// A party with the same name and company as an existing row is not added again. Its source is
// updated when one is given, and that row's index comes back; data_id, number and extension are
// ignored. FindParty answers -1 while the store loads, so rows added then are never merged.
// Returns the row after the re-sort, or the negative InsertItem result.
int CPartyList::AddParty(std::string_view name, std::string_view number, std::string_view extension,
                         std::string_view company, int data_id, const char* source) {
  const int existing = FindParty(name, company);
  if (existing >= 0) {
    if (source && *source) SetSource(existing, source);
    return existing;
  }
  const int row = InsertItem(GetItemCount(), std::string(name).c_str());
  if (row < 0) return row;
  SetNumberCells(row, name, number, extension, company, data_id);
  // Every new row starts OFF. SetStatus finds no change from the empty cell's status, so nothing
  // is journalled or re-sorted at this point.
  SetStatus(row, "OFF");
  SetItemData(row, static_cast<DWORD_PTR>(data_id));
  if (source && *source) SetSource(row, source);
  // While the store loads nothing is re-sorted: the row stays where it went.
  if (m_store.IsLoading()) return row;
  Resort();
  // The row index from InsertItem is stale after Resort, so the row is looked up again by its
  // DataId.
  return FindByDataId(data_id);
}

void CPartyList::UpdateParty(std::string_view name, std::string_view number, std::string_view extension,
                             std::string_view company, int data_id) {
  // If another row already holds this name and company under a different DataId, the update is
  // dropped rather than creating two rows that look the same.
  const int same = FindParty(name, company);
  if (same >= 0 && GetDataId(same) != data_id) return;
  const int row = FindByDataId(data_id);
  if (row < 0) return;
  SetNumberCells(row, name, number, extension, company, data_id);
  SetItemData(row, static_cast<DWORD_PTR>(data_id));
  Resort();
}

void CPartyList::RedisplayNumber(int row, std::string_view number, std::string_view extension) {
  if (row < 0 || row >= GetItemCount()) return;
  // A party with a call id and a status other than OFF keeps the number it is being called on.
  // Only idle rows show a newly chosen number.
  if (GetCallId(row) >= 1 && GetStatus(row) != kPartyOff) return;
  SetItemText(row, kPartyNumber, NumberText(GetDataId(row), number, extension).c_str());
}

void CPartyList::ChangeDataId(int old_id, int new_id) {
  const int row = FindByDataId(old_id);
  if (row >= 0) SetItemData(row, static_cast<DWORD_PTR>(new_id));
  // The number chooser tracks its party by DataId, so that reference is moved to the new id as
  // well.
  if (m_nChooserDataId == old_id) m_nChooserDataId = new_id;
}

void CPartyList::RemoveParty(int data_id) {
  // DataId 0 is never removed.
  if (data_id == 0) return;
  const int row = FindByDataId(data_id);
  if (row < 0) return;
  DeleteItem(row);
  ReleaseRecord(data_id);
  Resort();
}

// Gives the store record up with its dial-pad row. A record whose groups are empty or only the
// dial pad group is deleted from the store. A record that is also in other groups is kept, and
// only its group list is rewritten. A record in neither case is left alone.
void CPartyList::ReleaseRecord(int data_id) {
  const int record = m_store.FindByDataId(data_id);
  if (record < 0) return;
  std::string groups;
  m_store.GetGroups(record, groups);
  if (groups.empty() || groups == kGroupDialPad) {
    m_store.DeleteParty(data_id);
  } else if (IsGroupInList(kGroupDialPad, groups)) {
    std::string rest;
    m_store.EditGroupList(data_id, rest, kGroupDialPad, 0);
    m_store.SetGroups(data_id, rest);
  }
}

void CPartyList::RemoveSelected() {
  // The selected parties by DataId, in row order: rows move as they go.
  std::vector<int> selected;
  for (int row = GetNextItem(-1, LVNI_SELECTED); row >= 0; row = GetNextItem(row, LVNI_SELECTED)) {
    selected.push_back(GetDataId(row));
  }
  if (selected.empty()) {
    RefreshButtons();
    return;
  }
  CProgressPopup progress;
  // The progress popup is only created for more than five parties. Smaller removals run without
  // it.
  if (selected.size() > 5) {
    progress.Create(nullptr, "Removing selected contacts...", 1);
    progress.SetRange(0, static_cast<int>(selected.size()), 1);
  }
  int last_row = -1;
  for (const int data_id : selected) {
    const int row = FindByDataId(data_id);
    // A party whose row has already gone, or whose DataId is not positive, is skipped.
    if (row < 0 || data_id <= 0) continue;
    // Removal stops at the first selected party that is not OFF. That party and every one after it
    // in row order stay in the list.
    if (GetStatus(row) != kPartyOff) break;
    DeleteItem(row);
    ReleaseRecord(data_id);
    progress.StepIt();
    last_row = row;
  }
  // Selects whatever row moved into the last removed row's place, so the selection stays near
  // where it was. When that place is past the end, no row is selected.
  if (last_row == 0 && GetItemCount() > 0) {
    SelectParty(0);
  } else if (last_row > 0 && last_row < GetItemCount()) {
    SelectParty(last_row);
  }
  Resort();
  if (progress.m_hWnd) progress.DestroyWindow();
  RefreshButtons();
}

int CPartyList::FindParty(std::string_view name, std::string_view company) const {
  if (m_store.IsLoading()) return -1;
  // The rows' texts as they stand (cut as GetName and GetCompany cut them):
  // those readers answer empty for a text outside the validators'
  // characters, which would never find an imported "José" again and list
  // that party twice. The control finds the rows whose name begins with
  // `name` (case aside) without a message a row; each is then compared
  // exactly, and its company read only then.
  const std::string wanted(name);
  LVFINDINFOA find{};
  find.flags = LVFI_STRING | LVFI_PARTIAL;
  find.psz = wanted.c_str();
  // FindItem with LVFI_PARTIAL finds rows whose name starts with `name`, searching after the given
  // row. Passing each match back continues the search from there until -1.
  for (int row = FindItem(&find, -1); row >= 0; row = FindItem(&find, row)) {
    if (GetItemText(row, kPartyName).substr(0, kNameMax) != name) continue;
    if (GetItemText(row, kPartyCompany).substr(0, kNameMax) == company) return row;
  }
  return -1;
}

// Matches the row's item data, which holds the DataId, and returns the first such row or -1.
int CPartyList::FindByDataId(int data_id) const {
  LVFINDINFOA find{};
  find.flags = LVFI_PARAM;
  find.lParam = static_cast<LPARAM>(data_id);
  return FindItem(&find, -1);
}

int CPartyList::GetDataId(int row) const { return static_cast<int>(GetItemData(row)); }

// Both name readers answer 1 with the cut text, or 0 with an empty string when the text fails
// ValidateStoredText.
int CPartyList::GetName(int row, std::string& text) const {
  text = GetItemText(row, kPartyName);
  CutStoredText(text, kNameMax);
  if (ValidateStoredText(text) == kt::client::kValid) return 1;
  text.clear();
  return 0;
}

int CPartyList::GetCompany(int row, std::string& text) const {
  text = GetItemText(row, kPartyCompany);
  CutStoredText(text, kNameMax);
  if (ValidateStoredText(text) == kt::client::kValid) return 1;
  text.clear();
  return 0;
}

PartyStatus CPartyList::GetStatus(int row) const {
  char text[32] = {};  // 31 characters and the NUL
  GetItemText(row, kPartyStatusColumn, text, sizeof text);
  return kt::client::PartyStatusFromText(text);
}

// Reads at most `max` characters as a decimal int. An empty cell, or text that from_chars cannot
// parse, leaves the value at 0. GetCallId and GetStartSecs therefore read a cleared cell as 0.
int CPartyList::ReadInt(int row, int column, int max) const {
  const std::string text = GetItemText(row, column).substr(0, static_cast<std::size_t>(max));
  int value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

int CPartyList::GetCallId(int row) const { return ReadInt(row, kPartyCallId, 20); }
int CPartyList::GetStartSecs(int row) const { return ReadInt(row, kPartyStartSecs, 20); }
int CPartyList::GetRecFlag(int row) const { return ReadInt(row, kPartyRec, 9); }

int CPartyList::GetSource(int row, std::string& text) const {
  text = GetItemText(row, kPartySource).substr(0, kSourceMax);
  return static_cast<int>(text.size());
}

// Answers the store's negative record result when the DataId is unknown. Otherwise it answers 1 to
// 4 for the first of work1, work2, mobile or home that equals `number`, and 5 for any other
// number.
int CPartyList::GetNumberType(int data_id, std::string_view number) const {
  const int record = m_store.FindByDataId(data_id);
  if (record < 0) return record;
  const GroupItem& item = m_store.Item(record);
  if (number == item.work1) return 1;
  if (number == item.work2) return 2;
  if (number == item.mobile) return 3;
  if (number == item.home) return 4;
  return 5;
}

// Dials the record's default number, not the text shown in the NUMBER cell. Both outputs come back
// empty when the DataId is not positive, has no record, or the number fails validation. Only the
// last case shows a warning. An extension that is not all digits is dropped while the number is
// kept.
void CPartyList::GetDialNumber(int row, std::string& number, std::string& extension) {
  number.clear();
  extension.clear();
  const int data_id = GetDataId(row);
  const int record = data_id > 0 ? m_store.FindByDataId(data_id) : -1;
  if (record < 0) return;
  std::string def;
  std::string defext;
  m_store.GetNumberByIndex(record, def, defext, kNumDefault);
  const int result = kt::client::ValidatePhoneNumber(def);
  if (result == kt::client::kValid) {
    number = def;
    if (kt::client::ValidateDigits(defext) == kt::client::kValid) extension = defext;
    return;
  }
  const char* text =
      result == kt::client::kTollFreeNotAllowed ? "The called phone number cannot be toll free."
      : result == kt::client::kIntlNotAllowed ? "The called phone number must be a 10-digit domestic number."
                                              : "The called phone number is invalid.";
  MessageBox(text, "Invalid Phone Number", MB_OK | MB_ICONWARNING);
}

// The moderator counts as one more active party, but an empty list answers 0 even when the
// moderator is active.
int CPartyList::CountActive() const {
  const int rows = GetItemCount();
  if (rows == 0) return 0;
  int count = 0;
  for (int row = 0; row < rows; ++row) count += IsActiveStatus(GetStatus(row)) ? 1 : 0;
  // A count of 2 in SetStatus therefore means one party besides the moderator.
  return count + (IsActiveStatus(m_moderator.GetStatus(0)) ? 1 : 0);
}

// Checks the moderator first and then each row. An empty list answers false without looking at the
// moderator.
bool CPartyList::IsDialing() const {
  const int rows = GetItemCount();
  if (rows == 0) return false;
  if (IsDialingStatus(m_moderator.GetStatus(0))) return true;
  for (int row = 0; row < rows; ++row) {
    if (IsDialingStatus(GetStatus(row))) return true;
  }
  return false;
}

void CPartyList::SetStatus(int row, const char* text) {
  if (row < 0) return;
  const int data_id = GetDataId(row);
  const PartyStatus old_status = GetStatus(row);
  const PartyStatus new_status = kt::client::PartyStatusFromText(text ? text : "");
  int count = 0;
  int moderator = 0;
  const bool changed = old_status != new_status;
  // The counts are taken before the new status text is written, so this row still counts with its
  // old status. For an active party going OFF, count 2 with the moderator On means this party was
  // the last one on the call besides the moderator.
  const auto take_counts = [&] {
    count = CountActive();
    moderator = m_moderator.GetStatus(0);
  };
  if (changed && IsActiveStatus(old_status)) {
    if (new_status == kPartyOff) {
      // A value of 0 turns a stored start time into the call's duration (see SetStartSecs).
      SetStartSecs(row, 0);
      // The after-call entry finds its party by DataId: rows move meanwhile.
      // A call that ends while still being dialled (ringing, busy or
      // unavailable) was never answered: it is an attempted call.
      m_host.PostToMainWindow(
          IsDialingStatus(old_status) ? WM_JOURNAL_ATTEMPTED_CALL : WM_JOURNAL_COMPLETED_CALL,
          static_cast<WPARAM>(data_id), 0);
      take_counts();
    } else if (new_status == kPartyOn && old_status == kPartyDialing && m_host.IsRecording()) {
      // A party answered while recording runs is marked as recorded.
      SetRecFlag(row, 1);
    }
  } else if (changed) {
    if (old_status == kPartyOff && new_status == kPartyDialing) {
      // Stores the time dialling began. SetStartSecs later replaces it with the elapsed seconds.
      SetItemText(row, kPartyStartSecs, std::to_string(kt::clock::Time()).c_str());
    }
    if (new_status == kPartyOff) take_counts();
  }
  SetItemText(row, kPartyStatusColumn, text ? text : "");

  // Only a change that took the counts can reach this. Any other call leaves count at 0 and stops
  // the moderator-only timer.
  if (count == 2 && moderator == kPartyOn) {
    m_host.SetPartyView(0);
    m_host.StartModeratorOnlyTimer();
    if (m_host.IsRecording() && MessageBox("Do you wish to stop call recording now?", "Stop Recording?",
                                           MB_YESNO | MB_ICONQUESTION) == IDYES) {
      m_host.StopRecording();
    }
  } else {
    m_host.StopModeratorOnlyTimer();
  }
  if (changed) {
    // Every status change re-sorts by STATUS, even when another column was chosen, and then keeps
    // the changed party in view.
    m_nSortColumn = kPartyStatusColumn;
    Resort();
    ScrollToDataId(data_id);
  }
  if (ConnectedView() && new_status == kPartyOff) SelectParty(0);
}

void CPartyList::SetCallId(int row, int id) {
  SetItemText(row, kPartyCallId, id == 0 ? "" : std::to_string(id).c_str());
}

// A non-zero value is written as it stands. Zero means the call ended: a stored value above one
// day is a start time and becomes Time() minus it, so a call that began 95 seconds ago stores 95.
// A value up to one day is already a duration and is cleared. An empty or zero cell is left
// unchanged.
void CPartyList::SetStartSecs(int row, int value) {
  if (value != 0) {
    SetItemText(row, kPartyStartSecs, std::to_string(value).c_str());
    return;
  }
  const int start = GetStartSecs(row);
  if (start == 0) return;
  if (start <= kOneDay) {
    SetItemText(row, kPartyStartSecs, "");
  } else {
    SetItemText(row, kPartyStartSecs, std::to_string(kt::clock::Time() - start).c_str());
  }
}

// A row of -1 sets the flag on every active row. Other negative rows change no cell. In every case
// the host is told, with flag 0 asking it to show the record control.
void CPartyList::SetRecFlag(int row, int flag) {
  const char* text = flag != 0 ? "1" : "";
  if (row >= 0) {
    SetItemText(row, kPartyRec, text);
  } else if (row == -1) {
    for (int r = 0; r < GetItemCount(); ++r) {
      if (IsActiveStatus(GetStatus(r))) SetItemText(r, kPartyRec, text);
    }
  }
  m_host.ShowRecordOrStop(flag == 0);
}

void CPartyList::SetSource(int row, std::string_view text) {
  SetItemText(row, kPartySource, std::string(text.substr(0, kSourceMax)).c_str());
}

int CPartyList::GetSelectedRow() const { return GetNextItem(-1, LVNI_SELECTED); }

void CPartyList::ClearSelection() {
  for (int row = GetNextItem(-1, LVNI_SELECTED); row >= 0; row = GetNextItem(row, LVNI_SELECTED)) {
    SetItemState(row, 0, LVIS_SELECTED);
  }
  RefreshButtons();
}

// Leaves exactly one row selected, scrolls to it and takes the focus. Any negative row clears the
// selection instead.
void CPartyList::SelectParty(int row) {
  for (int r = GetNextItem(-1, LVNI_SELECTED); r >= 0; r = GetNextItem(r, LVNI_SELECTED)) {
    SetItemState(r, 0, LVIS_SELECTED);
  }
  SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
  EnsureVisible(row, TRUE);
  SetFocus();
  RefreshButtons();
}

void CPartyList::RefreshButtons() {
  m_host.ApplyButtonRule(false);
  m_host.UpdateHint();
}

// When m_sorts.Defer() answers true nothing is sorted now. A sort by NAME sorts by company first
// and then by name. A sort column past STATUS, which is one of the hidden columns, is not sorted.
void CPartyList::Resort() {
  if (m_sorts.Defer()) return;
  if (m_nSortColumn == kPartyName) {
    SortOnce(kPartyCompany);
    SortOnce(kPartyName);
  } else if (m_nSortColumn <= kPartyStatusColumn) {
    SortOnce(m_nSortColumn);
  }
}

// Builds every row's key once, keyed by its item data, because SortItems hands the callback item
// data rather than row indices. The map has to outlive SortItems, which it does as a local.
void CPartyList::SortOnce(int column) {
  SortKeys keys;
  keys.column = column;
  const int rows = GetItemCount();
  keys.key.reserve(static_cast<std::size_t>(rows));
  // Each row's text and item data in one read; a text longer than the buffer
  // is read again whole.
  char buffer[256];
  for (int row = 0; row < rows; ++row) {
    LVITEMA item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = row;
    item.iSubItem = column;
    item.pszText = buffer;
    item.cchTextMax = sizeof buffer;
    buffer[0] = '\0';
    if (!GetItem(&item)) continue;
    std::string text(buffer);
    // Text filling the buffer to its last character may have been cut, so it is read again with
    // GetItemText.
    if (text.size() + 1 >= sizeof buffer) text = GetItemText(row, column);
    const bool off = text == "OFF";
    keys.key[item.lParam] = {kt::text::SortKey(text), off};
  }
  SortItems(CompareRows, reinterpret_cast<DWORD_PTR>(&keys));
}

void CPartyList::ScrollToDataId(int data_id) {
  const int row = FindByDataId(data_id);
  if (row >= 0) EnsureVisible(row, FALSE);
}

// Party view 1 is the connected view, where idle rows are drawn blank and clicks on them are
// redirected.
bool CPartyList::ConnectedView() const { return m_host.PartyView() == 1; }
