/*
 * Reads and writes values under QV_PLUGIN_KEY in HKEY_CURRENT_USER, and reads text settings under
 * QV_SETTINGS_KEY in HKEY_LOCAL_MACHINE. Each call opens the key, does one read or write, and
 * closes it again. The writers first check the name against the list for their kind, then open the
 * key only if it already exists. AuthCode is encrypted for the current user with CryptProtectData
 * and stored as REG_BINARY; any other text is stored as REG_SZ with its NUL. The string readers
 * return text only if it fits the caller's buffer, and convert it to UTF-8.
 */
#include "PluginSettings.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "qvshared/QvSettings.h"
#include "win32/dpapi.h"
#include "win32/utf8.h"

namespace {

// The names WritePluginDword accepts.
bool IsNumberValue(const char* name) {
  for (const char* n : {kEnableLinkingValue, kEnableHttpProtValue, kShowUnderlineValue, kWarnBeforeDialValue,
                        kMaxHistoryCountValue}) {
    if (std::strcmp(n, name) == 0) return true;
  }
  return false;
}

// The names WritePluginString accepts.
bool IsTextValue(const char* name) {
  for (const char* n : {kLinkColorValue, "AuthCode", "ModPhone1", "ModPhone1Ext"}) {
    if (std::strcmp(n, name) == 0) return true;
  }
  return false;
}

std::optional<std::string> ReadString(HKEY root, const char* key_name, const char* name,
                                      std::size_t buffer_bytes) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(root, key_name, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
  std::vector<char> buffer(buffer_bytes, '\0');
  DWORD type = 0;
  // On input this is the buffer's size; on return it is the number of bytes stored, and a value
  // larger than the buffer makes the query fail with ERROR_MORE_DATA.
  DWORD size = static_cast<DWORD>(buffer_bytes);
  const LONG rc = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
  // The registry hands back the stored bytes as they are: a text that fills
  // the buffer without its NUL does not fit either.
  const std::size_t length = strnlen(buffer.data(), std::min<std::size_t>(size, buffer_bytes));
  if (length >= buffer_bytes) return std::nullopt;
  // A text that is not UTF-8 was written in Windows-1252.
  return kt::text::StoredTextAsUtf8(std::string_view(buffer.data(), length));
}

LONG Write(const char* name, DWORD type, const BYTE* data, DWORD size) {
  HKEY key = nullptr;
  const LONG open = RegOpenKeyEx(HKEY_CURRENT_USER, QV_PLUGIN_KEY, 0, KEY_READ | KEY_SET_VALUE, &key);
  if (open != ERROR_SUCCESS) return open;
  const LONG rc = RegSetValueEx(key, name, 0, type, data, size);
  RegCloseKey(key);
  return rc;
}

}  // namespace

std::optional<DWORD> ReadPluginDword(const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, QV_PLUGIN_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
  DWORD value = 0;
  DWORD type = 0;
  DWORD size = sizeof value;
  const LONG rc = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  // A REG_DWORD whose stored size is not four bytes is also treated as missing.
  if (rc != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value) return std::nullopt;
  return value;
}

std::optional<std::string> ReadPluginString(const char* name, std::size_t buffer_bytes) {
  return ReadString(HKEY_CURRENT_USER, QV_PLUGIN_KEY, name, buffer_bytes);
}

LONG WritePluginDword(const char* name, DWORD value) {
  if (!IsNumberValue(name)) return ERROR_INVALID_PARAMETER;
  return Write(name, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

LONG WritePluginString(const char* name, std::string_view text) {
  if (!IsTextValue(name)) return ERROR_INVALID_PARAMETER;
  if (std::strcmp(name, "AuthCode") == 0) {
    // The PIN is kept only in the form protected for the current user, and
    // is protected from the caller's own buffer: no copy of it is made here.
    HKEY key = nullptr;
    // The key is opened here only to make sure it exists before encrypting, then closed; Write
    // opens it again.
    const LONG open = RegOpenKeyEx(HKEY_CURRENT_USER, QV_PLUGIN_KEY, 0, KEY_READ | KEY_SET_VALUE, &key);
    if (open != ERROR_SUCCESS) return open;
    RegCloseKey(key);
    DATA_BLOB in{static_cast<DWORD>(text.size()), reinterpret_cast<BYTE*>(const_cast<char*>(text.data()))};
    DATA_BLOB out{0, nullptr};
    // UI_FORBIDDEN means the call fails rather than prompting; the Windows error code is returned
    // as the result.
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
      return static_cast<LONG>(GetLastError());
    }
    const LONG rc = Write(name, REG_BINARY, out.pbData, out.cbData);
    // CryptProtectData allocated the encrypted bytes; they are freed whether or not the write
    // succeeded.
    LocalFree(out.pbData);
    return rc;
  }
  // The copy supplies the terminating NUL, which the size passed to Write includes.
  const std::string value(text);
  return Write(name, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
               static_cast<DWORD>(value.size() + 1));
}

std::string ReadMachineSetting(const char* name, std::size_t buffer_bytes) {
  // A missing, non-text or too-long value becomes the empty string.
  return ReadString(HKEY_LOCAL_MACHINE, QV_SETTINGS_KEY, name, buffer_bytes).value_or("");
}
