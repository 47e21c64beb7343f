// A fresh TESSAROVAL_ROOT with helpers to put values into the machine-wide
// and per-user settings and to read the client's logs.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "client/LogMessage.h"
#include "kt_registry_values.h"
#include "kt_test_root.h"
#include "qvshared/QvSettings.h"
#include "win32/registry.h"

class RegistryFixture : public KtTestRoot {
 protected:
  // Writes `name` under `key` of `root` (REG_DWORD or REG_SZ by the overload).
  static void Put(HKEY root, const char* name, DWORD value, const char* key = QV_SETTINGS_KEY) {
    Write(root, key, name, REG_DWORD, &value, sizeof value);
  }
  static void Put(HKEY root, const char* name, const std::string& value, const char* key = QV_SETTINGS_KEY) {
    Write(root, key, name, REG_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1));
  }
  // A REG_SZ value stored without its terminating NUL, as a registry may hold it.
  static void PutUnterminated(HKEY root, const char* name, const std::string& value) {
    Write(root, QV_SETTINGS_KEY, name, REG_SZ, value.data(), static_cast<DWORD>(value.size()));
  }
  // The per-user value as text ("dword:<n>", "sz:<text>") or "missing".
  static std::string UserValue(const char* name) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, QV_SETTINGS_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS)
      return "missing";
    char data[1024] = {};
    DWORD size = sizeof data;
    DWORD type = 0;
    const LONG rc = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(data), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS) return "missing";
    if (type == REG_DWORD) return "dword:" + std::to_string(*reinterpret_cast<DWORD*>(data));
    return std::string("sz:") + data;
  }
  static std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static std::string Log() { return ReadFile(kt::client::DataFolder() / "KQV.LOG"); }
  static std::string ErrorLog() { return ReadFile(kt::client::DataFolder() / "ERROR.LOG"); }
  static std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }

 private:
  static void Write(HKEY root, const char* key_path, const char* name, DWORD type, const void* data,
                    DWORD size) {
    ASSERT_EQ(ERROR_SUCCESS, kt_test::PutRegistryValue(root, key_path, name, type, data, size));
  }
};
