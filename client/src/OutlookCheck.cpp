/*
 * Decides whether Outlook is present by reading the local machine registry for a Path value under
 * the Office 10.0 and then the 9.0 Outlook InstallRoot key. A key that exists but cannot be opened
 * still counts as installed.
 */
#include "client/OutlookCheck.h"

#include "win32/registry.h"

namespace kt::client {
namespace {

enum class Root { kHasPath, kNoPath, kUnreadable };

Root ProbeInstallRoot(const char* key) {
  HKEY hkey = nullptr;
  const LONG opened = RegOpenKeyEx(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &hkey);
  if (opened == ERROR_FILE_NOT_FOUND) return Root::kNoPath;
  if (opened != ERROR_SUCCESS) return Root::kUnreadable;
  const LONG queried = RegQueryValueEx(hkey, "Path", nullptr, nullptr, nullptr, nullptr);
  RegCloseKey(hkey);
  // A key that opens but has no Path value counts as absent, the same as a missing key.
  return queried == ERROR_SUCCESS ? Root::kHasPath : Root::kNoPath;
}

}  // namespace

bool IsOutlookInstalled() {
  for (const char* key : {"SOFTWARE\\Microsoft\\Office\\10.0\\Outlook\\InstallRoot",
                          "SOFTWARE\\Microsoft\\Office\\9.0\\Outlook\\InstallRoot"}) {
    if (ProbeInstallRoot(key) != Root::kNoPath) return true;
  }
  return false;
}

}  // namespace kt::client
