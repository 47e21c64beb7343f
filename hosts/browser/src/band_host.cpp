/*
 * Loads the desk bands whose class ids are listed under kToolbarKey into one area window, and lays
 * them out side by side. LoadBands creates each band in-process, gives it its own BandSite, takes
 * its window into the area, and shows or hides it by the user's choice under kBandChoiceKey;
 * Arrange then places the windows. ShowBand and SwitchBand find a band by class id, written in any
 * case, and change its state; SwitchBand also stores the choice first. TranslateKey offers a key
 * message to the band that has focus. UnloadBands, also run by the destructor, hides, closes and
 * unsites every band.
 */
#include "band_host.h"

#include <algorithm>
#include <optional>

#include "com/classes.h"
#include "com/object.h"
#include "win32/registry.h"

namespace browserhost {
namespace {

// The site each band receives. It answers with the area window and serves the browser. It writes
// focus changes into a flag that it shares with the band's LoadedBand record.
class BandSite : public kt::com::ComObject<IOleWindow, IServiceProvider, IInputObjectSite> {
 public:
  BandSite(HWND area, ComPtr<WebBrowser> browser, std::shared_ptr<bool> focus)
      : area_(area), browser_(std::move(browser)), focus_(std::move(focus)) {}

  HRESULT GetWindow(HWND* phwnd) override {
    if (!phwnd) return E_INVALIDARG;
    *phwnd = area_;
    return S_OK;
  }
  HRESULT ContextSensitiveHelp(BOOL) override { return S_OK; }
  // Only SID_SWebBrowserApp is served, and only while a browser is held. Any other request sets
  // *ppv to null and returns E_NOINTERFACE.
  HRESULT QueryService(REFGUID service, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (service != SID_SWebBrowserApp || !browser_) return E_NOINTERFACE;
    return static_cast<IWebBrowser2*>(browser_.Get())->QueryInterface(riid, ppv);
  }
  HRESULT OnFocusChangeIS(IUnknown*, BOOL fSetFocus) override {
    *focus_ = fSetFocus != FALSE;
    return S_OK;
  }

 private:
  HWND area_;
  ComPtr<WebBrowser> browser_;
  std::shared_ptr<bool> focus_;
};

// Collects the value names under kToolbarKey, in enumeration order. A missing key gives an empty
// list.
std::vector<std::string> RegisteredBands() {
  std::vector<std::string> names;
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kToolbarKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
  for (DWORD i = 0;; ++i) {
    char name[256] = {};
    DWORD size = sizeof name;
    // On success, size holds the name's length without its terminating null, so the string gets
    // exactly the name.
    if (RegEnumValue(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, size);
  }
  RegCloseKey(key);
  return names;
}

// Band names compare as class ids, whatever their letters' case.
bool SameClass(const std::string& a, const std::string& b) {
  // A name that does not parse as a GUID never matches, not even an identical one. Two spellings
  // that differ only in letter case parse to the same GUID and match.
  const std::optional<GUID> x = kt::com::ParseGuid(a);
  return x && x == kt::com::ParseGuid(b);
}

// The user's choice for the band: shown unless switched off.
bool UserShowsBand(const std::string& clsid) {
  HKEY key = nullptr;
  // A missing key, a missing value, or a value that is not REG_DWORD all count as shown. Only a
  // REG_DWORD of 0 hides the band.
  if (RegOpenKeyEx(HKEY_CURRENT_USER, kBandChoiceKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return true;
  DWORD value = 1;
  DWORD size = sizeof value;
  DWORD type = 0;
  const LONG rc = RegQueryValueEx(key, clsid.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return rc != ERROR_SUCCESS || type != REG_DWORD || value != 0;
}

bool RememberChoice(const std::string& clsid, bool on) {
  HKEY key = nullptr;
  // The key is created when it does not exist yet. The choice is written as a REG_DWORD of 1 or 0
  // under the band's own class id string.
  if (RegCreateKeyEx(HKEY_CURRENT_USER, kBandChoiceKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                     nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return false;
  }
  const DWORD value = on ? 1 : 0;
  const LONG rc =
      RegSetValueEx(key, clsid.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

}  // namespace

BandHost::~BandHost() { UnloadBands(); }

void BandHost::LoadBands(std::vector<std::string>* errors) {
  std::vector<std::string> names = RegisteredBands();
  for (const std::string& name : names) {
    // Each byte is widened to one char16_t, which is enough for class id text made of ASCII
    // characters.
    std::u16string text(name.begin(), name.end());
    CLSID clsid{};
    if (FAILED(CLSIDFromString(reinterpret_cast<LPCOLESTR>(text.c_str()), &clsid))) {
      errors->push_back("not a class id: " + name);
      continue;
    }
    LoadedBand record;
    record.clsid = name;
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IObjectWithSite,
                                  reinterpret_cast<void**>(record.band.GetAddressOf()));
    if (FAILED(hr)) {
      errors->push_back("cannot create band " + name + ": " + kt::com::LastServerLoadError());
      continue;
    }
    // The record is pushed before its site is made, so the site shares the focus flag of the
    // record held in bands_. The reference from back() is used only within this pass of the loop.
    bands_.push_back(std::move(record));
    LoadedBand& band = bands_.back();
    ComPtr<BandSite> site = kt::com::Make<BandSite>(area_, browser_, band.has_focus);
    hr = band.band->SetSite(static_cast<IOleWindow*>(site.Get()));
    // A band that refuses its site is still kept in bands_, and only an error is recorded.
    if (FAILED(hr)) {
      errors->push_back("band " + name + " refused its site");
    }
    ComPtr<IDeskBand> desk;
    // Only a band that has IDeskBand gets a window, size info and a shown state. The others keep
    // no window, and Arrange skips them.
    if (SUCCEEDED(band.band->QueryInterface(desk.GetAddressOf()))) {
      desk->GetWindow(&band.window);
      band.info.dwMask = DBIM_MINSIZE | DBIM_MAXSIZE | DBIM_INTEGRAL | DBIM_ACTUAL | DBIM_TITLE |
                         DBIM_MODEFLAGS | DBIM_BKCOLOR;
      desk->GetBandInfo(0, DBIF_VIEWMODE_NORMAL, &band.info);
      // The band area takes the band's window in, as a rebar takes a band's child.
      if (band.window && IsWindow(band.window)) SetParent(band.window, area_);
      band.shown = UserShowsBand(name);
      desk->ShowDW(band.shown ? TRUE : FALSE);
    }
  }
  Arrange();
}

// Every band window still parented to the area is placed at the current x. Only shown bands move x
// on. For example, widths 80 (shown), 50 (hidden) and 60 (shown) give x = 0, 80 and 80.
void BandHost::Arrange() {
  RECT area{};
  GetClientRect(area_, &area);
  int x = 0;
  for (const LoadedBand& band : bands_) {
    if (!band.window || !IsWindow(band.window) || GetParent(band.window) != area_) continue;
    const int width =
        std::max(static_cast<int>(band.info.ptActual.x), static_cast<int>(band.info.ptMinSize.x));
    const int height =
        std::max(static_cast<int>(band.info.ptActual.y), static_cast<int>(band.info.ptMinSize.y));
    // Centres the band vertically. An area 30 high and a band 20 high give y = 5. A band taller
    // than the area is placed at 0 instead of above the top.
    const int y = std::max(0, static_cast<int>(area.bottom - height) / 2);
    SetWindowPos(band.window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    if (band.shown) x += width;
  }
}

void BandHost::UnloadBands() {
  for (LoadedBand& band : bands_) {
    ComPtr<IDeskBand> desk;
    if (SUCCEEDED(band.band->QueryInterface(desk.GetAddressOf()))) {
      desk->ShowDW(FALSE);
      desk->CloseDW(0);
      band.shown = false;
    }
    // Clearing the site lets the band drop its BandSite before the records, and their band
    // references, are cleared.
    band.band->SetSite(nullptr);
  }
  bands_.clear();
}

// Acts on the first matching band only. It returns true even when that band has no IDeskBand and
// nothing is shown or hidden.
bool BandHost::ShowBand(const std::string& clsid, bool show) {
  for (LoadedBand& band : bands_) {
    if (!SameClass(band.clsid, clsid)) continue;
    ComPtr<IDeskBand> desk;
    if (SUCCEEDED(band.band->QueryInterface(desk.GetAddressOf()))) {
      desk->ShowDW(show ? TRUE : FALSE);
      band.shown = show;
    }
    Arrange();
    return true;
  }
  return false;
}

bool BandHost::SwitchBand(const std::string& clsid, bool on) {
  for (const LoadedBand& band : bands_) {
    // ShowBand runs only if the choice was stored, so a failed registry write leaves the band as
    // it was.
    if (SameClass(band.clsid, clsid)) return RememberChoice(band.clsid, on) && ShowBand(band.clsid, on);
  }
  return false;
}

// The first band that reports focus and accepts the message consumes it. Bands without
// IInputObject are skipped.
bool BandHost::TranslateKey(MSG* msg) {
  for (LoadedBand& band : bands_) {
    ComPtr<IInputObject> input;
    if (FAILED(band.band->QueryInterface(input.GetAddressOf()))) continue;
    if (input->HasFocusIO() == S_OK && input->TranslateAcceleratorIO(msg) == S_OK) return true;
  }
  return false;
}

}  // namespace browserhost
