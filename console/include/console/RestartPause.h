// The pause before the client restarts itself (after a lost network, too
// many reconnections or a log-in elsewhere). Restarts in a row, with no
// log-in between them that lasted, wait longer each time: the first goes at
// once, the next after 5 s, doubling up to 5 minutes. The count survives the
// restart in the data folder's "restarts.dat", which holds it as decimal
// digits and a newline ("3\n"); a file that is missing, unreadable or holds
// anything else counts as none. The count also goes to the new copy on its
// command line ("-r,3"), and each copy takes the larger of the two: a data
// folder that cannot be read or written (a folder in the file's place, a
// read-only or full disk) never makes restarts in a row go at once.
#pragma once

#include <string>
#include <string_view>

#include "win32/wintypes.h"

namespace kt::console {

inline constexpr char kRestartsFile[] = "restarts.dat";
// The pause after the first restart in a row, and the longest pause.
inline constexpr DWORD kRestartPauseFirstMs = 5'000;
inline constexpr DWORD kRestartPauseMaxMs = 300'000;
// The count stored never goes above this (the pause stopped growing long before).
inline constexpr int kRestartsCountMax = 1'000;
// A log-in that stays up this long without a loss forgets the restarts in a row.
inline constexpr UINT kLastingLogInMs = 180'000;

// The file's path in the data folder.
std::string RestartsFilePath();
// The restarts in a row the file records; 0 when it holds none.
int RestartsInARow();
// The pause before the next restart when `restarts` went before it in a row.
DWORD RestartPauseMs(int restarts);
// Stores `restarts` (capped at kRestartsCountMax) whole or not at all, 0600
// when the file is new; false (logged) when it cannot be written.
bool StoreRestartsInARow(int restarts);
// Removes the file; true when there was one to forget.
bool ForgetRestartsInARow();

// The restarts in a row the command line of a restarted copy carries: 0 for
// a line that is not a restart or is "-r" alone; for "-r,<digits>" their
// value, at most kRestartsCountMax; anything else after "-r," is logged and
// counts as kRestartsCountMax (a damaged count never makes a restart go at once).
int RestartsCarried(std::string_view line);
// The new copy's command line: "-r," and `restarts` (capped at kRestartsCountMax).
std::string RestartCommandLine(int restarts);

}  // namespace kt::console
