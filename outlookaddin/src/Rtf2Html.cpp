#include "Rtf2Html.h"

namespace rtf2html {

bool ConvertRtf(std::string_view, std::string_view, std::string&) { return false; }

}  // namespace rtf2html
