// Puts values into the stand-in registry as an installer (machine-wide) or the
// user's own settings would hold them; for tests that prepare settings.
#pragma once

#include <string>

#include "win32/registry.h"

namespace kt_test {

// Creates `key_path` under `root` when missing and sets `name`; machine-wide
// writes are allowed for this call only. Returns the registry's result.
inline LONG PutRegistryValue(HKEY root, const char* key_path, const char* name, DWORD type, const void* data,
                             DWORD size) {
  kt::registry::AllowMachineWrites(true);
  HKEY key = nullptr;
  LONG rc = RegCreateKeyEx(root, key_path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  if (rc == ERROR_SUCCESS) {
    rc = RegSetValueEx(key, name, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
  }
  kt::registry::AllowMachineWrites(false);
  return rc;
}

inline LONG PutRegistryText(HKEY root, const char* key_path, const char* name, const std::string& value) {
  return PutRegistryValue(root, key_path, name, REG_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1));
}

inline LONG PutRegistryDword(HKEY root, const char* key_path, const char* name, DWORD value) {
  return PutRegistryValue(root, key_path, name, REG_DWORD, &value, sizeof value);
}

}  // namespace kt_test
