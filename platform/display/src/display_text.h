// The program's texts as the toolkit shows them. They are UTF-8 (our own
// resources, what a person typed, what automation hands over); a text that
// is not valid UTF-8 (a stray byte from a file or another program) would be
// blank as UTF-8, so such a text is shown as Windows-1252.
#pragma once

#include <wx/string.h>

#include <string_view>

namespace kt::display {

wxString DisplayText(std::string_view text);

}  // namespace kt::display
