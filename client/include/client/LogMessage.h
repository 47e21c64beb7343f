// The client's one log: "KQV.LOG" in the per-user data folder, with lines
// marked "@E" copied to "ERROR.LOG". "KQV.LOG" starts afresh once its first
// line is a week old. Both hold dialled numbers and contact ids: they are
// private to the user (files 0600 in a 0700 folder, never reached through a
// symbolic link). Every failure is silent.
#pragma once

#include <filesystem>
#include <string_view>

// Appends one time-stamped line. Texts beginning "DEBUG:" are dropped. Control
// characters in the text (below 0x20) are written as "\xNN", so that a
// logged outside text can never start a line of its own. Callable from any
// thread; whole calls are serialised.
void LogMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

namespace kt::client {

// The per-user data folder: "Tessaroval" in the user's application-data folder.
std::filesystem::path DataFolder();

// A calendar date as the log's first line carries it.
struct LogDate {
  int year = 0;
  int month = 0;
  int day = 0;
};

// Reads "YYYY/MM/DD" from the text before the first space of `first_line`
// (missing parts read as 0). False when the date is outside 2002..3000,
// month 1..12, day 1..31: such a file is never restarted.
bool ReadLogDate(std::string_view first_line, LogDate& date);

// The weekly restart rule: true when a log whose first line is dated `first`
// is to be deleted on `today`.
bool LogIsStale(const LogDate& first, const LogDate& today);

}  // namespace kt::client
