// Outlook's own AfterMove preference, which the item windows rely on to close
// the way the add-in expects: a missing value (or 2) is set to 1.
#include <string>

#include "AddinConnection.h"
#include "modGlobals.h"
#include "win32/registry.h"

namespace modGlobals {
namespace {

constexpr char kAfterMove[] = "AfterMove";

// Outlook's preferences key for its version; empty for a version it does not know.
std::string PreferencesKey(const std::string& version) {
  const char* release = nullptr;
  if (version.starts_with("9")) {
    release = "9.0";
  } else if (version.starts_with("10")) {
    release = "10.0";
  } else if (version.starts_with("11")) {
    release = "11.0";
  } else {
    return {};
  }
  return std::string("SOFTWARE\\Microsoft\\Office\\") + release + "\\Outlook\\Preferences\\";
}

// The key the last GetAfterMoveSetting picked.
std::string& PickedKey() {
  static std::string key;
  return key;
}

}  // namespace

void GetAfterMoveSetting() {
  gAfterMove = 1;
  std::string version;
  tessaroval_addin::OutlookVersion(&version);
  PickedKey() = PreferencesKey(version);
  if (PickedKey().empty()) return;
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, PickedKey().c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
    DWORD type = 0;
    DWORD data = 0;
    DWORD size = sizeof data;
    if (RegQueryValueEx(key, kAfterMove, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) !=
        ERROR_SUCCESS) {
      gAfterMove = 2;
    } else {
      DecodeSetting(data, &gAfterMove);
    }
    RegCloseKey(key);
  }
  if (gAfterMove == 2) {
    SaveAfterMoveSetting();
    gAfterMove = 1;
  }
}

void SaveAfterMoveSetting() {
  if (PickedKey().empty()) return;
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, PickedKey().c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
  const DWORD data = 1;
  RegSetValueEx(key, kAfterMove, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data);
  RegCloseKey(key);
}

}  // namespace modGlobals
