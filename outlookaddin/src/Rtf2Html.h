// The RTF to HTML converter the mail dial links use on RTF and plain mails:
// character formatting, colours, faces and sizes become HTML tags,
// paragraphs line breaks, list paragraphs items, aligned paragraphs one-cell
// tables; pictures and the document's tables are dropped.
#pragma once

#include <string>
#include <string_view>

namespace rtf2html {

// Converts `text` with `options` ("+CR", "+F=<size>", "-FF"; others are
// ignored) into `html`, a fragment without a document wrapper. Texts are
// UTF-8; the document's own text is escaped for HTML. Each call starts
// afresh (tables, held-back tags, options). False when the conversion failed
// (a font its font table does not have, a colour while it has no colour
// table, a table that cannot be read, a size option above 32767); `html` is
// then left unchanged. A colour number beyond the colour table is ignored.
bool ConvertRtf(std::string_view text, std::string_view options, std::string& html);

}  // namespace rtf2html
