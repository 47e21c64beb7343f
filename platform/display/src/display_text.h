// The program's texts as the toolkit shows them. Most are UTF-8 (our own
// resources, what a person typed); a text read from another program through
// automation is in the single-byte code page, Windows-1252, and is not valid
// UTF-8 once it holds a letter beyond ASCII. Shown as UTF-8 it would be
// blank, so such a text is shown as Windows-1252.
#pragma once

#include <wx/string.h>

#include <string_view>

namespace kt::display {

wxString DisplayText(std::string_view text);

}  // namespace kt::display
