// The RTF converter over arbitrary text: it must end (the code lists, and so
// the work per token, are bounded), what it gives must grow no faster than
// the input, and it must be well-formed markup: every tag closed in order, no
// text "<", ">" or "&" standing for itself.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Rtf2Html.h"
#include "rtf2html_markup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // The first line, when short, chooses the options.
  std::string_view options = "+H+G+T+I";
  std::string_view rtf = input;
  const size_t nl = input.find('\n');
  if (input.starts_with("opt:") && nl != std::string_view::npos && nl < 40) {
    options = input.substr(4, nl - 4);
    rtf = input.substr(nl + 1);
  }
  std::string html = "unchanged";
  if (!rtf2html::ConvertRtf(rtf, options, html)) {
    if (html != "unchanged") __builtin_trap();
    return 0;
  }
  // A word of a few bytes writes at most one new font tag (a face of at most
  // 255 characters, escaped: about 1.6 KB) beside the bounded closings and
  // openings of the codes it ends and asks for again; codes piling up would
  // soon pass this.
  constexpr size_t kPerInputByte = 512;
  constexpr size_t kOneOff = 256 * 1024;
  if (html.size() > kPerInputByte * rtf.size() + kOneOff) __builtin_trap();
  if (!rtf2html_test::MarkupFault(html).empty()) __builtin_trap();
  return 0;
}
