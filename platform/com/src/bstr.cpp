// BSTR allocation: a 32-bit byte count, the UTF-16 characters and a NUL
// character, in one malloc block; the BSTR points just past the count.
#include "win32/bstr.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

constexpr size_t kPrefix = sizeof(std::uint32_t);

std::uint32_t* Header(BSTR b) {
  return reinterpret_cast<std::uint32_t*>(reinterpret_cast<char*>(b) - kPrefix);
}

size_t OleLength(const OLECHAR* s) {
  size_t n = 0;
  while (s[n] != 0) ++n;
  return n;
}

// A BSTR of `bytes` bytes (plus a NUL character), copied from `data` or zeroed.
BSTR Allocate(const void* data, size_t bytes) {
  if (bytes > std::numeric_limits<std::uint32_t>::max() - kPrefix - 2 * sizeof(OLECHAR)) return nullptr;
  // Room for an odd byte count plus a whole NUL character.
  size_t total = kPrefix + bytes + 2 * sizeof(OLECHAR);
  auto* block = static_cast<char*>(std::malloc(total));
  if (!block) return nullptr;
  std::uint32_t count = static_cast<std::uint32_t>(bytes);
  std::memcpy(block, &count, kPrefix);
  char* text = block + kPrefix;
  if (data) {
    std::memcpy(text, data, bytes);
  } else {
    std::memset(text, 0, bytes);
  }
  std::memset(text + bytes, 0, 2 * sizeof(OLECHAR));
  return reinterpret_cast<BSTR>(text);
}

}  // namespace

BSTR SysAllocString(const OLECHAR* psz) {
  if (!psz) return nullptr;
  return Allocate(psz, OleLength(psz) * sizeof(OLECHAR));
}

BSTR SysAllocStringLen(const OLECHAR* psz, UINT ui) {
  return Allocate(psz, static_cast<size_t>(ui) * sizeof(OLECHAR));
}

BSTR SysAllocStringByteLen(LPCSTR psz, UINT len) { return Allocate(psz, len); }

INT SysReAllocString(BSTR* pbstr, const OLECHAR* psz) {
  if (!pbstr) return FALSE;
  BSTR fresh = psz ? SysAllocString(psz) : nullptr;
  if (psz && !fresh) return FALSE;
  SysFreeString(*pbstr);
  *pbstr = fresh;
  return TRUE;
}

INT SysReAllocStringLen(BSTR* pbstr, const OLECHAR* psz, UINT len) {
  if (!pbstr) return FALSE;
  BSTR fresh = SysAllocStringLen(psz, len);
  if (!fresh) return FALSE;
  SysFreeString(*pbstr);
  *pbstr = fresh;
  return TRUE;
}

void SysFreeString(BSTR bstrString) {
  if (bstrString) std::free(Header(bstrString));
}

UINT SysStringByteLen(BSTR bstr) { return bstr ? *Header(bstr) : 0; }

UINT SysStringLen(BSTR bstr) { return SysStringByteLen(bstr) / sizeof(OLECHAR); }

namespace kt::com {

std::u16string_view BstrView(BSTR bstr) { return std::u16string_view(bstr ? bstr : u"", SysStringLen(bstr)); }

std::string AnsiFromBstr(const OLECHAR* text) {
  if (!text) return {};
  return AnsiFromUtf16(std::u16string_view(text, OleLength(text)));
}

BSTR BstrFromAnsi(std::string_view text) {
  std::u16string wide = Utf16FromAnsi(text);
  return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

BSTR BstrFromUtf8(std::string_view text) {
  // Mostly ASCII (markup, names): that is widened straight into the result.
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    BSTR out = SysAllocStringLen(nullptr, static_cast<UINT>(text.size()));
    if (out) std::copy(text.begin(), text.end(), out);
    return out;
  }
  std::u16string wide = Utf16FromUtf8(text);
  return SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
}

}  // namespace kt::com
