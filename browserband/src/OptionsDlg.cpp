/*
 * Implements the Options dialog. COptionsDlg runs it modally and builds a COptionsSheet, a tab
 * control over the template's tab area that creates the single COtherPage inside it. The page
 * loads its controls from the plugin settings, keeps dependent controls enabled to match the
 * checkboxes, and on OK or Apply writes every value through the toolbar. The dialog then redoes
 * the toolbar's button layout. The colour swatch is a CColorButton that subclasses the page's
 * button, keeps it owner-drawn and draws itself when the page passes WM_DRAWITEM to it; its
 * caption carries the colour as hexadecimal text.
 */
#include "OptionsDlg.h"

#include <algorithm>

#include "PluginSettings.h"
#include "ZoralPluginResources.h"
#include "ZoralToolbarCtrl.h"
#include "win32/commdlg.h"
#include "win32/common_controls.h"
#include "win32/controls.h"
#include "win32/dialog.h"
#include "win32/list_controls.h"
#include "win32/owner_draw.h"

namespace {

// The swatch's fill while no custom colour is in use.
constexpr COLORREF kGrey = RGB(192, 192, 192);
// The caption read limit: six hexadecimal digits fit with room to spare.
constexpr std::size_t kMaxColorText = 9;
constexpr char kDefaultColor[] = "FF0000";
constexpr char kButtonProp[] = "KtColorButton";

// The button asks its parent to draw it; the page sends that back to it.
constexpr UINT kOcmDrawItem = CZoralToolbarCtrl::kOcmBase + WM_DRAWITEM;

// A brush is made and deleted for each fill, so no GDI object outlives the call.
void FillSolid(HDC dc, const RECT& r, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// A one-pixel edge: `top_left` on the top and left, `bottom_right` on the
// bottom and right.
void Draw3dRect(HDC dc, const RECT& r, COLORREF top_left, COLORREF bottom_right) {
  // The right and bottom edges run the full length and are drawn last, so they take the corners:
  // on a 10 by 10 rectangle, the top row and left column 0 to 8 get top_left, and column 9 and row
  // 9 get bottom_right.
  FillSolid(dc, RECT{r.left, r.top, r.right - 1, r.top + 1}, top_left);
  FillSolid(dc, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, top_left);
  FillSolid(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, bottom_right);
  FillSolid(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, bottom_right);
}

int HexValue(char c) {
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= '0' && c <= '9') return c - '0';
  // Lower-case letters count 0 as well: "ff0000" gives black.
  return 0;
}

}  // namespace

COLORREF ColorFromHex(const std::string& text) {
  auto at = [&](std::size_t i) { return i < text.size() ? HexValue(text[i]) : 0; };
  const int red = at(0) * 16 + at(1);
  const int green = at(2) * 16 + at(3);
  const int blue = at(4) * 16 + at(5);
  // Red sits in the lowest byte: "FF8000" gives 255 + 128 * 256. A short text is padded with 0, so
  // "FF" is pure red.
  return static_cast<COLORREF>(red + green * 256 + blue * 65536);
}

std::string ColorToHex(COLORREF color) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (BYTE part : {GetRValue(color), GetGValue(color), GetBValue(color)}) {
    // High nibble first, then the low one: 200 becomes "C8".
    text.push_back(kDigits[part >> 4]);
    text.push_back(kDigits[part & 0xF]);
  }
  return text;
}

// ---- CColorButton ----------------------------------------------------------

CColorButton::~CColorButton() {
  // Undoes Attach while the window still exists, so the button stops calling into this object once
  // it is gone.
  if (m_hWnd && IsWindow(m_hWnd) && previous_) {
    SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous_));
    RemovePropA(m_hWnd, kButtonProp);
  }
}

void CColorButton::Attach(HWND button) {
  m_hWnd = button;
  fill_ = GetSysColor(COLOR_BTNFACE);
  text_ = GetSysColor(COLOR_BTNTEXT);
  shadow_ = GetSysColor(COLOR_BTNSHADOW);
  dark_shadow_ = GetSysColor(COLOR_3DDKSHADOW);
  highlight_ = GetSysColor(COLOR_BTNHIGHLIGHT);
  // The low four bits of the style are the button type.
  is_default_ = (GetWindowLongPtrA(button, GWL_STYLE) & 0xF) == BS_DEFPUSHBUTTON;
  // The property is set before the procedure is swapped, so WindowProc finds the object from its
  // first message.
  SetPropA(button, kButtonProp, reinterpret_cast<HANDLE>(this));
  previous_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(button, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CColorButton::WindowProc)));
  // Sent to the original procedure to make the button owner-drawn; TRUE asks for a redraw.
  CallWindowProcA(previous_, button, BM_SETSTYLE, BS_OWNERDRAW, TRUE);
}

void CColorButton::SetFillColor(COLORREF fill) {
  fill_ = fill;
  // No background erase, since DrawItem paints the whole rectangle.
  if (m_hWnd) InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CColorButton::Set3DColors(COLORREF shadow, COLORREF dark_shadow, COLORREF highlight) {
  shadow_ = shadow;
  dark_shadow_ = dark_shadow;
  highlight_ = highlight;
}

LRESULT CALLBACK CColorButton::WindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<CColorButton*>(GetPropA(hwnd, kButtonProp));
  if (!self) return DefWindowProcA(hwnd, msg, wparam, lparam);
  // Passing these on would replace BS_OWNERDRAW with a plain push style.
  if (msg == BM_SETSTYLE && (wparam == BS_PUSHBUTTON || wparam == BS_DEFPUSHBUTTON)) {
    // The dialog manager moves the default: note it, stay owner-drawn.
    self->is_default_ = wparam == BS_DEFPUSHBUTTON;
    if (lparam) InvalidateRect(hwnd, nullptr, FALSE);
    return 0;
  }
  // A general query (no message attached); the answer names the button as default or not, so Enter
  // and the moving default keep working.
  if (msg == WM_GETDLGCODE && lparam == 0) {
    return DLGC_WANTARROWS | (self->is_default_ ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
  }
  // Only the reflected draw message is handled here; everything else goes to the original
  // procedure.
  if (msg == kOcmDrawItem && lparam) {
    self->DrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
    return TRUE;
  }
  return CallWindowProcA(self->previous_, hwnd, msg, wparam, lparam);
}

void CColorButton::DrawItem(const DRAWITEMSTRUCT& item) const {
  // The swatch: the colour, and a raised edge, or a flat frame while pressed.
  // No text and no focus rectangle.
  const RECT& r = item.rcItem;
  FillSolid(item.hDC, r, fill_);
  if (item.itemState & ODS_SELECTED) {
    HBRUSH frame = CreateSolidBrush(shadow_);
    FrameRect(item.hDC, &r, frame);
    DeleteObject(frame);
    return;
  }
  // An outer edge in highlight and dark shadow and an inner one in fill and shadow give the raised
  // look.
  Draw3dRect(item.hDC, r, highlight_, dark_shadow_);
  Draw3dRect(item.hDC, RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, fill_, shadow_);
}

// ---- COtherPage --------------------------------------------------------------

HWND COtherPage::Create(HWND parent, const RECT& rect) {
  m_hWnd = CreateDialogParamA(BandModule(), MAKEINTRESOURCEA(IDD_OTHER_PAGE), parent, &COtherPage::DialogProc,
                              reinterpret_cast<LPARAM>(this));
  if (!m_hWnd) return nullptr;
  // Placed in the tab control's display area that the sheet computed.
  MoveWindow(m_hWnd, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, FALSE);
  ShowWindow(m_hWnd, SW_SHOW);
  return m_hWnd;
}

INT_PTR CALLBACK COtherPage::DialogProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_INITDIALOG) {
    auto* self = reinterpret_cast<COtherPage*>(lparam);
    SetWindowLongPtrA(hwnd, DWLP_USER, lparam);
    self->m_hWnd = hwnd;
    self->OnInitDialog();
    return TRUE;
  }
  auto* self = reinterpret_cast<COtherPage*>(GetWindowLongPtrA(hwnd, DWLP_USER));
  // Every button click goes to OnCommand and counts as handled, including ids it ignores.
  if (self && msg == WM_COMMAND && HIWORD(wparam) == BN_CLICKED) {
    self->OnCommand(LOWORD(wparam));
    return TRUE;
  }
  if (self && msg == WM_DRAWITEM && lparam) {
    // The swatch draws itself.
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
    // WM_DRAWITEM from any other control gets the default handling.
    if (item->hwndItem != self->swatch_.m_hWnd) return FALSE;
    SendMessageA(item->hwndItem, kOcmDrawItem, wparam, lparam);
    return TRUE;
  }
  return FALSE;
}

bool COtherPage::Checked(int id) const { return IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED; }

void COtherPage::Enable(int id, bool on) { EnableWindow(GetDlgItem(m_hWnd, id), on ? TRUE : FALSE); }

void COtherPage::EnableLinkSettings(bool linking) {
  // "HTTP" stays disabled either way: the page can switch to "Standard" only.
  for (int id : {IDC_UNDERLINE, IDC_PROTOCOL_STANDARD, IDC_CUSTOM_COLOR}) Enable(id, linking);
  Enable(IDC_PROTOCOL_HTTP, false);
  // The swatch is enabled only when both linking and the custom colour are ticked.
  Enable(IDC_COLOR_SWATCH, linking && Checked(IDC_CUSTOM_COLOR));
}

void COtherPage::SetGrey() { swatch_.SetFillColor(kGrey); }

std::string COtherPage::SwatchCaption() const {
  char caption[kMaxColorText + 1] = {};
  // At most 9 characters plus the NUL are read.
  GetWindowTextA(swatch_.m_hWnd, caption, sizeof caption);
  return caption;
}

void COtherPage::OnInitDialog() {
  swatch_.Attach(GetDlgItem(m_hWnd, IDC_COLOR_SWATCH));
  HWND count = GetDlgItem(m_hWnd, IDC_HISTORY_COUNT);
  const char* const sizes[] = {"5", "10", "15", "20", "25"};
  for (int i = 0; i < 5; ++i)
    SendMessageA(count, CB_INSERTSTRING, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(sizes[i]));
  // Each value with its own read; the page shows its defaults for missing ones.
  const DWORD http = ReadPluginDword(kEnableHttpProtValue).value_or(0);
  const DWORD underline = ReadPluginDword(kShowUnderlineValue).value_or(0);
  const std::string color = ReadPluginString(kLinkColorValue, kMaxColorText + 1).value_or("");
  const DWORD linking = ReadPluginDword(kEnableLinkingValue).value_or(0);
  const DWORD warn = ReadPluginDword(kWarnBeforeDialValue).value_or(0);
  // A missing history size counts as 20.
  const DWORD history = ReadPluginDword(kMaxHistoryCountValue).value_or(20);
  // Both boxes are cleared first and ticked below only for non-zero values.
  CheckDlgButton(m_hWnd, IDC_ENABLE_LINKING, BST_UNCHECKED);
  CheckDlgButton(m_hWnd, IDC_WARN_BEFORE_DIAL, BST_UNCHECKED);
  CheckDlgButton(m_hWnd, IDC_PROTOCOL_HTTP, http ? BST_CHECKED : BST_UNCHECKED);
  // Exactly one of the two radio buttons ends up checked.
  CheckDlgButton(m_hWnd, IDC_PROTOCOL_STANDARD, http ? BST_UNCHECKED : BST_CHECKED);
  if (underline) CheckDlgButton(m_hWnd, IDC_UNDERLINE, BST_CHECKED);
  // Any non-empty stored colour ticks the custom colour box.
  if (!color.empty()) {
    CheckDlgButton(m_hWnd, IDC_CUSTOM_COLOR, BST_CHECKED);
    SetWindowTextA(swatch_.m_hWnd, color.c_str());
    swatch_.SetFillColor(ColorFromHex(color));
  } else {
    SetGrey();
  }
  if (linking) CheckDlgButton(m_hWnd, IDC_ENABLE_LINKING, BST_CHECKED);
  EnableLinkSettings(linking != 0);
  if (warn) CheckDlgButton(m_hWnd, IDC_WARN_BEFORE_DIAL, BST_CHECKED);
  // (history - 5) / 5: 20 gives 3 ("20") and 12 gives 1 ("10"); 3 truncates to 0 ("5"); 100 gives
  // 19, which is out of range and falls back to 3.
  const long index = (static_cast<long>(history) - 5) / 5;
  SendMessageA(count, CB_SETCURSEL, index >= 0 && index <= 4 ? static_cast<WPARAM>(index) : 3, 0);
}

void COtherPage::OnCommand(int id) {
  switch (id) {
    case IDC_ENABLE_LINKING:
      EnableLinkSettings(Checked(IDC_ENABLE_LINKING));
      // Only the fill turns grey; the caption keeps the colour, which ticking the custom colour
      // again restores.
      if (!Checked(IDC_ENABLE_LINKING)) SetGrey();
      break;
    case IDC_PROTOCOL_STANDARD:
      // Keeps the two radio buttons opposite.
      CheckDlgButton(m_hWnd, IDC_PROTOCOL_HTTP, Checked(IDC_PROTOCOL_STANDARD) ? BST_UNCHECKED : BST_CHECKED);
      break;
    case IDC_PROTOCOL_HTTP:
      CheckDlgButton(m_hWnd, IDC_PROTOCOL_STANDARD, Checked(IDC_PROTOCOL_HTTP) ? BST_UNCHECKED : BST_CHECKED);
      break;
    case IDC_CUSTOM_COLOR:
      if (Checked(IDC_CUSTOM_COLOR)) {
        Enable(IDC_COLOR_SWATCH, true);
        std::string caption = SwatchCaption();
        // The first use of a custom colour with no caption starts from the default.
        if (caption.empty()) {
          caption = kDefaultColor;
          SetWindowTextA(swatch_.m_hWnd, caption.c_str());
        }
        swatch_.SetFillColor(ColorFromHex(caption));
      } else {
        Enable(IDC_COLOR_SWATCH, false);
        SetGrey();
      }
      break;
    case IDC_COLOR_SWATCH:
      ChooseSwatchColor();
      break;
    default:
      break;
  }
}

void COtherPage::ChooseSwatchColor() {
  // One table of custom colours for the life of the process.
  static COLORREF custom_colors[16] = {};
  CHOOSECOLORA choose{};
  choose.lStructSize = sizeof choose;
  choose.hwndOwner = GetActiveWindow();
  choose.rgbResult = ColorFromHex(SwatchCaption());
  choose.lpCustColors = custom_colors;
  // A caption of black, an empty one or an unreadable one gives 0, and the dialog then opens
  // without CC_RGBINIT.
  choose.Flags = CC_SOLIDCOLOR | CC_PREVENTFULLOPEN | (choose.rgbResult != 0 ? CC_RGBINIT : 0);
  // Cancel leaves the swatch as it was.
  if (!ChooseColorA(&choose)) return;
  swatch_.SetFillColor(choose.rgbResult);
  // The caption changes with the fill, since Apply reads the colour from the caption.
  SetWindowTextA(swatch_.m_hWnd, ColorToHex(choose.rgbResult).c_str());
}

int COtherPage::Apply() {
  // Without the page window or a toolbar nothing is written, and the result is still 1.
  if (!m_hWnd || !IsWindow(m_hWnd) || !toolbar_) return 1;
  toolbar_->SetShowUnderline(Checked(IDC_UNDERLINE));
  toolbar_->SetEnableHttpProt(!Checked(IDC_PROTOCOL_STANDARD));
  // An unticked custom colour stores an empty text, which OnInitDialog reads as no custom colour.
  toolbar_->SetLinkColor(Checked(IDC_CUSTOM_COLOR) ? SwatchCaption() : "");
  const bool linking = Checked(IDC_ENABLE_LINKING);
  toolbar_->SetEnableLinking(linking);
  // The page is rescanned only after the new linking flag is set.
  toolbar_->RescanPage(linking);
  toolbar_->SetWarnBeforeDial(Checked(IDC_WARN_BEFORE_DIAL));
  const auto selected = SendDlgItemMessageA(m_hWnd, IDC_HISTORY_COUNT, CB_GETCURSEL, 0, 0);
  // With nothing selected (-1) the index counts as 3, giving 20; index 2 gives 15.
  toolbar_->ComboBox().SetMaxHistoryCount((static_cast<int>(selected < 0 ? 3 : selected) + 1) * 5);
  return 1;
}

// ---- COptionsSheet and COptionsDlg ---------------------------------------------

HWND COptionsSheet::Create(HWND dialog, const RECT& area, int) {
  // The tab control is moved up and left by two dialog frames and keeps the area's size.
  const int dx = 2 * GetSystemMetrics(SM_CXDLGFRAME);
  const int dy = 2 * GetSystemMetrics(SM_CYDLGFRAME);
  m_hWnd = CreateWindowExA(WS_EX_CONTROLPARENT, WC_TABCONTROLA, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                           area.left - dx, area.top - dy, area.right - area.left, area.bottom - area.top,
                           dialog, nullptr, BandModule(), nullptr);
  if (!m_hWnd) return nullptr;
  TCITEMA tab{};
  tab.mask = TCIF_TEXT;
  tab.pszText = const_cast<char*>("Other");
  SendMessageA(m_hWnd, TCM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&tab));
  SendMessageA(m_hWnd, TCM_SETCURSEL, 0, 0);
  RECT inside{0, 0, area.right - area.left, area.bottom - area.top};
  // FALSE turns the control's rectangle into its display area below the tabs, where the page goes.
  SendMessageA(m_hWnd, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&inside));
  // The page is a child of the tab control.
  page_.Create(m_hWnd, inside);
  return m_hWnd;
}

void COptionsDlg::SetToolbar(CZoralToolbarCtrl* toolbar) {
  toolbar_ = toolbar;
  // The page gets the same toolbar, so its Apply can write through it.
  sheet_.Page().SetToolbar(toolbar);
}

INT_PTR COptionsDlg::DoModal(HWND owner) {
  RegisterBandResources();
  return DialogBoxParamA(BandModule(), MAKEINTRESOURCEA(IDD_OPTIONS), owner, &COptionsDlg::DialogProc,
                         reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK COptionsDlg::DialogProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_INITDIALOG) {
    auto* self = reinterpret_cast<COptionsDlg*>(lparam);
    SetWindowLongPtrA(hwnd, DWLP_USER, lparam);
    // OnInitDialog also stores the window; messages sent before WM_INITDIALOG find no object.
    self->OnInitDialog(hwnd);
    return TRUE;
  }
  auto* self = reinterpret_cast<COptionsDlg*>(GetWindowLongPtrA(hwnd, DWLP_USER));
  if (!self || msg != WM_COMMAND) return FALSE;
  switch (LOWORD(wparam)) {
    case IDOK:
      self->ApplyPage();
      // OK applies before closing; Cancel writes nothing, though an earlier Apply stays in effect.
      EndDialog(hwnd, IDOK);
      return TRUE;
    case ID_APPLY:
      self->ApplyPage();
      return TRUE;
    case IDCANCEL:
      EndDialog(hwnd, IDCANCEL);
      return TRUE;
    default:
      return FALSE;
  }
}

void COptionsDlg::OnInitDialog(HWND hwnd) {
  m_hWnd = hwnd;
  RECT area{};
  GetWindowRect(GetDlgItem(hwnd, IDC_TAB_AREA), &area);
  // The placeholder's screen rectangle is turned into dialog client coordinates; the RECT's two
  // corners are the two points.
  MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&area), 2);
  sheet_.Create(hwnd, area, start_page_);
  CentreOverOwner(hwnd);
}

void COptionsDlg::CentreOverOwner(HWND hwnd) {
  RECT window{};
  GetWindowRect(hwnd, &window);
  const int width = window.right - window.left;
  const int height = window.bottom - window.top;
  const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  RECT over = screen;
  HWND owner = GetWindow(hwnd, GW_OWNER);
  // The owner counts only while it is visible and not minimised; otherwise the primary screen is
  // used.
  if (owner && IsWindowVisible(owner) && !IsIconic(owner)) GetWindowRect(owner, &over);
  // Centred, but kept on the screen.
  const int left = std::max<int>(
      screen.left, std::min<int>(over.left + (over.right - over.left - width) / 2, screen.right - width));
  const int top = std::max<int>(
      screen.top, std::min<int>(over.top + (over.bottom - over.top - height) / 2, screen.bottom - height));
  // Example: a 1024 by 768 screen and a 400 by 300 dialog with no owner give left 312 and top 234;
  // an owner near the right edge would push left past 624, which the clamp limits to 624.
  SetWindowPos(hwnd, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void COptionsDlg::ApplyPage() {
  sheet_.Page().Apply();
  // After the values are written, the toolbar redoes its button layout.
  if (toolbar_) toolbar_->SetButtonLayout(TRUE);
}
