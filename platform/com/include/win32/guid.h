// GUIDs: class, interface and library identities, and their "{...}" text form.
//
// The text form is the registry's: 38 characters, braces, five groups of hex
// digits separated by hyphens ("{B9444050-8A07-4701-89BE-0BAB73D548C3}").
// Parsing takes either case; formatting writes upper case.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "win32/wintypes.h"

using OLECHAR = char16_t;
using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;

struct GUID {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];

  friend constexpr bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i) {
      if (a.Data4[i] != b.Data4[i]) return false;
    }
    return true;
  }
};
using IID = GUID;
using CLSID = GUID;
using REFGUID = const GUID&;
using REFIID = const IID&;
using REFCLSID = const CLSID&;
using LPGUID = GUID*;
using LPCLSID = CLSID*;
using LPIID = IID*;

inline constexpr GUID GUID_NULL{0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
inline constexpr IID IID_NULL = GUID_NULL;
inline constexpr CLSID CLSID_NULL = GUID_NULL;

inline bool IsEqualGUID(REFGUID a, REFGUID b) { return a == b; }
inline bool IsEqualIID(REFIID a, REFIID b) { return a == b; }
inline bool IsEqualCLSID(REFCLSID a, REFCLSID b) { return a == b; }

// Parses the braced text form; CO_E_CLASSSTRING (CLSID) or E_INVALIDARG (IID)
// when the text is anything else. A null text gives GUID_NULL.
HRESULT CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid);
HRESULT IIDFromString(LPCOLESTR lpsz, LPIID lpiid);

// Writes the braced form and its NUL; answers the characters written (39), or
// 0 when cchMax is too small.
int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax);

// The braced form in memory from CoTaskMemAlloc, freed with CoTaskMemFree.
HRESULT StringFromCLSID(REFCLSID rclsid, LPOLESTR* lplpsz);
HRESULT StringFromIID(REFIID rclsid, LPOLESTR* lplpsz);

namespace kt::com {

namespace detail {
constexpr int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
// Parses the braced form; false for anything else.
constexpr bool ParseGuid(std::string_view text, GUID& out) {
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
  // Offsets of the 16 bytes' first hex digits inside the braces.
  constexpr int kBytes[16] = {1, 3, 5, 7, 10, 12, 15, 17, 20, 22, 25, 27, 29, 31, 33, 35};
  for (int dash : {9, 14, 19, 24}) {
    if (text[dash] != '-') return false;
  }
  std::uint8_t b[16] = {};
  for (int i = 0; i < 16; ++i) {
    int hi = HexDigit(text[kBytes[i]]);
    int lo = HexDigit(text[kBytes[i] + 1]);
    if (hi < 0 || lo < 0) return false;
    b[i] = static_cast<std::uint8_t>(hi * 16 + lo);
  }
  out.Data1 = (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
  out.Data2 = static_cast<std::uint16_t>((b[4] << 8) | b[5]);
  out.Data3 = static_cast<std::uint16_t>((b[6] << 8) | b[7]);
  for (int i = 0; i < 8; ++i) out.Data4[i] = b[8 + i];
  return true;
}
}  // namespace detail

// A GUID from a braced literal, checked at compile time:
//   constexpr CLSID CLSID_Band = kt::com::Guid("{CCB7F598-AC28-4238-93BC-51D30BFC8723}");
consteval GUID Guid(std::string_view text) {
  GUID g{};
  if (!detail::ParseGuid(text, g)) throw "not a braced GUID";
  return g;
}

// The GUID of a braced text, or nothing.
std::optional<GUID> ParseGuid(std::string_view text);
std::optional<GUID> ParseGuid(std::u16string_view text);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case.
std::string FormatGuid(REFGUID guid);

}  // namespace kt::com
