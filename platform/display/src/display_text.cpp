#include "display_text.h"

#include <array>

namespace kt::display {
namespace {

// Windows-1252's bytes 0x80 to 0x9F; the five it leaves undefined map to the
// control character of the same value, as the automation conversions do.
constexpr std::array<wchar_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

wxString DisplayText(std::string_view text) {
  if (text.empty()) return wxString();
  // The toolkit gives an empty string for text that is not valid UTF-8.
  wxString utf8 = wxString::FromUTF8(text.data(), text.size());
  if (!utf8.empty()) return utf8;
  wxString out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    out += byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : static_cast<wchar_t>(byte);
  }
  return out;
}

}  // namespace kt::display
