// Fuzz target: the runtime's parsers of outside text: UTF-8 and Windows-1252
// decoding, GUID text, and text-to-value conversions of VARIANT.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "com/variant_value.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);

  // UTF-8: decoding is total, and what it produces encodes and decodes unchanged.
  std::u16string wide = kt::com::Utf16FromUtf8(bytes);
  std::string again = kt::com::Utf8FromUtf16(wide);
  if (kt::com::Utf16FromUtf8(again) != wide) std::abort();

  // The ANSI code page is UTF-8: the same texts.
  if (kt::com::Utf16FromAnsi(bytes) != wide || kt::com::AnsiFromUtf16(wide) != again) std::abort();

  // Windows-1252: every byte string survives the round trip.
  if (size > 0 && size < 4096) {
    std::u16string cp1252(size, u'\0');
    const int n = static_cast<int>(size);
    if (MultiByteToWideChar(1252, 0, bytes.data(), n, cp1252.data(), n) != n) std::abort();
    std::string back(size, '\0');
    if (WideCharToMultiByte(1252, 0, cp1252.data(), n, back.data(), n, nullptr, nullptr) != n ||
        back != bytes)
      std::abort();
  }

  if (auto guid = kt::com::ParseGuid(bytes)) {
    if (kt::com::ParseGuid(kt::com::FormatGuid(*guid)) != guid) std::abort();
  }

  kt::com::Variant text{std::u16string_view(wide)};
  for (VARTYPE vt : {VT_I2, VT_I4, VT_UI1, VT_BOOL, VT_DATE}) {
    kt::com::Variant out;
    VariantChangeType(&out, &text, 0, vt);
  }
  if (size >= sizeof(double)) {
    double date;
    std::memcpy(&date, data, sizeof date);
    kt::com::Variant out;
    kt::com::Variant when = kt::com::Variant::Date(date);
    VariantChangeType(&out, &when, 0, VT_BSTR);
  }
  return 0;
}
