// WM_COPYDATA from other processes answered on the link thread: a window
// whose owner registered an answer (ui/cross_process.h) gets its reply from
// it at once, whatever its own thread is busy with.
#pragma once

#include <optional>
#include <vector>

#include "win32/messages.h"

namespace kt::ui::detail {

// The registered answer's reply for `data` sent to `hwnd` with `tag`; none
// when `hwnd` has no answer (the window's thread takes the message then).
std::optional<LRESULT> AnswerCopyData(HWND hwnd, ULONG_PTR tag, const std::vector<char>& data);

}  // namespace kt::ui::detail
