/*
 * Reads and writes the client's settings under QV_SETTINGS_KEY in the per-user and machine-wide
 * registry hives. A setting's scope picks where it is read: machine only, user only, or user
 * first, then machine, then the built-in default. In that last case the chosen value is copied
 * into the per-user key. Missing values, wrong types and over-long text all fall back, and a
 * damaged hive or an over-long value is logged once per process.
 */
#include "client/SettingsStore.h"

#include <mutex>
#include <set>
#include <vector>

#include "client/LogMessage.h"
#include "client/ServerDefaults.h"
#include "win32/utf8.h"

namespace kt::client {
namespace {

enum class Lookup { kFound, kMissing, kTooLong };

// Reports each damaged hive and each over-long value once per process (and
// hive file, should the roots change).
bool FirstReport(HKEY root, const std::string& what) {
  // The set is shared by all threads, hence the lock. Each entry joins the hive's file with what
  // was wrong, so the same value name in both hives is reported separately.
  static std::mutex lock;
  static std::set<std::string> reported;
  std::lock_guard<std::mutex> guard(lock);
  return reported.insert(kt::registry::HiveFile(root).string() + " " + what).second;
}

const char* HiveName(HKEY root) { return root == HKEY_LOCAL_MACHINE ? "machine-wide" : "per-user"; }

void ReportDamaged(HKEY root) {
  if (!FirstReport(root, "damaged")) return;
  LogMessage("@E The %s settings (%s) are damaged; the client runs on %s (ReadSettings())", HiveName(root),
             kt::registry::HiveFile(root).c_str(),
             root == HKEY_LOCAL_MACHINE ? "the per-user values and the defaults"
                                        : "the machine-wide values and the defaults");
}

void ReportTooLong(HKEY root, const QV_SETTINGS_VALUE& value) {
  if (!FirstReport(root, value.name)) return;
  LogMessage("@E The %s setting %s is longer than %u characters; it counts as missing (ReadSettings())",
             HiveName(root), value.name, static_cast<unsigned>(value.size ? value.size - 1 : 0));
}

// The key `path` of `root`: opened for reading, or (create) opened or made
// for reading and writing. Null when it cannot be; a damaged hive is reported.
HKEY OpenKey(HKEY root, const char* path, bool create) {
  HKEY key = nullptr;
  // Reads only open the key and never create it. ERROR_REGISTRY_CORRUPT is the one failure that is
  // logged; any other failure yields null, which every query treats as missing.
  const LONG rc = create ? RegCreateKeyEx(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr)
                         : RegOpenKeyEx(root, path, 0, KEY_READ, &key);
  if (rc == ERROR_REGISTRY_CORRUPT) ReportDamaged(root);
  return rc == ERROR_SUCCESS ? key : nullptr;
}

class Key {
 public:
  Key(HKEY root, bool create, const char* path = QV_SETTINGS_KEY) : key_(OpenKey(root, path, create)) {}
  ~Key() {
    if (key_) RegCloseKey(key_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  HKEY get() const { return key_; }

 private:
  HKEY key_;
};

Lookup QueryDword(HKEY key, const QV_SETTINGS_VALUE& value, DWORD& out) {
  if (!key) return Lookup::kMissing;
  DWORD type = 0;
  DWORD data = 0;
  // Only a REG_DWORD of exactly four bytes counts; anything else is missing and leaves out
  // untouched.
  DWORD size = sizeof data;
  if (RegQueryValueEx(key, value.name, nullptr, &type, reinterpret_cast<LPBYTE>(&data), &size) !=
          ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof data) {
    return Lookup::kMissing;
  }
  out = data;
  return Lookup::kFound;
}

// The text up to its first NUL; too long when it needs more than the value's buffer.
Lookup QueryText(HKEY key, const QV_SETTINGS_VALUE& value, std::string& out) {
  if (!key) return Lookup::kMissing;
  // value.size counts the terminating NUL, so a size of 65 admits at most 64 characters.
  // ERROR_MORE_DATA means the stored data exceeds the buffer; only REG_SZ data is then too long,
  // other types are just missing.
  std::vector<char> buffer(value.size, '\0');
  DWORD type = 0;
  DWORD size = value.size;
  const LONG rc =
      RegQueryValueEx(key, value.name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &size);
  if (rc == ERROR_MORE_DATA) return type == REG_SZ ? Lookup::kTooLong : Lookup::kMissing;
  if (rc != ERROR_SUCCESS || type != REG_SZ) return Lookup::kMissing;
  // Stored data may lack a terminating NUL, so the copy is bounded by both size and buffer and
  // then cut at the first NUL. For example, 65 bytes with no NUL give 65 characters, 66 > 65, and
  // the text is too long.
  std::string text(buffer.data(), std::min<std::size_t>(size, buffer.size()));
  text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
  if (text.size() + 1 > value.size) return Lookup::kTooLong;
  // A text that is not UTF-8 was written in Windows-1252.
  out = kt::text::StoredTextAsUtf8(text);
  return Lookup::kFound;
}

// Only a too-long value is logged; a missing one falls back silently.
bool Found(Lookup lookup, HKEY root, const QV_SETTINGS_VALUE& value) {
  if (lookup == Lookup::kTooLong) ReportTooLong(root, value);
  return lookup == Lookup::kFound;
}

bool SetValue(HKEY key, const QV_SETTINGS_VALUE& value, DWORD type, const void* data, DWORD size) {
  return key &&
         RegSetValueEx(key, value.name, 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
}

bool SetText(HKEY key, const QV_SETTINGS_VALUE& value, std::string_view text) {
  const std::string data(text);
  // The size passed includes the terminating NUL.
  return SetValue(key, value, REG_SZ, data.c_str(), static_cast<DWORD>(data.size() + 1));
}

}  // namespace

bool ReadRegistryDword(HKEY root, const char* key, const char* name, DWORD& out) {
  Key k(root, false, key);
  return QueryDword(k.get(), QV_SETTINGS_VALUE{name, REG_DWORD, 0}, out) == Lookup::kFound;
}

bool ReadRegistryText(HKEY root, const char* key, const char* name, DWORD size, std::string& out) {
  Key k(root, false, key);
  return QueryText(k.get(), QV_SETTINGS_VALUE{name, REG_SZ, 0, "", size}, out) == Lookup::kFound;
}

bool RegistryKeyExists(HKEY root, const char* key) {
  Key k(root, false, key);
  return k.get() != nullptr;
}

// A value without default text falls back to the built-in server host.
std::string DefaultText(const QV_SETTINGS_VALUE& value) {
  return value.text ? value.text : BuiltInServerHost();
}

bool ReadUserDword(const QV_SETTINGS_VALUE& value, DWORD& out) {
  Key key(HKEY_CURRENT_USER, false);
  return Found(QueryDword(key.get(), value, out), HKEY_CURRENT_USER, value);
}

bool ReadMachineDword(const QV_SETTINGS_VALUE& value, DWORD& out) {
  Key key(HKEY_LOCAL_MACHINE, false);
  return Found(QueryDword(key.get(), value, out), HKEY_LOCAL_MACHINE, value);
}

bool ReadUserText(const QV_SETTINGS_VALUE& value, std::string& out) {
  Key key(HKEY_CURRENT_USER, false);
  return Found(QueryText(key.get(), value, out), HKEY_CURRENT_USER, value);
}

bool ReadMachineText(const QV_SETTINGS_VALUE& value, std::string& out) {
  Key key(HKEY_LOCAL_MACHINE, false);
  return Found(QueryText(key.get(), value, out), HKEY_LOCAL_MACHINE, value);
}

bool UserValueExists(const QV_SETTINGS_VALUE& value) {
  Key key(HKEY_CURRENT_USER, false);
  return key.get() &&
         RegQueryValueEx(key.get(), value.name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

DWORD ReadSettingDword(const QV_SETTINGS_VALUE& value) {
  // value.seed is the fallback. QueryDword writes out only on success, so a failed machine or user
  // read returns the seed unchanged.
  DWORD data = value.seed;
  if (value.scope == QV_MACHINE) {
    ReadMachineDword(value, data);
    return data;
  }
  if (value.scope == QV_USER) {
    ReadUserDword(value, data);
    return data;
  }
  // For any other scope, the user key is opened or created so that the machine value, or the seed,
  // can be copied into it; later reads then find it per-user. A failed copy is ignored.
  Key user(HKEY_CURRENT_USER, true);
  if (Found(QueryDword(user.get(), value, data), HKEY_CURRENT_USER, value)) return data;
  if (!ReadMachineDword(value, data)) data = value.seed;
  SetValue(user.get(), value, REG_DWORD, &data, sizeof data);
  return data;
}

std::string ReadSettingText(const QV_SETTINGS_VALUE& value) {
  std::string text;
  if (value.scope == QV_MACHINE) return ReadMachineText(value, text) ? text : DefaultText(value);
  if (value.scope == QV_USER) return ReadUserText(value, text) ? text : DefaultText(value);
  Key user(HKEY_CURRENT_USER, true);
  if (Found(QueryText(user.get(), value, text), HKEY_CURRENT_USER, value)) return text;
  // Text follows the same order: user, then machine, then default, with the result stored
  // per-user.
  if (!ReadMachineText(value, text)) text = DefaultText(value);
  SetText(user.get(), value, text);
  return text;
}

bool WriteUserDword(const QV_SETTINGS_VALUE& value, DWORD data) {
  Key key(HKEY_CURRENT_USER, true);
  return SetValue(key.get(), value, REG_DWORD, &data, sizeof data);
}

bool WriteUserText(const QV_SETTINGS_VALUE& value, std::string_view data) {
  Key key(HKEY_CURRENT_USER, true);
  return SetText(key.get(), value, data);
}

bool DeleteUserValue(const QV_SETTINGS_VALUE& value) {
  Key key(HKEY_CURRENT_USER, true);
  // RegDeleteValue fails when the value does not exist, so deleting an absent value returns false.
  return key.get() && RegDeleteValue(key.get(), value.name) == ERROR_SUCCESS;
}

bool WriteMachineText(const QV_SETTINGS_VALUE& value, std::string_view data) {
  // Opened with KEY_SET_VALUE only and never created, so writing fails when the machine-wide key
  // is absent or the process may not set values there.
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, QV_SETTINGS_KEY, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
    return false;
  const bool written = SetText(key, value, data);
  RegCloseKey(key);
  return written;
}

}  // namespace kt::client
