// Puts values into the stand-in registry as an installer (machine-wide) or the
// user's own settings would hold them, for tests that prepare settings, and
// reads values back, for tests that check what was written.
#pragma once

#include <optional>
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

// The REG_SZ `name` (the default value when null) of `path` under `root`;
// nothing when the key or value is missing or of another type.
inline std::optional<std::string> RegistryText(HKEY root, const std::string& path,
                                               const char* name = nullptr) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
  char text[1024] = {};
  DWORD size = sizeof text - 1;
  DWORD type = 0;
  const LONG rc = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
  return std::string(text);
}

// The REG_DWORD `name` of `path` under `root`; nothing when missing or of another type.
inline std::optional<DWORD> RegistryDword(HKEY root, const std::string& path, const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
  DWORD data = 0;
  DWORD size = sizeof data;
  DWORD type = 0;
  const LONG rc = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_DWORD) return std::nullopt;
  return data;
}

}  // namespace kt_test
