// Posting and sending inside the process, shared by the message functions,
// the dialog manager and the cross-process link.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "thread_queue.h"
#include "win32/messages.h"

namespace kt::ui::detail {

// Appends a posted message to the queue of `hwnd`'s thread, with the keys
// held when it was posted (a keyboard message posted here). False (last
// error set) when the window is not a live window of this process.
bool PostLocal(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, const std::optional<KeyboardState>& keys);

// Hands `sent` to the thread of its window and, when `wait`, waits for the
// answer (see AwaitSent). For a window of the calling thread the procedure
// runs at once. False (last error set) for a dead window.
bool SendLocal(const std::shared_ptr<SentMessage>& sent, bool wait, UINT flags, std::uint64_t deadline);

// Waits until `sent` is done, handling messages sent to this thread meanwhile
// (unless SMTO_BLOCK). False with ERROR_TIMEOUT when the clock reaches
// `deadline` first (the message is then abandoned and its answer dropped).
bool AwaitSent(const std::shared_ptr<ThreadQueue>& me, const std::shared_ptr<SentMessage>& sent, UINT flags,
               std::uint64_t deadline);

// A sent message with private copies of what lParam points at (WM_COPYDATA,
// WM_SETTEXT, WM_GETTEXT), so that it stays valid after the sender gave up.
std::shared_ptr<SentMessage> MakeSentMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

// Copies the answer of a done WM_GETTEXT back into the sender's buffer.
void CopyTextBack(const SentMessage& sent, WPARAM size, LPARAM buffer);

// Messages that may reach a window of another process: WM_COPYDATA (sent
// only, with its bytes), and messages whose parameters are plain values.
bool MayCrossProcesses(UINT msg, bool posted);

}  // namespace kt::ui::detail
