/*
 * Carries out a registry script row by row: Expand puts the library path in place of every marker,
 * SetText writes one REG_SZ value, WriteKey performs one row, and RegisterScript rolls the whole
 * script back through UnregisterScript as soon as any row fails.
 */
#include "RegistryScript.h"

#include <string_view>

#include "win32/comerror.h"

namespace {

constexpr std::string_view kModule = "%MODULE%";

// Example: "%MODULE%" with module_path "/lib/h.so" gives "/lib/h.so". When find returns npos,
// found - at exceeds what is left, so substr takes the whole tail before the loop returns.
std::string Expand(std::string_view text, const std::string& module_path) {
  std::string out;
  for (std::size_t at = 0;;) {
    const std::size_t found = text.find(kModule, at);
    out.append(text.substr(at, found - at));
    if (found == std::string_view::npos) return out;
    out += module_path;
    at = found + kModule.size();
  }
}

bool SetText(HKEY key, const char* name, const std::string& text) {
  // The byte count includes the terminating null, as REG_SZ data carries it.
  return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                       static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
}

bool WriteKey(const RegistryScriptKey& row, const std::string& module_path) {
  if (row.write_anew) {
    // A missing key is no failure: a first registration has nothing to delete.
    const LONG rc = RegDeleteTree(row.root, row.path);
    if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND) return false;
  }
  HKEY key = nullptr;
  if (RegCreateKeyEx(row.root, row.path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key,
                     nullptr) != ERROR_SUCCESS) {
    return false;
  }
  // A row without a default value still creates its key; the named value is written only if the
  // default value succeeded.
  bool ok = !row.value || SetText(key, nullptr, Expand(row.value, module_path));
  if (ok && row.value_name) ok = SetText(key, row.value_name, Expand(row.named_value, module_path));
  RegCloseKey(key);
  return ok;
}

}  // namespace

HRESULT RegisterScript(std::span<const RegistryScriptKey> script, const std::string& module_path) {
  for (const RegistryScriptKey& row : script) {
    if (!WriteKey(row, module_path)) {
      // Nothing half-written stays behind.
      UnregisterScript(script);
      return SELFREG_E_CLASS;
    }
  }
  return S_OK;
}

HRESULT UnregisterScript(std::span<const RegistryScriptKey> script) {
  bool ok = true;
  for (auto row = script.rbegin(); row != script.rend(); ++row) {
    if (!row->remove_whole) continue;
    const LONG rc = RegDeleteTree(row->root, row->path);
    ok = ok && (rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND);
  }
  return ok ? S_OK : SELFREG_E_CLASS;
}
