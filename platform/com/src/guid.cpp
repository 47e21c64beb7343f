// GUID text form: parsing and formatting of "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
#include "win32/guid.h"

#include <cstdio>
#include <cstring>

#include "win32/com.h"

namespace kt::com {

std::optional<GUID> ParseGuid(std::string_view text) {
  GUID g{};
  // g starts zeroed and is returned only when detail::ParseGuid accepts the text.
  if (!detail::ParseGuid(text, g)) return std::nullopt;
  return g;
}

std::optional<GUID> ParseGuid(std::u16string_view text) {
  // 38 = 32 hex digits, 4 dashes and 2 braces.
  if (text.size() != 38) return std::nullopt;
  char narrow[38];
  for (size_t i = 0; i < text.size(); ++i) {
    // Any non-ASCII unit rejects the whole text rather than being narrowed.
    if (text[i] > 0x7F) return std::nullopt;
    narrow[i] = static_cast<char>(text[i]);
  }
  // narrow has no terminator; its size is passed explicitly.
  return ParseGuid(std::string_view(narrow, sizeof narrow));
}

std::string FormatGuid(REFGUID g) {
  // 38 characters plus the terminator.
  char text[39];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(g.Data1), g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2],
                g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return text;
}

}  // namespace kt::com

namespace {

// Counts UTF-16 units up to the terminating zero; s must not be null.
size_t OleLength(LPCOLESTR s) {
  size_t n = 0;
  while (s[n] != 0) ++n;
  return n;
}

HRESULT Parse(LPCOLESTR text, GUID* out, HRESULT bad) {
  if (!out) return E_INVALIDARG;
  if (!text) {
    *out = GUID_NULL;
    return S_OK;
  }
  std::optional<GUID> g = kt::com::ParseGuid(std::u16string_view(text, OleLength(text)));
  // bad is the caller's error: CO_E_CLASSSTRING for CLSIDs, E_INVALIDARG for IIDs.
  if (!g) return bad;
  *out = *g;
  return S_OK;
}

HRESULT Allocate(REFGUID g, LPOLESTR* out) {
  if (!out) return E_INVALIDARG;
  *out = static_cast<LPOLESTR>(CoTaskMemAlloc(39 * sizeof(OLECHAR)));
  if (!*out) return E_OUTOFMEMORY;
  StringFromGUID2(g, *out, 39);
  return S_OK;
}

}  // namespace

HRESULT CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid) { return Parse(lpsz, pclsid, CO_E_CLASSSTRING); }

HRESULT IIDFromString(LPCOLESTR lpsz, LPIID lpiid) { return Parse(lpsz, lpiid, E_INVALIDARG); }

int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax) {
  // Returns the unit count including the terminator, or 0 when the buffer is null or too short.
  if (!lpsz || cchMax < 39) return 0;
  std::string text = kt::com::FormatGuid(rguid);
  // Every character is ASCII, so widening each one is exact.
  for (size_t i = 0; i < text.size(); ++i) lpsz[i] = static_cast<OLECHAR>(text[i]);
  lpsz[text.size()] = 0;
  return 39;
}

HRESULT StringFromCLSID(REFCLSID rclsid, LPOLESTR* lplpsz) { return Allocate(rclsid, lplpsz); }

HRESULT StringFromIID(REFIID riid, LPOLESTR* lplpsz) { return Allocate(riid, lplpsz); }
