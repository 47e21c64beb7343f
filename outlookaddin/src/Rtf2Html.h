// The RTF to HTML converter the mail dial links use on RTF and plain mails:
// character formatting, colours, faces and sizes become HTML tags,
// paragraphs line breaks, list paragraphs items, aligned paragraphs one-cell
// tables; pictures and the document's tables are dropped.
#pragma once

#include <string>
#include <string_view>

namespace rtf2html {

// Converts `text` with `options` ("+CR", "+F=<size>", "-FF"; others are
// ignored) into `html`. False when the conversion failed; `html` is then
// left unchanged.
bool ConvertRtf(std::string_view text, std::string_view options, std::string& html);

}  // namespace rtf2html
