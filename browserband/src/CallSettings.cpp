/*
 * Loads the call settings from the plugin's registry key into a CallSettings. ReadPin fetches the
 * PIN, either unprotecting it through the current user's DPAPI store or taking an older plain
 * text. ReadCallSettings then checks the PIN, rewrites a plain one through WritePluginString, and
 * reads the server, port, own number, extension and reseller id one value at a time. Each local
 * buffer that held the PIN is wiped before it is left, and the CallSettings destructor wipes the
 * pin field once more.
 */
#include "CallSettings.h"

#include <cstring>
#include <string>
#include <vector>

#include "DialNumberText.h"
#include "PluginSettings.h"
#include "win32/dpapi.h"
#include "win32/registry.h"

namespace {

// The PIN's length without its NUL; kMaxPin + 1 is the 21 bytes of the pin field.
constexpr std::size_t kMaxPin = 20;

// Copies a text with its NUL into `to`; false (and `to` untouched) when it
// does not fit.
template <std::size_t N>
bool CopyText(char (&to)[N], const std::string& text) {
  // The NUL needs a byte too: a 63-character text fits a 64-byte field, a 64-character one is
  // refused.
  if (text.size() >= N) return false;
  std::memcpy(to, text.c_str(), text.size() + 1);
  return true;
}

// The leading decimal digits of a text as a number (0 without any).
int LeadingNumber(const std::string& text) {
  long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    // Clamps instead of overflowing: "99999999999" gives 2147483647, "8080x" gives 8080 and "x80"
    // gives 0.
    if (value > 0x7FFFFFFF) return 0x7FFFFFFF;
  }
  return static_cast<int>(value);
}

// The stored PIN: the protected REG_BINARY unprotected, or an older plain
// REG_SZ; false when the key or the value cannot be read.
bool ReadPin(char* pin, std::size_t capacity, bool* plain) {
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, QV_PLUGIN_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  std::vector<BYTE> data(4096, 0);
  DWORD type = 0;
  DWORD size = static_cast<DWORD>(data.size());
  const LONG rc = RegQueryValueEx(key, kAuthCodeValue, nullptr, &type, data.data(), &size);
  // The key is closed right after its one read; the 4096-byte buffer is wiped at the end on every
  // path.
  RegCloseKey(key);
  bool ok = false;
  if (rc == ERROR_SUCCESS && type == REG_SZ) {
    // The data's size may or may not count a stored NUL, so the length stops at the first NUL or
    // at the data's end, whichever comes first.
    const std::size_t length = strnlen(reinterpret_cast<const char*>(data.data()), size);
    if (length < capacity) {
      std::memcpy(pin, data.data(), length);
      pin[length] = '\0';
      *plain = true;
      ok = true;
    }
  } else if (rc == ERROR_SUCCESS && type == REG_BINARY) {
    DATA_BLOB in{size, data.data()};
    DATA_BLOB out{0, nullptr};
    // With CRYPTPROTECT_UI_FORBIDDEN the call fails instead of showing a prompt; the blob
    // unprotects only for the user account that protected it.
    if (CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
      if (out.cbData < capacity) {
        std::memcpy(pin, out.pbData, out.cbData);
        pin[out.cbData] = '\0';
        *plain = false;
        ok = true;
      }
      // The unprotected copy is wiped before LocalFree releases it, whether or not it fitted the
      // caller's buffer.
      WipeSecret(out.pbData, out.cbData);
      LocalFree(out.pbData);
    }
  }
  WipeSecret(data.data(), data.size());
  return ok;
}

}  // namespace

void WipeSecret(void* data, std::size_t size) {
  if (data) explicit_bzero(data, size);
}

CallSettings::~CallSettings() { WipeSecret(pin, sizeof pin); }

int CheckPinText(const char* text) {
  const std::size_t length = text ? std::strlen(text) : 0;
  if (length == 0) return -2;
  if (length < 4 || length > 14) return -1;
  for (std::size_t i = 0; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
  }
  return 1;
}

int ReadCallSettings(CallSettings* settings) {
  // Every field is reset first, so an early return leaves empty texts and zero numbers rather than
  // values from an earlier read.
  std::memset(settings->pin, 0, sizeof settings->pin);
  settings->server[0] = '\0';
  settings->own_number[0] = '\0';
  settings->own_extension[0] = '\0';
  settings->server_port = 0;
  settings->reseller_id = 0;

  bool plain = false;
  // ReadPin writes at most 20 characters and the NUL into the 21-byte pin field.
  if (!ReadPin(settings->pin, kMaxPin + 1, &plain)) return kCallSettingsNoPin;
  // A stored PIN that is not 4 to 14 digits counts as no PIN, and its text is wiped at once.
  if (CheckPinText(settings->pin) != 1) {
    WipeSecret(settings->pin, sizeof settings->pin);
    return kCallSettingsNoPin;
  }
  // A PIN an older version kept in the clear goes into the protected form.
  if (plain) WritePluginString(kAuthCodeValue, settings->pin);

  if (auto server = ReadPluginString(kServerNameValue, sizeof settings->server)) {
    // A name too long for the 64-byte field leaves server empty rather than cut.
    CopyText(settings->server, *server);
  }
  // The port text is read with a limit of 10 bytes, and only its leading digits count.
  if (auto port = ReadPluginString(kServerPortValue, 10)) settings->server_port = LeadingNumber(*port);

  auto own = ReadPluginString(kModPhone1Value, sizeof settings->own_number);
  // A missing or invalid own number fails the read, but the PIN, server and port already read stay
  // filled in.
  if (!own) return kCallSettingsNoOwnNumber;
  std::string digits = *own;
  if (NormalizeDialNumber(digits) != kDialNumberValid) return kCallSettingsNoOwnNumber;
  if (!CopyText(settings->own_number, digits)) return kCallSettingsNoOwnNumber;
  if (auto ext = ReadPluginString(kModPhone1ExtValue, sizeof settings->own_extension)) {
    CopyText(settings->own_extension, *ext);
  }
  // A missing extension or reseller id leaves the field empty or zero and does not change the
  // result.
  if (auto reseller = ReadPluginString(kResellerIdValue, 10))
    settings->reseller_id = LeadingNumber(*reseller);
  return kCallSettingsComplete;
}
