// The RTF converter over arbitrary text: it must end (the code lists, and so
// the work per token, are bounded), what it gives must grow no faster than
// the input, and it must be well-formed markup: every tag closed in order, no
// text "<", ">" or "&" standing for itself.
#include <algorithm>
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
  // Font tags are the one part of the output whose size the document sets
  // (a face of up to 255 characters, escaped: up to about 1.6 KB a tag). A
  // word writes at most one, and a word that follows a change of font takes
  // at least 4 bytes of input (a "\'99" gives the word "TM"): one tag per 4
  // bytes (fonts asked for again and again nesting inside each other give
  // 2.5 a byte). The rest grows by about 32 bytes a byte at the most (an
  // entry of the code lists closed and opened again around each word):
  // codes piling up would soon pass 64.
  constexpr size_t kBytesPerFontTag = 4;
  constexpr size_t kPerInputByte = 64;
  constexpr size_t kOneOff = 4 * 1024;  // the closings of every open code at the end
  size_t tags = 0, tag_bytes = 0;
  for (size_t at = html.find("<font"); at != std::string::npos; at = html.find("<font", at + 1)) {
    // A tag ends at the first ">" outside its attribute values (which escape '"').
    bool quoted = false;
    size_t end = at;
    for (; end < html.size() && (quoted || html[end] != '>'); ++end) {
      if (html[end] == '"') quoted = !quoted;
    }
    ++tags;
    tag_bytes += std::min(end + 1, html.size()) - at;
  }
  if (tags > rtf.size() / kBytesPerFontTag + 1) __builtin_trap();
  if (html.size() - tag_bytes > kPerInputByte * rtf.size() + kOneOff) __builtin_trap();
  if (!rtf2html_test::MarkupFault(html).empty()) __builtin_trap();
  return 0;
}
