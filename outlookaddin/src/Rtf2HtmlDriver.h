// The driver of the RTF converter: prepares the document, reads its colour
// and font tables, and cuts it into lines and tokens for the engine
// (RtfCodes.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "RtfCodes.h"

namespace rtf2html {

// Removes leading and trailing spaces once, then carriage returns and line
// feeds from either end until none is left there.
std::string_view TrimAll(std::string_view text);

// Cuts the group that encloses `position` out of `document` and returns it;
// doubled line breaks left in the document become single ones.
std::string CutGroup(std::string& document, size_t position);

// Fill the engine's tables from a "\colortbl" or "\fonttbl" group. False
// for a table the converter cannot read (a colour value that is not a
// number, a colour entry without green or blue, a face name without ";").
bool ParseColorTable(std::string_view group, CodeEngine& engine);
bool ParseFontTable(std::string group, CodeEngine& engine);

// The next line of `document` (up to a carriage return plus line feed),
// trimmed; `document` keeps the rest, trimmed.
std::string_view NextLine(std::string_view& document);

// Cuts the next token from the front of `line` into `token`; answers how many
// of its leading characters are the engine's own text.
size_t NextToken(LineRest& line, std::string& token);

// Replaces every occurrence of `find`, left to right, going on after each
// replacement.
std::string ReplaceAll(std::string_view text, std::string_view find, std::string_view replacement);

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace rtf2html
