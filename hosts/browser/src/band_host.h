// The band area of the browser window: finds the toolbar bands registered for
// the browser, creates each by its CLSID, gives it a site and shows it. As a
// rebar does with a band's child window, the area takes each band's window
// (IOleWindow::GetWindow) in as its own child, at the band's actual size.
//
// A toolbar band is registered as a value named by its CLSID under
// HKEY_LOCAL_MACHINE "Software\Microsoft\Internet Explorer\Toolbar"; its
// class is an in-process server registered under HKEY_CLASSES_ROOT.
//
// Which bands a new window shows is the user's choice, remembered per user
// as a REG_DWORD value named by the band's CLSID under HKEY_CURRENT_USER
// kBandChoiceKey: 0 when the user switched the band off; any other value, or
// none, shows it. A program may still show or hide a band in one window
// (IWebBrowser2::ShowBrowserBar) without changing that choice.
//
// The site each band gets answers IOleWindow (the band area, the browser's
// rebar window), IServiceProvider (SID_SWebBrowserApp: the browser) and
// IInputObjectSite (the band tells when it gains or loses the focus).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "web_browser.h"
#include "win32/servprov.h"
#include "win32/shlobj.h"

namespace browserhost {

inline constexpr const char* kToolbarKey = "Software\\Microsoft\\Internet Explorer\\Toolbar";
inline constexpr const char* kBandChoiceKey = "Software\\Microsoft\\Internet Explorer\\Toolbar\\WebBrowser";

struct LoadedBand {
  std::string clsid;
  ComPtr<IObjectWithSite> band;
  HWND window = nullptr;  // IOleWindow::GetWindow of the band
  DESKBANDINFO info{};
  bool shown = false;                                               // the last ShowDW
  std::shared_ptr<bool> has_focus = std::make_shared<bool>(false);  // as the band last reported it
};

class BandHost {
 public:
  BandHost(HWND band_area, ComPtr<WebBrowser> browser) : area_(band_area), browser_(std::move(browser)) {}
  ~BandHost();

  // Creates and sites every registered band; a band that fails is reported
  // in `errors` and left out.
  void LoadBands(std::vector<std::string>* errors);
  // Places the bands' windows in a row in the band area, each at its actual
  // size, centred in the area's height.
  void Arrange();
  // Takes every band's site away and releases them.
  void UnloadBands();
  std::vector<LoadedBand>& Bands() { return bands_; }
  // Shows or hides the band of that CLSID (ShowDW); false when not loaded.
  bool ShowBand(const std::string& clsid, bool show);
  // The user switches the band on or off: shown or hidden here, and
  // remembered for new windows; false when no such band is loaded or the
  // choice cannot be stored.
  bool SwitchBand(const std::string& clsid, bool on);
  // Offers a key message to the band that has the focus (IInputObject); true when it took it.
  bool TranslateKey(MSG* msg);

 private:
  HWND area_;
  ComPtr<WebBrowser> browser_;
  std::vector<LoadedBand> bands_;
};

}  // namespace browserhost
