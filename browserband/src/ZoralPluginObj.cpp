/*
 * Implements the browser band: when the browser gives it a site, SetSite finds the host window and
 * the browser, builds a reflector window with the toolbar inside it (configured from the plugin
 * settings), and connects the events_ sink to the browser. The sink's Invoke turns browser events
 * into the band's On* methods. Those methods intercept dial links, cancel their navigation and
 * make the toolbar rescan a page once it has loaded. browser_, event_cookie_ and
 * navigation_pending_ are shared between the COM methods and the event handlers. DropBrowser must
 * end the event connection before browser_ is released, because Unadvise reaches the connection
 * point through browser_.
 */
#include "ZoralPluginObj.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "PluginSettings.h"
#include "ZoralPluginResources.h"
#include "com/connection_point.h"
#include "com/variant_value.h"
#include "qvshared/QvContracts.h"
#include "win32/exdispid.h"

namespace {

// CCS_NOPARENTALIGN and CCS_NORESIZE stop the toolbar from sizing and placing itself against its
// parent, so the band area decides its size.
constexpr DWORD kToolbarStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_TABSTOP |
                                TBSTYLE_TRANSPARENT | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_NODIVIDER |
                                CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_TOP;
constexpr UINT kToolbarId = 0xE800;
// Pixel width of the separator that CreateToolbar puts in button ID_COMBO_SLOT to keep room for
// the combo box.
constexpr int kComboSlotWidth = 200;
// LinkColor is read into a buffer of 10 bytes.
constexpr std::size_t kLinkColorBuffer = 10;

// A link colour from the registry is taken only as six hexadecimal digits (it goes into page markup).
bool IsSixHexDigits(const std::string& text) {
  // "00ff7A" passes; "#00FF7A" (seven characters) and "00FG7A" fail. The cast to unsigned char
  // keeps isxdigit defined for chars with the high bit set.
  return text.size() == 6 && std::all_of(text.begin(), text.end(),
                                         [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// The text of an event argument (by reference or not).
std::string ArgumentText(const VARIANT& arg) {
  const VARIANT* value = &arg;
  // The URL of BeforeNavigate2 arrives as VT_BYREF|VT_VARIANT, so one level of reference is
  // followed; with a null pvarVal the outer VARIANT itself is converted.
  if (value->vt == (VT_BYREF | VT_VARIANT) && value->pvarVal) value = value->pvarVal;
  kt::com::Variant text;
  // Any type that converts to a BSTR is accepted. On failure the empty string is returned, which
  // does not start with the dial prefix, so the navigation is treated as an ordinary one.
  if (FAILED(VariantChangeType(&text, value, 0, VT_BSTR))) return {};
  return kt::com::AnsiFromBstr(text.bstrVal);
}

}  // namespace

// A function-local static, built on first use and shared by every band object; each band's lock_
// is taken from it in the constructor.
kt::com::ServerModule& BandServerModule() {
  static kt::com::ServerModule module;
  return module;
}

CZoralPluginObj::CZoralPluginObj() : lock_(BandServerModule()) {}

CZoralPluginObj::~CZoralPluginObj() { DropBrowser(); }

void* CZoralPluginObj::FindInterface(REFIID riid) {
  // Returns null for any other IID, so only the event interface resolves to the separate events_
  // sink.
  if (riid == DIID_DWebBrowserEvents2) return static_cast<IDispatch*>(&events_);
  return nullptr;
}

// Before SetSite has created the toolbar, the handle is null and S_OK is still returned.
HRESULT CZoralPluginObj::GetWindow(HWND* phwnd) {
  if (!phwnd) return E_INVALIDARG;
  *phwnd = toolbar_.m_hWnd;
  return S_OK;
}

HRESULT CZoralPluginObj::ContextSensitiveHelp(BOOL enter_mode) {
  context_help_ = enter_mode;
  return S_OK;
}

HRESULT CZoralPluginObj::ShowDW(BOOL show) {
  shown_ = show;
  // The state is stored even without a window, but it is applied only when the toolbar exists.
  if (toolbar_.m_hWnd) ShowWindow(toolbar_.m_hWnd, show ? SW_SHOW : SW_HIDE);
  return S_OK;
}

HRESULT CZoralPluginObj::CloseDW(DWORD) { return S_OK; }

HRESULT CZoralPluginObj::ResizeBorderDW(const RECT*, IUnknown*, BOOL) { return E_NOTIMPL; }

HRESULT CZoralPluginObj::GetBandInfo(DWORD band_id, DWORD view_mode, DESKBANDINFO* info) {
  band_id_ = band_id;
  view_mode_ = view_mode;
  // Band id and view mode are stored even when there is no structure to fill.
  if (!info) return S_OK;
  if (info->dwMask & DBIM_MINSIZE) info->ptMinSize = POINTL{20, kBandHeight};
  // A height of -1 sets no upper limit on the band's height.
  if (info->dwMask & DBIM_MAXSIZE) info->ptMaxSize = POINTL{0, -1};
  if (info->dwMask & DBIM_INTEGRAL) info->ptIntegral = POINTL{1, 1};
  if (info->dwMask & DBIM_ACTUAL) {
    LONG width = 0;
    // Without a toolbar window the count is 0 and the actual width is 0. Example: item widths 23,
    // 200 and 23 give ptActual {246, 22}.
    const auto count = toolbar_.m_hWnd ? SendMessageA(toolbar_.m_hWnd, TB_BUTTONCOUNT, 0, 0) : 0;
    for (LRESULT i = 0; i < count; ++i) {
      RECT r{};
      SendMessageA(toolbar_.m_hWnd, TB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r));
      width += r.right - r.left;
    }
    info->ptActual = POINTL{width, kBandHeight};
  }
  // Clearing DBIM_BKCOLOR makes the host use its default background.
  if (info->dwMask & DBIM_BKCOLOR) info->dwMask &= ~static_cast<DWORD>(DBIM_BKCOLOR);
  if (info->dwMask & DBIM_MODEFLAGS)
    info->dwModeFlags = DBIMF_VARIABLEHEIGHT | DBIMF_USECHEVRON | DBIMF_BREAK;
  return S_OK;
}

HRESULT CZoralPluginObj::SetSite(IUnknown* site) {
  // Cleared first, so a null or failed site leaves GetSite returning E_FAIL.
  input_site_.Reset();
  if (!site) {
    // The browser takes the band away: stop listening to it.
    DropBrowser();
    return S_OK;
  }
  // Reset so that a missing IOleWindow or a failed GetWindow leaves null, and IsWindow then
  // rejects the site.
  site_window_ = nullptr;
  ComPtr<IOleWindow> window;
  if (SUCCEEDED(site->QueryInterface(window.GetAddressOf())) && window) window->GetWindow(&site_window_);
  if (!IsWindow(site_window_)) return E_FAIL;
  ComPtr<IServiceProvider> services;
  if (FAILED(site->QueryInterface(services.GetAddressOf())) || !services) return E_FAIL;
  // Runs while browser_ still holds the previous browser, so the old event connection is ended
  // through that browser before browser_ is replaced.
  DropBrowser();
  ComPtr<IWebBrowser2> browser;
  if (FAILED(services->QueryService(SID_SWebBrowserApp, browser.GetAddressOf())) || !browser) return E_FAIL;
  // Must be set before CreateToolbar, which hands browser_ to the toolbar.
  browser_ = browser;
  if (!CreateToolbar()) return E_FAIL;
  if (FAILED(kt::com::Advise(browser_.Get(), static_cast<IDispatch*>(&events_), DIID_DWebBrowserEvents2,
                             &event_cookie_))) {
    // A failed Advise is not fatal: the cookie is reset so Connected() reports false and Unadvise
    // skips the call.
    event_cookie_ = kNoConnection;
  }
  ComPtr<IInputObjectSite> input_site;
  // The input object site is what ReportFocusChange and GetSite use.
  if (FAILED(site->QueryInterface(input_site.GetAddressOf())) || !input_site) return E_FAIL;
  input_site_ = input_site;
  return S_OK;
}

HRESULT CZoralPluginObj::GetSite(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!input_site_) return E_FAIL;
  return input_site_->QueryInterface(riid, ppv);
}

HRESULT CZoralPluginObj::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = CLSID_ZoralPluginObj;
  return S_OK;
}

bool CZoralPluginObj::CreateToolbar() {
  if (toolbar_.m_hWnd && IsWindow(toolbar_.m_hWnd)) {
    // A second site reuses the windows and gives the toolbar the new browser.
    toolbar_.SetBrowser(browser_.Get());
    return true;
  }
  // Each setting is optional; an absent registry value leaves the toolbar's own default.
  if (auto count = ReadPluginDword(kMaxHistoryCountValue))
    toolbar_.ComboBox().SetMaxHistoryCount(static_cast<int>(*count));
  if (auto on = ReadPluginDword(kEnableLinkingValue)) toolbar_.SetEnableLinking(*on != 0);
  if (auto on = ReadPluginDword(kShowUnderlineValue)) toolbar_.SetShowUnderline(*on != 0);
  if (auto color = ReadPluginString(kLinkColorValue, kLinkColorBuffer)) {
    // An empty colour is passed through as well; any other text must be exactly six hex digits.
    if (color->empty() || IsSixHexDigits(*color)) toolbar_.SetLinkColor(*color);
  }
  if (auto on = ReadPluginDword(kWarnBeforeDialValue)) toolbar_.SetWarnBeforeDial(*on != 0);
  RECT area{};
  GetClientRect(site_window_, &area);
  // The reflector is a child of the host window, sized to its client area, and the toolbar is
  // created inside it.
  if (!reflector_.Create(site_window_, area)) return false;
  HWND toolbar =
      toolbar_.CreateToolbarWindow(reflector_.m_hWnd, IDR_ZORALTOOLBAR, FALSE, kToolbarStyle, 0, kToolbarId);
  if (!toolbar) return false;
  // DRAWDDARROWS draws separate drop-down arrows; MIXEDBUTTONS shows text only on buttons that ask
  // for it.
  SendMessageA(toolbar, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS | TBSTYLE_EX_MIXEDBUTTONS);
  if (browser_) {
    toolbar_.SetBrowser(browser_.Get());
    toolbar_.SubclassRebar();
  }
  TBBUTTONINFOA slot{};
  slot.cbSize = sizeof slot;
  slot.dwMask = TBIF_SIZE | TBIF_STYLE;
  slot.fsStyle = BTNS_SEP;
  slot.cx = kComboSlotWidth;
  // Turns the combo slot into a separator kComboSlotWidth (200) pixels wide, so no button occupies
  // the combo box's space.
  SendMessageA(toolbar, TB_SETBUTTONINFO, ID_COMBO_SLOT, reinterpret_cast<LPARAM>(&slot));
  toolbar_.SetBand(this);
  toolbar_.SetBrowser(browser_.Get());
  return IsWindow(toolbar_.m_hWnd) != FALSE;
}

void CZoralPluginObj::DropBrowser() {
  // Must come first: Unadvise reaches the connection point through browser_, which is released
  // below.
  Unadvise();
  // The toolbar borrows the band's browser: it lets go first.
  toolbar_.SetBrowser(nullptr);
  browser_.Reset();
}

void CZoralPluginObj::Unadvise() {
  if (event_cookie_ == kNoConnection) return;
  const DWORD cookie = event_cookie_;
  // The cookie is cleared before the call, so later calls (OnQuit, then SetSite(null) or the
  // destructor) return early. Without a browser the cookie is simply forgotten.
  event_cookie_ = kNoConnection;
  if (browser_) kt::com::Unadvise(browser_.Get(), DIID_DWebBrowserEvents2, cookie);
}

HRESULT CZoralPluginObj::UIActivateIO(BOOL activate, MSG*) {
  // Only activation moves the focus, to the combo box; deactivation does nothing.
  if (activate && toolbar_.ComboBox().m_hWnd) SetFocus(toolbar_.ComboBox().m_hWnd);
  return S_OK;
}

HRESULT CZoralPluginObj::HasFocusIO() {
  HWND focus = GetFocus();
  if (!focus || !toolbar_.m_hWnd) return S_FALSE;
  HWND parent = GetParent(focus);
  if (parent == toolbar_.m_hWnd) return S_OK;
  // Also accepts a window that is the first child of a toolbar child, one level deeper than a
  // direct child.
  if (parent && GetParent(parent) == toolbar_.m_hWnd && ::GetWindow(parent, GW_CHILD) == focus) return S_OK;
  return S_FALSE;
}

HRESULT CZoralPluginObj::TranslateAcceleratorIO(MSG* msg) { return toolbar_.TranslateAcceleratorIO(msg); }

void CZoralPluginObj::ReportFocusChange(BOOL focus) {
  // Without an input site, focus changes are not reported.
  if (input_site_) input_site_->OnFocusChangeIS(Identity(), focus);
}

void CZoralPluginObj::OnBeforeNavigate2(const std::string& url, VARIANT_BOOL* cancel) {
  // Only dial links ("qvc://" at the start) are the band's; every other
  // navigation goes on untouched.
  if (url.rfind(QV_DIAL_LINK_PREFIX, 0) != 0) {
    // Marks an ordinary navigation as in progress; OnDocumentComplete clears the mark and
    // OnDownloadComplete rescans only while it is clear.
    navigation_pending_ = true;
    return;
  }
  // Every "qvc://" and every "/" goes; what is left is the number.
  std::string rest = url;
  for (std::size_t at; (at = rest.find(QV_DIAL_LINK_PREFIX)) != std::string::npos;) {
    rest.erase(at, std::strlen(QV_DIAL_LINK_PREFIX));
  }
  std::string number;
  for (char c : rest) {
    if (c != '/') number.push_back(c);
  }
  if (number.size() <= QV_DIAL_LINK_NUMBER_MAX) toolbar_.DialNumber(number);
  // Cancel is written only when Invoke found a by-reference BOOL.
  if (cancel) *cancel = VARIANT_TRUE;
}

void CZoralPluginObj::OnDocumentComplete() {
  navigation_pending_ = false;
  toolbar_.RescanPage(true);
}

void CZoralPluginObj::OnDownloadComplete() {
  // Later downloads inside a loaded page trigger a rescan as well, but not while a navigation is
  // pending.
  if (!navigation_pending_) toolbar_.RescanPage(true);
}

// Ends only the event connection; browser_ is kept until SetSite(null) or destruction.
void CZoralPluginObj::OnQuit() { Unadvise(); }

HRESULT CZoralPluginObj::BrowserEvents::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // IUnknown is answered by the band, so the sink and the band share one identity; the other
  // interfaces AddRef through the band's count.
  if (riid == IID_IUnknown) return band_.QueryInterface(riid, ppv);
  if (riid != IID_IDispatch && riid != DIID_DWebBrowserEvents2) return E_NOINTERFACE;
  *ppv = static_cast<IDispatch*>(this);
  AddRef();
  return S_OK;
}

HRESULT CZoralPluginObj::BrowserEvents::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT CZoralPluginObj::BrowserEvents::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
  if (info) *info = nullptr;
  return E_NOTIMPL;
}

HRESULT CZoralPluginObj::BrowserEvents::Invoke(DISPID dispid, REFIID, LCID, WORD, DISPPARAMS* params,
                                               VARIANT*, EXCEPINFO*, UINT*) {
  // Arguments come last first: BeforeNavigate2's URL is rgvarg[5], Cancel rgvarg[0].
  switch (dispid) {
    case DISPID_BEFORENAVIGATE2: {
      // BeforeNavigate2 has seven arguments; a shorter list is ignored without an error.
      if (!params || params->cArgs < 7) return S_OK;
      VARIANT& cancel = params->rgvarg[0];
      // With any other argument type the pointer is null and the navigation cannot be cancelled.
      VARIANT_BOOL* flag = cancel.vt == (VT_BYREF | VT_BOOL) ? cancel.pboolVal : nullptr;
      band_.OnBeforeNavigate2(ArgumentText(params->rgvarg[5]), flag);
      return S_OK;
    }
    case DISPID_DOCUMENTCOMPLETE:
      band_.OnDocumentComplete();
      return S_OK;
    case DISPID_ONQUIT:
      band_.OnQuit();
      return S_OK;
    case DISPID_DOWNLOADCOMPLETE:
      band_.OnDownloadComplete();
      return S_OK;
    default:
      // Every unhandled event also gets S_OK.
      return S_OK;
  }
}
