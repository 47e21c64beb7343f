// The browser window's helper objects: every class registered as a subkey
// (named by its CLSID) of HKEY_LOCAL_MACHINE kHelperObjectsKey is created
// when the window opens and handed the window's browser object (IWebBrowser2)
// as its site; when the window closes each gets a null site and is released.
#pragma once

#include <string>
#include <vector>

#include "web_browser.h"
#include "win32/ocidl.h"

namespace browserhost {

inline constexpr const char* kHelperObjectsKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects";

struct LoadedHelper {
  std::string clsid;
  ComPtr<IObjectWithSite> object;
};

class HelperHost {
 public:
  explicit HelperHost(ComPtr<WebBrowser> browser) : browser_(std::move(browser)) {}
  ~HelperHost();
  HelperHost(const HelperHost&) = delete;
  HelperHost& operator=(const HelperHost&) = delete;

  // Creates and sites every registered helper object; one that cannot be
  // created or refuses its site is reported in `errors` (the latter stays loaded).
  void LoadHelpers(std::vector<std::string>* errors);
  // Takes every helper's site away and releases them, last loaded first.
  void UnloadHelpers();
  const std::vector<LoadedHelper>& Helpers() const { return helpers_; }

 private:
  ComPtr<WebBrowser> browser_;
  std::vector<LoadedHelper> helpers_;
};

}  // namespace browserhost
