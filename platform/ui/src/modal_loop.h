// The modal loop that modal dialogs and message boxes run at any depth.
#pragma once

#include <functional>

#include "win32/messages.h"

namespace kt::ui::detail {

// Runs the calling thread's messages until `dialog` is ended (EndDialog) or
// destroyed, and returns the EndDialog result (-1 when WM_QUIT ended the
// loop; WM_QUIT is then posted again). Each message goes to `pre_translate`
// first, which answers true when it handled it; the others are translated
// and dispatched. When idle the interaction provider is asked.
INT_PTR RunModalLoop(HWND dialog, const std::function<bool(MSG&)>& pre_translate);

// Non-client width and height added to a client area with `style`.
SIZE NonClientSize(DWORD style);

}  // namespace kt::ui::detail
