// The mail dial links: telephone numbers in an opened mail's text marked as
// "qvc:" links, and taken out again before the mail is saved, answered or
// closed.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "win32/dispatch.h"

namespace modGlobals {

// Marks the telephone numbers of the inspector's mail as dial links in its
// HTML body; does not save the mail. The caller decides when it runs (dial
// links on, the mail not unsent).
void InsertDialLinks(IDispatch* inspector);

// The digits a keypad gives for upper-case letters ("1-800-FLOWERS" ->
// "1-800-3569377"); every other character is kept.
std::string KeypadLettersToDigits(std::string_view text);

}  // namespace modGlobals

namespace tessaroval_addin {

// Takes the add-in's dial-link markup out of `mail`'s HTML body and saves a
// mail that has an EntryID (InspWrap.StripDialLinks).
void StripMailDialLinks(IDispatch* mail);

// The mail's three texts as the mail utility object reads them; a read
// answers false when it failed (the text is then left alone).
struct MailTexts {
  std::function<bool(std::string*)> html;
  std::function<bool(std::string*)> rtf;
  std::function<bool(std::string*)> plain;
};

// The HTML in which InsertDialLinks looks for numbers, by the editor
// (kt::outlook::olEditor*): the
// mail's HTML text when it can be read, else the converter's HTML of its RTF
// or plain text. Empty when there is nothing to scan.
std::string TextToScan(long editor, const MailTexts& texts);

}  // namespace tessaroval_addin
