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

}  // namespace kt::ui
