/*
 * Implements the toolbar's combo box and its dial history. Create registers a superclass of the
 * combo box, stores `this` in the window's user data and swaps in WindowProc, which sends
 * reflected commands to OnCommand and passes everything else to the base procedure. The history
 * lives twice: as the list's items and as value names under the registry key. LoadHistory fills
 * the list from the key, and every AddToHistory or RemoveFromHistory edits the list first and then
 * rewrites the whole key from Entries. TranslateAcceleratorIO and the drop target both dial the
 * field's text through the toolbar, and every call needs the window that Create made.
 */
#include "BandComboBox.h"

#include <algorithm>
#include <cstring>

#include "PluginSettings.h"
#include "Superclass.h"
#include "ZoralPluginObj.h"
#include "ZoralPluginResources.h"
#include "ZoralToolbarCtrl.h"
#include "win32/list_controls.h"
#include "win32/messages.h"
#include "win32/utf8.h"

namespace {

constexpr char kClassName[] = "Band_ComboBox";
constexpr char kBaseClass[] = "ComboBox";
constexpr char kHistoryParent[] = "software\\Tessaroval\\Zentrimax Plugin\\all";
constexpr char kHistoryKey[] = "History";
// Text() reads at most this many characters plus the NUL, and ReadText caps dropped text to the
// same length.
constexpr std::size_t kMaxDialText = 1023;
constexpr char kManualEntry[] = "Manual Entry";
constexpr char kDropSource[] = "Drop Down Selection";

// The combo box's own procedure, filled in by RegisterSuperclass; WindowProc forwards to it every
// message it does not handle itself.
WNDPROC g_base_proc = nullptr;

// An empty string also counts as blank, because all_of is true on an empty range, so empty and
// all-space entries never enter or leave the history.
bool IsBlank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

// Opens the History key below QV_PLUGIN_KEY\all, creating the levels on the way.
HKEY OpenHistoryKey() {
  HKEY parent = nullptr;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, kHistoryParent, 0, nullptr, REG_OPTION_NON_VOLATILE,
                     KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, nullptr, &parent,
                     nullptr) != ERROR_SUCCESS) {
    return nullptr;
  }
  HKEY history = nullptr;
  const LONG rc = RegCreateKeyEx(parent, kHistoryKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                 nullptr, &history, nullptr);
  RegCloseKey(parent);
  return rc == ERROR_SUCCESS ? history : nullptr;
}

}  // namespace

// Releases a data object that an unfinished drag left held. Clearing the user data means a message
// arriving after destruction finds a null `self` and only reaches the base procedure.
CBandComboBox::~CBandComboBox() {
  if (held_data_) held_data_->Release();
  if (!m_hWnd) return;
  RevokeDragDrop(m_hWnd);
  if (IsWindow(m_hWnd)) SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, 0);
}

HWND CBandComboBox::Create(HWND parent, const RECT& rect) {
  // The window's class is the superclass, so it must be registered before the window can be
  // created.
  if (!RegisterSuperclass(kBaseClass, kClassName, &g_base_proc)) return nullptr;
  m_hWnd = CreateWindowExA(0, kClassName, "",
                           WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWN | CBS_AUTOHSCROLL,
                           rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, parent,
                           nullptr, BandModule(), nullptr);
  if (!m_hWnd) return nullptr;
  // The user data is set before the procedure is swapped, so WindowProc finds `this` from the
  // first message it handles.
  SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CBandComboBox::WindowProc));
  // AddRef and Release only move a counter, so the registration never decides when this object is
  // destroyed.
  RegisterDragDrop(m_hWnd, this);
  return m_hWnd;
}

LRESULT CALLBACK CBandComboBox::WindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<CBandComboBox*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  // A reflected WM_COMMAND arrives offset by kOcmBase, and HIWORD of wparam holds the notification
  // code.
  if (self && msg == CZoralToolbarCtrl::kOcmBase + WM_COMMAND) {
    self->OnCommand(HIWORD(wparam));
    return 0;
  }
  // The drop target goes with the window.
  if (msg == WM_DESTROY) RevokeDragDrop(hwnd);
  return CallWindowProcA(g_base_proc, hwnd, msg, wparam, lparam);
}

void CBandComboBox::OnCommand(WORD code) {
  switch (code) {
    case CBN_EDITUPDATE:
      OnEditUpdate();
      break;
    case CBN_SELCHANGE:
      // Remembers the highlighted item so that Delete in TranslateAcceleratorIO knows which entry
      // to remove.
      list_selection_ = static_cast<int>(SendMessageA(m_hWnd, CB_GETCURSEL, 0, 0));
      break;
    case CBN_SELENDOK: {
      const int selected = static_cast<int>(SendMessageA(m_hWnd, CB_GETCURSEL, 0, 0));
      if (selected < 0) break;
      const int length =
          static_cast<int>(SendMessageA(m_hWnd, CB_GETLBTEXTLEN, static_cast<WPARAM>(selected), 0));
      if (length < 0) break;
      // The buffer has room for the NUL, and the resize trims it to the text actually written.
      std::string entry(static_cast<std::size_t>(length) + 1, '\0');
      SendMessageA(m_hWnd, CB_GETLBTEXT, static_cast<WPARAM>(selected),
                   reinterpret_cast<LPARAM>(entry.data()));
      entry.resize(std::strlen(entry.c_str()));
      // A chosen entry moves to the top of the history.
      AddToHistory(entry);
      break;
    }
    case CBN_SETFOCUS:
      if (band_) band_->ReportFocusChange(TRUE);
      break;
    case CBN_KILLFOCUS:
      if (band_) band_->ReportFocusChange(FALSE);
      break;
    default:
      break;
  }
}

void CBandComboBox::OnEditUpdate() {
  char typed[kHistoryNameBuffer] = {};
  GetWindowTextA(m_hWnd, typed, sizeof typed);
  const auto length = static_cast<LONG>(std::strlen(typed));
  if (!completion_enabled_) return;
  // The caret or selection from before completion is read here, so it can be put back or replaced
  // afterwards.
  const LRESULT selection = SendMessageA(m_hWnd, CB_GETEDITSEL, 0, 0);
  const bool valid = selection != CB_ERR;
  const auto start = static_cast<short>(LOWORD(selection));
  const auto end = static_cast<short>(HIWORD(selection));
  // Selected afresh, so that the field shows the entry even when it is the one selected already.
  SendMessageA(m_hWnd, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  // CB_SELECTSTRING fills the field with the first entry that begins with the typed text. When no
  // entry matches, the typed text and the old selection are restored.
  if (SendMessageA(m_hWnd, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(typed)) ==
      CB_ERR) {
    SetWindowTextA(m_hWnd, typed);
    if (valid) SendMessageA(m_hWnd, CB_SETEDITSEL, 0, MAKELPARAM(start, end));
  }
  // Example: with "212" typed and "212-555-0001" listed, the selection is (3,3) and the length is
  // 3. End is not less than the length, so "-555-0001" is selected and the next keystroke replaces
  // it. A caret left in the middle of the text keeps its selection instead.
  if (valid && end < length) {
    SendMessageA(m_hWnd, CB_SETEDITSEL, 0, MAKELPARAM(start, end));
  } else {
    SendMessageA(m_hWnd, CB_SETEDITSEL, 0, MAKELPARAM(length, -1));
  }
}

void CBandComboBox::LoadHistory() {
  SendMessageA(m_hWnd, CB_RESETCONTENT, 0, 0);
  HKEY key = OpenHistoryKey();
  if (!key) return;
  for (DWORD index = 0;; ++index) {
    char name[kHistoryNameBuffer] = {};
    DWORD length = kHistoryNameBuffer;
    // `length` goes in as the buffer size and comes back as the name's length.
    const LONG rc = RegEnumValue(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    // A name too long for the buffer is skipped rather than shown cut.
    if (rc != ERROR_SUCCESS) continue;
    // A name that is not UTF-8 was written in Windows-1252.
    const std::string entry = kt::text::StoredTextAsUtf8(std::string_view(name, length));
    // An index of -1 appends, so the list keeps the order in which the values are enumerated.
    SendMessageA(m_hWnd, CB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(entry.c_str()));
  }
  RegCloseKey(key);
}

void CBandComboBox::AddToHistory(const std::string& text) {
  if (IsBlank(text)) return;
  const LRESULT found = SendMessageA(m_hWnd, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                     reinterpret_cast<LPARAM>(text.c_str()));
  const auto count = static_cast<int>(SendMessageA(m_hWnd, CB_GETCOUNT, 0, 0));
  // A duplicate moves to the top instead of being listed twice. Otherwise, in a full list, the
  // last entry is dropped: with 20 entries and a size of 20, index 19 goes and the new text
  // becomes index 0. The test `count > 0` keeps index -1 from being deleted.
  if (found != CB_ERR) {
    SendMessageA(m_hWnd, CB_DELETESTRING, static_cast<WPARAM>(found), 0);
  } else if (count >= history_size_ && count > 0) {
    SendMessageA(m_hWnd, CB_DELETESTRING, static_cast<WPARAM>(count - 1), 0);
  }
  SendMessageA(m_hWnd, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  SaveHistory();
  // Selecting index 0 shows the newest entry in the field.
  SendMessageA(m_hWnd, CB_SETCURSEL, 0, 0);
}

void CBandComboBox::RemoveFromHistory(const std::string& text) {
  if (IsBlank(text)) return;
  const LRESULT found = SendMessageA(m_hWnd, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                     reinterpret_cast<LPARAM>(text.c_str()));
  if (found != CB_ERR) SendMessageA(m_hWnd, CB_DELETESTRING, static_cast<WPARAM>(found), 0);
  // The key is rewritten even when the text was not in the list.
  SaveHistory();
  SendMessageA(m_hWnd, CB_SETCURSEL, 0, 0);
}

void CBandComboBox::SaveHistory() {
  HKEY parent = nullptr;
  if (RegCreateKeyEx(HKEY_CURRENT_USER, kHistoryParent, 0, nullptr, REG_OPTION_NON_VOLATILE,
                     KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE, nullptr, &parent,
                     nullptr) != ERROR_SUCCESS) {
    return;
  }
  // Deleting the whole key keeps entries removed from the list from lingering as values. Only the
  // value names carry the history; each value's data is a DWORD of 1.
  RegDeleteTree(parent, kHistoryKey);
  RegCloseKey(parent);
  HKEY key = OpenHistoryKey();
  if (!key) return;
  const DWORD one = 1;
  for (const std::string& entry : Entries()) {
    RegSetValueEx(key, entry.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
  }
  RegCloseKey(key);
}

std::vector<std::string> CBandComboBox::Entries() const {
  std::vector<std::string> entries;
  const auto count = static_cast<int>(SendMessageA(m_hWnd, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    const auto length = SendMessageA(m_hWnd, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0);
    if (length < 0) continue;
    std::string entry(static_cast<std::size_t>(length) + 1, '\0');
    SendMessageA(m_hWnd, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(entry.data()));
    entry.resize(std::strlen(entry.c_str()));
    entries.push_back(std::move(entry));
  }
  return entries;
}

void CBandComboBox::SetMaxHistoryCount(int count) {
  history_size_ = count;
  WritePluginDword(kMaxHistoryCountValue, static_cast<DWORD>(count));
}

// Returns 0 when the value is absent.
DWORD CBandComboBox::ReadEnableHttpProt() { return ReadPluginDword(kEnableHttpProtValue).value_or(0); }

std::string CBandComboBox::Text() const {
  char text[kMaxDialText + 1] = {};
  GetWindowTextA(m_hWnd, text, sizeof text);
  return text;
}

void CBandComboBox::SetText(const std::string& text) { SetWindowTextA(m_hWnd, text.c_str()); }

HRESULT CBandComboBox::TranslateAcceleratorIO(MSG* msg) {
  if (!msg) return S_FALSE;
  // Enter dials on key-up. S_FALSE for a required login or a stopped dial reports the key as not
  // handled.
  if (msg->message == WM_KEYUP && msg->wParam == VK_RETURN) {
    if (!toolbar_) return S_FALSE;
    const DialOutcome outcome = toolbar_->DialText(Text(), m_hWnd, kManualEntry, true);
    return outcome == DialOutcome::kLoginRequired || outcome == DialOutcome::kStopped ? S_FALSE : S_OK;
  }
  const WPARAM key = msg->wParam;
  const bool key_message = msg->message == WM_KEYDOWN || msg->message == WM_KEYUP;
  const bool control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  // Keys the edit field must handle itself; VK_END through VK_DOWN covers End, Home and the four
  // arrows.
  const bool for_edit = (key_message && key == VK_BACK) || (key >= VK_END && key <= VK_DOWN) ||
                        key == VK_DELETE || key == VK_ESCAPE ||
                        (control && (key == 'C' || key == 'V' || key == 'X'));
  if (!for_edit) return S_FALSE;
  // Completion is off while the edit field handles the key, so the edit update it causes does not
  // complete over a deletion or a caret move.
  completion_enabled_ = false;
  TranslateMessage(msg);
  DispatchMessageA(msg);
  completion_enabled_ = true;
  if (msg->message != WM_KEYDOWN) return S_OK;
  if (key == VK_BACK) {
    // Completion stays off until the next edit key, the backspace's own key-up, passes through
    // here. This keeps the text just shortened from being completed again.
    completion_enabled_ = false;
  } else if (key == VK_DELETE) {
    // Delete with the list dropped down removes the highlighted entry from the history and clears
    // the field.
    if (list_selection_ >= 0 && SendMessageA(m_hWnd, CB_GETDROPPEDSTATE, 0, 0) == 1) {
      const auto length = SendMessageA(m_hWnd, CB_GETLBTEXTLEN, static_cast<WPARAM>(list_selection_), 0);
      if (length > 0) {
        std::string entry(static_cast<std::size_t>(length) + 1, '\0');
        SendMessageA(m_hWnd, CB_GETLBTEXT, static_cast<WPARAM>(list_selection_),
                     reinterpret_cast<LPARAM>(entry.data()));
        entry.resize(std::strlen(entry.c_str()));
        RemoveFromHistory(entry);
      }
      SetText("");
    }
  } else if (key == VK_ESCAPE) {
    SetText("");
  }
  return S_OK;
}

HRESULT CBandComboBox::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // IUnknown and IDropTarget are the only interfaces answered, both by the same pointer.
  if (riid != IID_IUnknown && riid != IID_IDropTarget) return E_NOINTERFACE;
  *ppv = static_cast<IDropTarget*>(this);
  AddRef();
  return S_OK;
}

bool CBandComboBox::ReadText(IDataObject* data, std::string* text) {
  FORMATETC format{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  if (!data || FAILED(data->GetData(&format, &medium))) return false;
  bool read = false;
  if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal) {
    if (const auto* bytes = static_cast<const char*>(GlobalLock(medium.hGlobal))) {
      // The block may lack a NUL: read no further than its size, and no more than the combo takes.
      const std::size_t size = std::min<std::size_t>(GlobalSize(medium.hGlobal), kMaxDialText);
      if (text) text->assign(bytes, strnlen(bytes, size));
      GlobalUnlock(medium.hGlobal);
      read = true;
    }
  }
  ReleaseStgMedium(&medium);
  return read;
}

HRESULT CBandComboBox::DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) {
  if (held_data_) {
    held_data_->Release();
    held_data_ = nullptr;
  }
  // Any data object is accepted as a copy. Holding it in held_data_ marks a drag in progress until
  // DragLeave or Drop.
  ReadText(data, nullptr);
  if (effect) *effect = DROPEFFECT_COPY;
  if (data) {
    data->AddRef();
    held_data_ = data;
  }
  return S_OK;
}

HRESULT CBandComboBox::DragOver(DWORD, POINTL, DWORD* effect) {
  if (effect) *effect = held_data_ ? DROPEFFECT_COPY : DROPEFFECT_NONE;
  return S_OK;
}

HRESULT CBandComboBox::DragLeave() {
  if (held_data_) {
    held_data_->Release();
    held_data_ = nullptr;
  }
  return S_OK;
}

HRESULT CBandComboBox::Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) {
  if (effect) *effect = DROPEFFECT_NONE;
  // A drop without a held drag fails. DragLeave releases the held reference, and the text is then
  // read from the object passed in.
  if (!held_data_) return E_FAIL;
  DragLeave();
  std::string dropped;
  if (ReadText(data, &dropped)) SetText(dropped);
  if (!toolbar_) return S_FALSE;
  const DialOutcome outcome = toolbar_->DialText(Text(), m_hWnd, kDropSource, true);
  // Only a stopped dial reports no effect; every other outcome, a required login included, reports
  // a copy.
  if (outcome == DialOutcome::kStopped) return S_FALSE;
  if (effect) *effect = DROPEFFECT_COPY;
  return S_OK;
}
