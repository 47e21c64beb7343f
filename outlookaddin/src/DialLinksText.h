// The text side of the mail dial links: the number pattern, the digits of a
// link, and putting the markup into an HTML body and taking it out again.
// Nothing here touches Outlook.
#pragma once

#include <string>
#include <string_view>

namespace tessaroval_addin::dial_links {

// QV_MAIL_DIAL_LINK around one number: start part, the number's own text,
// end part.
inline constexpr std::string_view kStartOpen = "<TESSAROVAL><A HREF=\"qvc://";
inline constexpr std::string_view kStartClose = "\"></QV>";
inline constexpr std::string_view kEnd = "</A></TESSAROVAL>";

// The number pattern: 22 alternatives in one group, the last of them the
// "\htmlbase" attribute reference.
const std::string& NumberPattern();

// The digits of the link for a matched number: separators out, one leading
// "1" dropped, keypad letters turned into digits, at most 10 characters.
std::string LinkDigits(std::string_view number);

// The markup for one number as it stood in the body.
std::string DialLinkMarkup(std::string_view number);

// Marks the numbers of the body's text. Numbers inside tags, attribute
// values, comments, scripts, styles, the title and existing links stay as
// they are; a "\htmlbase" attribute reference becomes a "cid:" reference.
// Answers how many places were changed; *out is the new body.
int InsertLinks(std::string_view html, std::string* out);

// Takes out the markup InsertLinks puts in, keeping the number's text as it
// now stands (edited or not: digits, keypad letters and separators, no
// longer than a number); look-alike markup that differs in any other way
// stays. True when anything was taken out.
bool RemoveLinks(std::string_view html, std::string* out);

}  // namespace tessaroval_addin::dial_links
