// The band's toolbar window: the product button with its menu, the combo box
// with the dial history, Dial, Options and the "Show/Hide Phone Numbers"
// check button. It holds the display and dial settings of QV_PLUGIN_KEY
// (writing them back when they change) and runs the toolbar dial sequence.
// Window class "ZoralToolbarCtrl", a superclass of the common toolbar.
#pragma once

#include <functional>
#include <string>

#include "BandComboBox.h"
#include "PageScanner.h"
#include "win32/exdisp.h"
#include "win32/toolbar.h"

class CZoralPluginObj;

// How a toolbar dial ended.
enum class DialOutcome {
  kInvalidNumber,  // "Invalid Phone Number" shown
  kHandedOff,      // the client accepted the request
  kLoginRequired,  // "Log In Required" shown
  kStopped,        // the direct route ended without a call (a dialog cancelled, settings incomplete)
  kCallStarted,    // the direct route ran the call-progress dialog
};

class CZoralToolbarCtrl {
 public:
  // The reflected forms of notifications a parent sends back to its child.
  static constexpr UINT kOcmBase = 0x2000;

  CZoralToolbarCtrl();
  virtual ~CZoralToolbarCtrl();
  CZoralToolbarCtrl(const CZoralToolbarCtrl&) = delete;
  CZoralToolbarCtrl& operator=(const CZoralToolbarCtrl&) = delete;

  // Creates the toolbar window from toolbar resource `resource_id` with its
  // buttons, strings and the combo box; NULL when the resource is missing.
  HWND CreateToolbarWindow(HWND parent, UINT resource_id, BOOL leading_separator, DWORD style, DWORD ex_style,
                           UINT id);
  // Rebuilds the buttons (TBSTYLE_LIST when `list`); false without the resource.
  bool SetButtonLayout(BOOL list);
  // Subclasses the browser's rebar window; 1 when found, else 0.
  int SubclassRebar();
  // Keyboard input while the combo box has the focus; S_FALSE otherwise.
  virtual HRESULT TranslateAcceleratorIO(MSG* msg);

  // Settings: each stores the value and writes it to QV_PLUGIN_KEY.
  void SetEnableLinking(bool on);
  void SetShowUnderline(bool on);
  void SetLinkColor(const std::string& color);
  void SetWarnBeforeDial(bool on);
  // Only writes EnableHttpProt (it is read again at every dial).
  void SetEnableHttpProt(bool on);
  static DWORD ReadEnableHttpProt();
  bool EnableLinking() const { return enable_linking_; }
  bool ShowUnderline() const { return show_underline_; }
  const std::string& LinkColor() const { return link_color_; }
  bool WarnBeforeDial() const { return warn_before_dial_; }

  // The number being dialled from a page link (at most 20 characters).
  void SetCurrentNumber(const std::string& number);
  const std::string& CurrentNumber() const { return current_number_; }

  // The toolbar dial sequence with `text` (as typed or dropped): messages
  // owned by `owner`, the client told `source_name`. `reselect` selects the
  // whole combo text again after an invalid number (Enter and drop).
  DialOutcome DialText(const std::string& text, HWND owner, const char* source_name, bool reselect);
  // The dial of a page link (a number of at most 20 characters).
  void DialNumber(const std::string& number);
  // Runs the call-progress dialog with the six call parameters, owned by
  // the active window; the dialog places the direct call request.
  void StartCall(const char* server, const char* own_number, const char* own_extension,
                 const char* dial_number, const char* pin, int reseller_id);

  // Tests watch the call being started here instead of the call-progress
  // dialog running (null: the dialog runs).
  using StartCallWatcher =
      std::function<void(const char* server, const char* own_number, const char* own_extension,
                         const char* dial_number, const char* pin, int reseller_id)>;
  void WatchStartCall(StartCallWatcher watcher) { start_call_watcher_ = std::move(watcher); }

  // Page operations: links the numbers of the page shown when `link` and
  // linking is on, else removes the page's dial links.
  void RescanPage(bool link);

  void SetBand(CZoralPluginObj* band) {
    band_ = band;
    combo_.SetBand(band);
  }
  CZoralPluginObj* Band() const { return band_; }
  void SetBrowser(IWebBrowser2* browser) { browser_ = browser; }
  IWebBrowser2* Browser() const { return browser_; }
  HWND m_hWnd = nullptr;
  CBandComboBox& ComboBox() { return combo_; }
  const std::string& CompanyAddress() const { return company_address_; }

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
  static LRESULT CALLBACK RebarProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
  LRESULT HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam, bool* handled);
  // The commands of the buttons, from the toolbar or from the rebar.
  bool OnButtonCommand(int command);
  LRESULT OnProductDropDown(const NMTOOLBARA* info, bool* handled);
  void OnToolTipText(NMHDR* header, bool* handled);
  void OnMenuSelect(WPARAM wparam, bool* handled);
  void OnSize();
  void OnShowHidePhoneNumbers();
  void OnOptions();
  void OnAbout();
  void OnLaunch();
  // The direct call request route of the toolbar's own dial entry points
  // (EnableHttpProt not 0): the PIN and set-up dialogs as needed, then the call.
  DialOutcome DialByCallRequest(const std::string& digits, const std::string& display);
  // The same route for a page link, after its confirmation: `display` is the
  // number's display form; the current number is what is dialled.
  void DialLinkByCallRequest(const char* display);
  void ShowWarning(HWND owner, const char* text, const char* caption);
  LRESULT CallToolbar(UINT msg, WPARAM wparam, LPARAM lparam);

  CBandComboBox combo_;
  CPageScanner scanner_;
  HWND rebar_ = nullptr;
  WNDPROC rebar_proc_ = nullptr;
  IWebBrowser2* browser_ = nullptr;  // the band holds it
  CZoralPluginObj* band_ = nullptr;
  UINT resource_id_ = 0;
  BOOL leading_separator_ = FALSE;
  bool enable_linking_ = false;
  std::string link_color_;
  bool warn_before_dial_ = false;
  bool show_underline_ = true;
  std::string current_number_;
  std::string company_address_;
  StartCallWatcher start_call_watcher_;
};
