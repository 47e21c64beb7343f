// Cross-process messages: this process's end.
//
// A process that owns windows listens on a Unix socket in the per-user
// runtime folder (started with its first window; see messages.h for what
// crosses). Every connection's peer must run under our own user id
// (SO_PEERCRED); any other is refused and reported here.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "win32/messages.h"

namespace kt::ui {

// Starts listening now (normally the first window does it); false when the
// runtime folder cannot be used.
bool StartCrossProcessMessages();
// Stops listening and joins the link thread (done at exit as well). Windows
// of this process are then reachable from this process only.
void StopCrossProcessMessages();
// This process's socket (empty when not listening).
std::filesystem::path CrossProcessSocketPath();
// Where refused peers and malformed requests are reported (default: standard
// error), one line each.
void SetCrossProcessLog(std::function<void(const std::string&)> log);

// The reply to WM_COPYDATA that another process sends to a window, made on
// this process's link thread from the message's tag and bytes, so that the
// sender never waits for the window's thread (nor for what that thread is
// busy with). It runs on the link thread and must not wait for the window's
// thread: it may post to it.
using CopyDataAnswer = std::function<LRESULT(ULONG_PTR tag, const void* data, DWORD size)>;
// Registers `answer` for WM_COPYDATA sent to `hwnd` from other processes
// (sends within the process still reach the window procedure); an empty
// function removes it. Once this returns, no call of the answer it replaced
// runs any more. Remove it before the window goes.
void SetCopyDataAnswer(HWND hwnd, CopyDataAnswer answer);

}  // namespace kt::ui
