// The mail dial links: telephone numbers in an opened mail's text marked as
// "qvc:" links, and taken out again before the mail is saved, answered or
// closed.
#pragma once

#include <string>
#include <string_view>

#include "win32/dispatch.h"

namespace modGlobals {

// Marks the telephone numbers of the inspector's mail as dial links in its
// HTML body. Does nothing when dial links are off or the mail is unsent.
void InsertDialLinks(IDispatch* inspector);

// The digits a keypad gives for letters ("1-800-FLOWERS" -> "1-800-3569377");
// characters other than letters are kept.
std::string KeypadLettersToDigits(std::string_view text);

}  // namespace modGlobals
