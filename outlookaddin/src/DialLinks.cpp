#include "DialLinks.h"

namespace modGlobals {

void InsertDialLinks(IDispatch* /*inspector*/) {}

std::string KeypadLettersToDigits(std::string_view text) { return std::string(text); }

}  // namespace modGlobals
