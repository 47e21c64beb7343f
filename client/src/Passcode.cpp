/*
 * Protects a passcode with Windows DPAPI for the current user and stores the protected blob as
 * lowercase hex, then reverses both steps. The stored string is always twice the blob's length,
 * two digits per byte, and neither call lets DPAPI show any prompt.
 */
#include "client/Passcode.h"

#include <vector>

#include "win32/dpapi.h"

namespace kt::client {
namespace {

// Returns the value of a hex digit in either case, or -1 for any other character so the caller can
// refuse the whole string.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool ScramblePasscode(std::string_view passcode, std::string& stored) {
  std::vector<BYTE> plain(passcode.begin(), passcode.end());
  DATA_BLOB in{static_cast<DWORD>(plain.size()), plain.data()};
  DATA_BLOB out{0, nullptr};
  if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
    return false;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(out.cbData * 2);
  for (DWORD i = 0; i < out.cbData; ++i) {
    hex += kHex[out.pbData[i] >> 4];
    hex += kHex[out.pbData[i] & 0x0f];
  }
  // DPAPI allocates the output buffer, so it is released with LocalFree once the hex copy is made.
  LocalFree(out.pbData);
  stored = std::move(hex);
  return true;
}

bool UnscramblePasscode(std::string_view stored, std::string& passcode) {
  // An empty or odd-length string cannot hold whole bytes, so it is refused before any decoding.
  if (stored.empty() || stored.size() % 2 != 0) return false;
  std::vector<BYTE> blob;
  blob.reserve(stored.size() / 2);
  for (std::size_t i = 0; i < stored.size(); i += 2) {
    const int high = HexValue(stored[i]);
    const int low = HexValue(stored[i + 1]);
    if (high < 0 || low < 0) return false;
    // The first digit is the high nibble; for example "3f" gives 3*16+15 = 63.
    blob.push_back(static_cast<BYTE>(high * 16 + low));
  }
  DATA_BLOB in{static_cast<DWORD>(blob.size()), blob.data()};
  DATA_BLOB out{0, nullptr};
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
    return false;
  }
  passcode.assign(reinterpret_cast<const char*>(out.pbData), out.cbData);
  // The plain passcode is copied out before the DPAPI buffer is freed.
  LocalFree(out.pbData);
  return true;
}

}  // namespace kt::client
