#include "display_text.h"

#include <string>

#include "win32/utf8.h"

namespace kt::display {

wxString DisplayText(std::string_view text) {
  if (text.empty()) return wxString();
  // UTF-8 as it is, other text as Windows-1252: the rule stored texts are
  // read by, whose table this shares.
  const std::string utf8 = kt::text::StoredTextAsUtf8(text);
  return wxString::FromUTF8(utf8.data(), utf8.size());
}

}  // namespace kt::display
