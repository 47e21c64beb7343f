// The texts a person types and the client stores: the moderator's name and
// company ("modinfo.cfg"), a party's name, company and first e-mail address
// ("grpitems.dat"); one rule for everything that writes them and for their
// readers: the letters, digits, punctuation and blanks of
// ValidateText, and any character beyond ASCII encoded as well-formed UTF-8
// (C1 controls excepted). A text is cut by bytes, never inside a character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kt::client {

// kValid, kEmpty, or kBadCharacter when a byte breaks the rule.
int ValidateStoredText(std::string_view text);
// As TrimLeadingSymbols, with a character beyond ASCII counted as a letter:
// "Émile" stays "Émile". Returns kValid, or kEmpty when nothing is left.
int TrimStoredName(std::string& text);
// Cuts `text` to at most `max` bytes, back to the start of a UTF-8 character
// that the cut would split.
void CutStoredText(std::string& text, std::size_t max);

}  // namespace kt::client
