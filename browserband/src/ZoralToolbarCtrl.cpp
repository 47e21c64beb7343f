/*
 * Implements the band's toolbar as a superclass of the common toolbar control. CreateToolbarWindow
 * builds the buttons from a toolbar resource, puts `this` in GWLP_USERDATA and installs
 * WindowProc, then places the combo box over a separator slot. Button commands and product
 * drop-downs reach OnButtonCommand and OnProductDropDown as reflected messages through
 * HandleMessage, or through RebarProc once SubclassRebar has hooked the browser's rebar. The
 * setters keep a member and write it to the plugin key. Typed text goes through DialText and page
 * links through DialNumber; each then either hands the number to the client launcher or, when
 * EnableHttpProt is not 0, runs the PIN and set-up dialogs and StartCall.
 */
#include "ZoralToolbarCtrl.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "CallProgressDlg.h"
#include "CallSetUpDlg.h"
#include "CallSettings.h"
#include "ClientLauncher.h"
#include "ConfirmCallDlg.h"
#include "DialNumberText.h"
#include "OptionsDlg.h"
#include "PinDlg.h"
#include "PluginSettings.h"
#include "Superclass.h"
#include "ZoralPluginResources.h"
#include "qvshared/QvContracts.h"
#include "win32/common_controls.h"
#include "win32/gdi.h"
#include "win32/list_controls.h"
#include "win32/menu.h"
#include "win32/message_box.h"
#include "win32/utf8.h"

namespace {

// Used both as the registered superclass name and as the rebar property that holds `this`, so
// RebarProc and the destructor look the object up under the same key.
constexpr char kClassName[] = "ZoralToolbarCtrl";
constexpr int kSeparatorWidth = 8;
constexpr int kComboWidth = 200;
constexpr int kComboHeight = 130;
// kMaxDialText plus one is the buffer GetWindowTextA fills in the Dial command; the other limits
// cap stored strings through Bounded.
constexpr std::size_t kMaxDialText = 1023;
constexpr std::size_t kMaxLinkColor = 9;
constexpr std::size_t kMaxCurrentNumber = 20;
constexpr std::size_t kMaxPageAddress = 2083;
constexpr char kInvalidNumberText[] =
    "You're attempting to dial an invalid phone number. \nPlease check the number and try again.";
constexpr char kInvalidNumberCaption[] = "Invalid Phone Number";
constexpr char kLoginRequiredText[] =
    "First, please launch Tessaroval Desktop and Log In with your User ID and Moderator Passcode. \nThen try "
    "your call again.";
constexpr char kLoginRequiredCaption[] = "Log In Required";
constexpr char kManualEntry[] = "Manual Entry";

// Original procedure of the common toolbar class, filled in by RegisterSuperclass and shared by
// every instance; WindowProc forwards unhandled messages to it.
WNDPROC g_toolbar_proc = nullptr;

// `text` (UTF-8) bounded to `limit` bytes, never cut inside a character.
std::string Bounded(const std::string& text, std::size_t limit) {
  return std::string(kt::text::CutUtf8(text, limit));
}

// One TBBUTTON of the toolbar resource's item `index` whose image is `image`.
TBBUTTON MakeButton(WORD command, int index, int image, bool checked) {
  // A command of 0 makes a separator whose iBitmap holds its 8-pixel width. Resource item 3 is
  // text only, and item 7 is a check button that starts checked when `checked` is true.
  TBBUTTON b{};
  if (command == 0) {
    b.iBitmap = kSeparatorWidth;
    b.fsStyle = BTNS_SEP;
    return b;
  }
  b.idCommand = command;
  b.fsState = TBSTATE_ENABLED;
  // The string index equals the image index, so the nth real button shows the nth string added in
  // CreateToolbarWindow.
  b.iString = image;
  if (index == 3) {
    b.iBitmap = I_IMAGENONE;
    b.fsStyle = BTNS_AUTOSIZE | BTNS_SHOWTEXT;
  } else if (index == 7) {
    b.iBitmap = image;
    b.fsStyle = BTNS_CHECK | BTNS_AUTOSIZE;
    if (checked) b.fsState |= TBSTATE_CHECKED;
  } else {
    b.iBitmap = image;
    b.fsStyle = BTNS_AUTOSIZE | BTNS_SHOWTEXT;
  }
  return b;
}

}  // namespace

CZoralToolbarCtrl::CZoralToolbarCtrl()
    : company_address_(ReadMachineSetting(qv_settings::AppCompanyURL.name, 256)) {
  combo_.SetOwnerToolbar(this);
}

CZoralToolbarCtrl::~CZoralToolbarCtrl() {
  // The saved procedure goes back only while RebarProc is still the one installed, so a procedure
  // installed on top of it later is not overwritten.
  if (rebar_ && IsWindow(rebar_) &&
      GetWindowLongPtrA(rebar_, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&CZoralToolbarCtrl::RebarProc)) {
    SetWindowLongPtrA(rebar_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(rebar_proc_));
    RemovePropA(rebar_, kClassName);
  }
  if (m_hWnd && IsWindow(m_hWnd)) {
    // Clearing the user data before DestroyWindow means WindowProc finds no object during the
    // destroy messages and passes them straight to the toolbar procedure.
    SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, 0);
    DestroyWindow(m_hWnd);
  }
}

LRESULT CZoralToolbarCtrl::CallToolbar(UINT msg, WPARAM wparam, LPARAM lparam) {
  return SendMessageA(m_hWnd, msg, wparam, lparam);
}

HWND CZoralToolbarCtrl::CreateToolbarWindow(HWND parent, UINT resource_id, BOOL leading_separator,
                                            DWORD style, DWORD ex_style, UINT id) {
  resource_id_ = resource_id;
  leading_separator_ = leading_separator;
  const ToolbarResource* resource = FindToolbarResource(resource_id);
  // Fails with null when the resource is unknown or the superclass cannot be registered.
  if (!resource || !RegisterSuperclass(TOOLBARCLASSNAMEA, kClassName, &g_toolbar_proc)) return nullptr;
  RegisterBandResources();
  std::vector<TBBUTTON> buttons;
  if (leading_separator) buttons.push_back(MakeButton(0, -1, 0, false));
  // Only real buttons count. With items {A, 0, B}, A gets image 0, the separator none and B image
  // 1; `images` ends at 2, the bitmap count given to TB_ADDBITMAP.
  int images = 0;
  for (std::size_t i = 0; i < resource->items.size(); ++i) {
    const WORD command = resource->items[i];
    buttons.push_back(MakeButton(command, static_cast<int>(i), images, false));
    if (command != 0) ++images;
  }
  m_hWnd = CreateWindowExA(ex_style, kClassName, "", style, 0, 0, 100, 100, parent,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), BandModule(), nullptr);
  if (!m_hWnd) return nullptr;
  // The object is stored before the procedure is swapped, so WindowProc finds `this` on the first
  // message it receives.
  SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CZoralToolbarCtrl::WindowProc));
  // The toolbar needs the TBBUTTON size before any buttons are added.
  CallToolbar(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  TBADDBITMAP bitmap{BandModule(), resource_id};
  CallToolbar(TB_ADDBITMAP, static_cast<WPARAM>(images), reinterpret_cast<LPARAM>(&bitmap));
  CallToolbar(TB_ADDBUTTONS, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
  CallToolbar(TB_SETBITMAPSIZE, 0, MAKELPARAM(resource->width, resource->height));
  // Each button is 7 pixels wider and taller than its image.
  CallToolbar(TB_SETBUTTONSIZE, 0, MAKELPARAM(resource->width + 7, resource->height + 7));
  // These strings get indices 0 to 3 in this order, matching the button image indices; index 1 is
  // empty.
  for (const char* text : {"Tessaroval", "", "Dial", "Options"}) {
    CallToolbar(TB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  }
  RECT slot{};
  // The combo starts at item 2's left edge; its bottom is the fixed 130, not an offset from the
  // slot's top.
  CallToolbar(TB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&slot));
  const RECT combo_rect{slot.left, slot.top, slot.left + kComboWidth, kComboHeight};
  if (combo_.Create(m_hWnd, combo_rect)) {
    combo_.LoadHistory();
    SendMessageA(combo_.m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
  }
  SetButtonLayout(TRUE);
  return m_hWnd;
}

bool CZoralToolbarCtrl::SetButtonLayout(BOOL list) {
  const LONG_PTR style = GetWindowLongPtrA(m_hWnd, GWL_STYLE);
  // The style is written only when the list bit actually changes.
  const LONG_PTR wanted = list ? (style | TBSTYLE_LIST) : (style & ~static_cast<LONG_PTR>(TBSTYLE_LIST));
  if (wanted != style) SetWindowLongPtrA(m_hWnd, GWL_STYLE, wanted);
  const ToolbarResource* resource = FindToolbarResource(resource_id_);
  if (!resource) return false;
  int image = 0;
  for (std::size_t i = 0; i < resource->items.size(); ++i) {
    const WORD command = resource->items[i];
    // Each item is deleted and inserted again at its own index, so the check button at item 7
    // picks up the current enable_linking_ state.
    const TBBUTTON b = MakeButton(command, static_cast<int>(i), image, enable_linking_);
    if (command != 0) ++image;
    CallToolbar(TB_DELETEBUTTON, i, 0);
    CallToolbar(TB_INSERTBUTTON, i, reinterpret_cast<LPARAM>(&b));
  }
  TBBUTTONINFOA info{};
  info.cbSize = sizeof info;
  info.dwMask = TBIF_STYLE;
  // The current style is read first so that adding BTNS_WHOLEDROPDOWN keeps the other style bits.
  CallToolbar(TB_GETBUTTONINFO, ID_PRODUCT, reinterpret_cast<LPARAM>(&info));
  info.dwMask = TBIF_STYLE;
  info.fsStyle |= BTNS_WHOLEDROPDOWN;
  CallToolbar(TB_SETBUTTONINFO, ID_PRODUCT, reinterpret_cast<LPARAM>(&info));
  TBBUTTONINFOA slot{};
  slot.cbSize = sizeof slot;
  slot.dwMask = TBIF_SIZE | TBIF_STYLE;
  slot.fsStyle = BTNS_SEP;
  slot.cx = kComboWidth;
  // The combo slot becomes a separator 200 pixels wide, so the buttons after it start past the
  // combo box.
  CallToolbar(TB_SETBUTTONINFO, ID_COMBO_SLOT, reinterpret_cast<LPARAM>(&slot));
  // This goes through WindowProc to OnSize, which moves the combo box to follow the new layout.
  CallToolbar(WM_SIZE, SIZE_RESTORED, 0);
  return true;
}

int CZoralToolbarCtrl::SubclassRebar() {
  if (!browser_) return 0;
  SHANDLE_PTR top = 0;
  if (FAILED(browser_->get_HWND(&top)) || !top) return 0;
  // Depth first: at each level a direct child of the class first, then each child's descendants.
  HWND found = nullptr;
  std::vector<HWND> level{reinterpret_cast<HWND>(top)};
  // The lambda takes itself as an argument so it can recurse. The first rebar found, direct child
  // or deeper, ends the whole search.
  auto search = [&](auto& self, HWND parent) -> HWND {
    if (HWND direct = FindWindowExA(parent, nullptr, "ReBarWindow32", nullptr)) return direct;
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      if (HWND deeper = self(self, child)) return deeper;
    }
    return nullptr;
  };
  found = search(search, reinterpret_cast<HWND>(top));
  if (!found) return 0;
  rebar_ = found;
  // The property is set before the procedure is swapped, so RebarProc can find the object on its
  // first message.
  SetPropA(rebar_, kClassName, reinterpret_cast<HANDLE>(this));
  rebar_proc_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(rebar_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CZoralToolbarCtrl::RebarProc)));
  return 1;
}

LRESULT CALLBACK CZoralToolbarCtrl::RebarProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<CZoralToolbarCtrl*>(GetPropA(hwnd, kClassName));
  // Without the property, for example after the destructor removed it, messages fall back to
  // DefWindowProcA.
  if (!self) return DefWindowProcA(hwnd, msg, wparam, lparam);
  if (msg == WM_COMMAND && self->OnButtonCommand(LOWORD(wparam))) return 0;
  // The rebar is where the toolbar's parent notifications arrive: button commands and product
  // drop-downs are handled here, and everything else goes to the saved rebar procedure.
  if (msg == WM_NOTIFY && lparam && reinterpret_cast<NMHDR*>(lparam)->code == TBN_DROPDOWN) {
    bool handled = false;
    const LRESULT result = self->OnProductDropDown(reinterpret_cast<NMTOOLBARA*>(lparam), &handled);
    if (handled) return result;
  }
  return CallWindowProcA(self->rebar_proc_, hwnd, msg, wparam, lparam);
}

LRESULT CALLBACK CZoralToolbarCtrl::WindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<CZoralToolbarCtrl*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (self) {
    bool handled = false;
    const LRESULT result = self->HandleMessage(msg, wparam, lparam, &handled);
    if (handled) return result;
  }
  return CallWindowProcA(g_toolbar_proc, hwnd, msg, wparam, lparam);
}

LRESULT CZoralToolbarCtrl::HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam, bool* handled) {
  *handled = true;
  switch (msg) {
    case kOcmBase + WM_COMMAND:
      if (OnButtonCommand(LOWORD(wparam))) return 0;
      break;
    case kOcmBase + WM_NOTIFY:
      if (lparam && reinterpret_cast<NMHDR*>(lparam)->code == TBN_DROPDOWN) {
        const LRESULT result = OnProductDropDown(reinterpret_cast<NMTOOLBARA*>(lparam), handled);
        // A declined drop-down still counts as handled and falls through to the reflected-message
        // default below.
        if (*handled) return result;
        *handled = true;
      }
      break;
    case WM_NOTIFY:
      // Only tooltip text is answered here; every other notification is left to the toolbar's own
      // procedure.
      if (lparam && reinterpret_cast<NMHDR*>(lparam)->code == TTN_NEEDTEXTA) {
        OnToolTipText(reinterpret_cast<NMHDR*>(lparam), handled);
        if (*handled) return 0;
      }
      *handled = false;
      return 0;
    case WM_COMMAND:
      // The combo box's notifications go back to it, as the reflector does for the toolbar's.
      if (lparam && reinterpret_cast<HWND>(lparam) == combo_.m_hWnd) {
        return SendMessageA(combo_.m_hWnd, kOcmBase + WM_COMMAND, wparam, lparam);
      }
      // The product menu's commands arrive here because OnProductDropDown makes the toolbar the
      // owner of the popup.
      switch (LOWORD(wparam)) {
        case ID_MENU_OPTIONS:
          OnOptions();
          return 0;
        case ID_MENU_ABOUT:
          OnAbout();
          return 0;
        case ID_MENU_LAUNCH:
          OnLaunch();
          return 0;
        default:
          *handled = false;
          return 0;
      }
    case WM_SIZE:
      OnSize();
      return 0;
    case WM_MENUSELECT:
      OnMenuSelect(wparam, handled);
      return 0;
    default:
      break;
  }
  // Any other reflected message in 0x2000 to 0x2FFF is unwrapped and given its default handling;
  // for example, kOcmBase + WM_DRAWITEM reaches DefWindowProcA as WM_DRAWITEM.
  if (msg >= kOcmBase && msg < kOcmBase + 0x1000) {
    return DefWindowProcA(m_hWnd, msg - kOcmBase, wparam, lparam);
  }
  *handled = false;
  return 0;
}

// Returns true only for Dial, Show/Hide and Options, so callers pass every other command on.
bool CZoralToolbarCtrl::OnButtonCommand(int command) {
  switch (command) {
    case ID_DIAL: {
      // All the combo text is selected first. The text, up to 1023 bytes, is then dialled under
      // the "Manual Entry" source name without reselection.
      SendMessageA(combo_.m_hWnd, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
      char text[kMaxDialText + 1] = {};
      GetWindowTextA(combo_.m_hWnd, text, sizeof text);
      DialText(text, m_hWnd, kManualEntry, false);
      return true;
    }
    case ID_SHOWHIDE:
      OnShowHidePhoneNumbers();
      return true;
    case ID_OPTIONS:
      OnOptions();
      return true;
    default:
      return false;
  }
}

LRESULT CZoralToolbarCtrl::OnProductDropDown(const NMTOOLBARA* info, bool* handled) {
  if (info->iItem != ID_PRODUCT) {
    *handled = false;
    return 0;
  }
  SetFocus(m_hWnd);
  const LRESULT index = CallToolbar(TB_COMMANDTOINDEX, ID_PRODUCT, 0);
  RECT r{};
  CallToolbar(TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
  // The item rectangle is mapped to screen coordinates so the menu opens under the button's
  // bottom-left corner.
  MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<POINT*>(&r), 2);
  if (HMENU menu = LoadMenuA(BandModule(), MAKEINTRESOURCEA(IDR_PRODUCTMENU))) {
    TrackPopupMenu(GetSubMenu(menu, 0), TPM_RIGHTBUTTON, r.left, r.bottom, 0, m_hWnd, nullptr);
    // TrackPopupMenu returns only once the menu is closed, so the menu can be destroyed right
    // after it.
    DestroyMenu(menu);
  }
  *handled = true;
  return TBDDRET_DEFAULT;
}

void CZoralToolbarCtrl::OnToolTipText(NMHDR* header, bool* handled) {
  // idFrom is the button's command id. Its band string is handed over directly, with hinst null,
  // so the tooltip treats lpszText as text rather than a resource id.
  const char* text = BandString(static_cast<UINT>(header->idFrom));
  if (!text) {
    *handled = false;
    return;
  }
  auto* info = reinterpret_cast<NMTTDISPINFOA*>(header);
  info->lpszText = const_cast<char*>(text);
  info->hinst = nullptr;
  *handled = true;
}

void CZoralToolbarCtrl::OnMenuSelect(WPARAM wparam, bool* handled) {
  const UINT id = LOWORD(wparam);
  const UINT flags = HIWORD(wparam);
  // Popups and id 0 are ignored and stay handled.
  if ((flags & MF_POPUP) || id == 0) return;
  const char* text = BandString(id);
  if (!text) {
    *handled = false;
    return;
  }
  // Only the part after the first newline goes to the status bar: for "A\nB" the status shows "B".
  // A string without a newline changes nothing but still counts as handled.
  const char* line_break = std::strchr(text, '\n');
  if (line_break && browser_) {
    BSTR status = kt::com::BstrFromAnsi(line_break + 1);
    browser_->put_StatusText(status);
    SysFreeString(status);
  }
}

void CZoralToolbarCtrl::OnSize() {
  if (!combo_.m_hWnd) return;
  RECT item{};
  CallToolbar(TB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
  // The combo box is placed at the right edge of item 1, at the top of the toolbar.
  MoveWindow(combo_.m_hWnd, item.right, 0, kComboWidth, kComboHeight, TRUE);
}

void CZoralToolbarCtrl::OnShowHidePhoneNumbers() {
  // A check button has already toggled when its command arrives, so this reads the new state.
  const bool checked = CallToolbar(TB_ISBUTTONCHECKED, ID_SHOWHIDE, 0) != 0;
  SetEnableLinking(checked);
  RescanPage(checked);
}

void CZoralToolbarCtrl::OnOptions() {
  COptionsDlg dialog(0);
  dialog.SetToolbar(this);
  dialog.DoModal(GetActiveWindow());
}

void CZoralToolbarCtrl::OnAbout() {
  if (!browser_) return;
  VARIANT url;
  VariantInit(&url);
  url.vt = VT_BSTR;
  url.bstrVal = kt::com::BstrFromAnsi(company_address_);
  VARIANT flags;
  VariantInit(&flags);
  flags.vt = VT_I4;
  // The company address opens in a new window without a history entry. Only the BSTR in `url`
  // needs VariantClear.
  flags.lVal = navOpenInNewWindow | navNoHistory;
  VARIANT empty;
  VariantInit(&empty);
  browser_->Navigate2(&url, &flags, &empty, &empty, &empty);
  VariantClear(&url);
}

void CZoralToolbarCtrl::OnLaunch() {
  CClientLauncher launcher;
  launcher.LaunchClient();
}

void CZoralToolbarCtrl::SetEnableLinking(bool on) {
  enable_linking_ = on;
  WritePluginDword(kEnableLinkingValue, on ? 1 : 0);
}

void CZoralToolbarCtrl::SetShowUnderline(bool on) {
  show_underline_ = on;
  WritePluginDword(kShowUnderlineValue, on ? 1 : 0);
}

void CZoralToolbarCtrl::SetLinkColor(const std::string& color) {
  // The color is cut to 9 bytes before it is both stored and written, so the member and the
  // setting match.
  link_color_ = Bounded(color, kMaxLinkColor);
  WritePluginString(kLinkColorValue, link_color_);
}

void CZoralToolbarCtrl::SetWarnBeforeDial(bool on) {
  warn_before_dial_ = on;
  WritePluginDword(kWarnBeforeDialValue, on ? 1 : 0);
}

void CZoralToolbarCtrl::SetEnableHttpProt(bool on) { WritePluginDword(kEnableHttpProtValue, on ? 1 : 0); }

// An absent value reads as 0, which selects the client-launcher route.
DWORD CZoralToolbarCtrl::ReadEnableHttpProt() { return ReadPluginDword(kEnableHttpProtValue).value_or(0); }

void CZoralToolbarCtrl::SetCurrentNumber(const std::string& number) {
  // Capped at 20 bytes without splitting a UTF-8 character.
  current_number_ = Bounded(number, kMaxCurrentNumber);
}

HRESULT CZoralToolbarCtrl::TranslateAcceleratorIO(MSG* msg) {
  // S_FALSE tells the caller the key was not used.
  if (combo_.m_hWnd && GetFocus() == combo_.m_hWnd) return combo_.TranslateAcceleratorIO(msg);
  return S_FALSE;
}

void CZoralToolbarCtrl::ShowWarning(HWND owner, const char* text, const char* caption) {
  MessageBoxA(owner, text, caption, MB_OK | MB_ICONWARNING);
}

DialOutcome CZoralToolbarCtrl::DialText(const std::string& typed, HWND owner, const char* source_name,
                                        bool reselect) {
  // The working and display copies hold 23 characters; a longer text is no number.
  char digits[kDialNumberBuffer] = {};
  char display[kDialNumberBuffer] = {};
  int check = kDialNumberWrongLength;
  // Text of kDialNumberBuffer bytes or more keeps the wrong-length result. Shorter text is copied
  // with its terminator, normalized in `digits` and kept as typed in `display`.
  if (typed.size() < kDialNumberBuffer) {
    std::memcpy(digits, typed.c_str(), typed.size() + 1);
    std::memcpy(display, typed.c_str(), typed.size() + 1);
    check = NormalizeDialNumber(digits, sizeof digits);
  }
  if (check != kDialNumberValid) {
    ShowWarning(owner, kInvalidNumberText, kInvalidNumberCaption);
    if (reselect) SendMessageA(combo_.m_hWnd, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
    return DialOutcome::kInvalidNumber;
  }
  FormatDialNumber(display, sizeof display);
  // The history gets the text as typed, not its formatted form.
  combo_.AddToHistory(typed);
  if (ReadEnableHttpProt() != 0) return DialByCallRequest(digits, display);
  CClientLauncher launcher;
  // The client gets the normalized digits and the source name; any reply but accepted shows the
  // login warning.
  if (launcher.SendDialRequest(digits, source_name) != QV_REPLY_ACCEPTED) {
    ShowWarning(owner, kLoginRequiredText, kLoginRequiredCaption);
    return DialOutcome::kLoginRequired;
  }
  return DialOutcome::kHandedOff;
}

// Both current_number_ and `work` are capped at 20 bytes; the memcpy relies on kDialNumberBuffer
// being larger than that.
void CZoralToolbarCtrl::DialNumber(const std::string& number) {
  SetCurrentNumber(number);
  char work[kDialNumberBuffer] = {};
  const std::string bounded = Bounded(number, kMaxCurrentNumber);
  std::memcpy(work, bounded.c_str(), bounded.size() + 1);
  if (NormalizeDialNumber(work, sizeof work) != kDialNumberValid) {
    ShowWarning(m_hWnd, kInvalidNumberText, kInvalidNumberCaption);
    return;
  }
  char display[kDialNumberBuffer] = {};
  // Here the display form starts from the normalized number, not from the original text.
  std::memcpy(display, work, sizeof display);
  FormatDialNumber(display, sizeof display);
  // With warnings on, the direct route may ask for a PIN and then shows the set-up dialog, while
  // the client route shows a confirmation; a DoModal result of 0 stops the dial.
  if (warn_before_dial_) {
    if (ReadEnableHttpProt() != 0) {
      CallSettings settings;
      if (ReadCallSettings(&settings) == kCallSettingsNoPin) {
        CPinDlg pin;
        pin.SetToolbar(this);
        if (pin.DoModal(GetActiveWindow()) == 0) return;
      }
      char own[kDialNumberBuffer] = {};
      // The settings are read again because the PIN dialog may have completed them.
      if (ReadCallSettings(&settings) != kCallSettingsNoPin && settings.own_number[0] != '\0') {
        std::memcpy(own, settings.own_number, sizeof settings.own_number);
        FormatDialNumber(own, sizeof own);
      }
      CCallSetUpDlg setup(display, own);
      setup.SetToolbar(this);
      if (setup.DoModal(GetActiveWindow()) == 0) return;
    } else {
      CConfirmCallDlg confirm(display);
      confirm.SetToolbar(this);
      if (confirm.DoModal(GetActiveWindow()) == 0) return;
    }
  }
  // The history gets the formatted number.
  combo_.AddToHistory(display);
  if (ReadEnableHttpProt() != 0) {
    DialLinkByCallRequest(display);
    return;
  }
  std::string address;
  if (browser_) {
    BSTR url = nullptr;
    if (SUCCEEDED(browser_->get_LocationURL(&url)) && url)
      address = Bounded(kt::com::AnsiFromBstr(url), kMaxPageAddress);
    SysFreeString(url);
  }
  CClientLauncher launcher;
  if (launcher.SendDialRequest(bounded.c_str(), address.c_str()) != QV_REPLY_ACCEPTED) {
    ShowWarning(m_hWnd, kLoginRequiredText, kLoginRequiredCaption);
  }
}

void CZoralToolbarCtrl::DialLinkByCallRequest(const char* display) {
  CallSettings settings;
  // The settings are read again after each dialog, since each can complete them; the call starts
  // only when they are complete, otherwise it stops silently.
  if (ReadCallSettings(&settings) == kCallSettingsNoPin) {
    CPinDlg pin;
    pin.SetToolbar(this);
    if (pin.DoModal(GetActiveWindow()) == 0) return;
  }
  if (ReadCallSettings(&settings) == kCallSettingsNoOwnNumber) {
    CCallSetUpDlg setup(display, "");
    setup.SetToolbar(this);
    if (setup.DoModal(GetActiveWindow()) == 0) return;
  }
  if (ReadCallSettings(&settings) != kCallSettingsComplete) return;
  StartCall(settings.server, settings.own_number, settings.own_extension, current_number_.c_str(),
            settings.pin, settings.reseller_id);
}

DialOutcome CZoralToolbarCtrl::DialByCallRequest(const std::string& digits, const std::string& display) {
  // Starts as the normalized digits and is replaced by current_number_ only when the set-up dialog
  // ran.
  std::string dialled = digits;
  CallSettings settings;
  if (ReadCallSettings(&settings) == kCallSettingsNoPin) {
    CPinDlg pin;
    pin.SetToolbar(this);
    if (pin.DoModal(GetActiveWindow()) == 0) return DialOutcome::kStopped;
  }
  const int read = ReadCallSettings(&settings);
  // The set-up dialog runs when the own number is missing, or when the settings are complete and
  // warnings are on; only in the second case is the stored own number shown, formatted.
  if (read == kCallSettingsNoOwnNumber || (read == kCallSettingsComplete && warn_before_dial_)) {
    char own[kDialNumberBuffer] = {};
    if (read == kCallSettingsComplete) {
      std::memcpy(own, settings.own_number, sizeof settings.own_number);
      FormatDialNumber(own, sizeof own);
    }
    CCallSetUpDlg setup(display.c_str(), own);
    setup.SetToolbar(this);
    if (setup.DoModal(GetActiveWindow()) == 0) return DialOutcome::kStopped;
    // The number the user confirmed there (its 10 digits) is the one dialled.
    dialled = current_number_;
  }
  if (ReadCallSettings(&settings) != kCallSettingsComplete) return DialOutcome::kStopped;
  StartCall(settings.server, settings.own_number, settings.own_extension, dialled.c_str(), settings.pin,
            settings.reseller_id);
  return DialOutcome::kCallStarted;
}

void CZoralToolbarCtrl::StartCall(const char* server, const char* own_number, const char* own_extension,
                                  const char* dial_number, const char* pin, int reseller_id) {
  // A registered watcher replaces the call-progress dialog completely.
  if (start_call_watcher_) {
    start_call_watcher_(server, own_number, own_extension, dial_number, pin, reseller_id);
    return;
  }
  CCallProgressDlg dialog;
  dialog.SetCallParameters(server, own_number, own_extension, dial_number, pin, reseller_id);
  dialog.SetToolbar(this);
  dialog.DoModal(GetActiveWindow());
}
