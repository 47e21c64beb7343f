/*
 * Keeps the number of restarts in a row, both in a small file in the data folder and on the
 * restart command line, and turns that number into a pause before the next start. RestartsInARow
 * reads the file and counts a missing, unreadable or malformed file as zero. StoreRestartsInARow
 * writes the clamped count, and ForgetRestartsInARow deletes the file. RestartsCarried and
 * RestartCommandLine read and build the same count on the command line, as the restart command,
 * one separator, then digits. RestartPauseMs doubles the first pause for each further restart, up
 * to its cap.
 */
#include "console/RestartPause.h"

#include <algorithm>
#include <string_view>

#include "client/CommandLine.h"
#include "client/LogMessage.h"
#include "qvshared/QvContracts.h"
#include "win32/files.h"

namespace kt::console {
namespace {

// The file is a handful of digits: anything longer is not ours.
constexpr std::size_t kRestartsFileMax = 16;

// The count in `text` ("<digits>\n"); -1 when it holds anything else.
int ParseCount(std::string_view text) {
  // The closing newline is required and at most four digits may come before it: "12\n" gives 12,
  // while "12" and "12345\n" give -1, so the count cannot overflow.
  if (!text.ends_with('\n')) return -1;
  text.remove_suffix(1);
  if (text.empty() || text.size() > 4) return -1;
  int count = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return -1;
    count = count * 10 + (c - '0');
  }
  return count <= kRestartsCountMax ? count : -1;
}

}  // namespace

std::string RestartsFilePath() {
  return kt::files::JoinPath(kt::client::DataFolder().string(), kRestartsFile);
}

int RestartsInARow() {
  const std::string file = RestartsFilePath();
  std::string text;
  const kt::files::DataFileState state = kt::files::ReadDataFile(file, kRestartsFileMax, text);
  if (state == kt::files::DataFileState::kMissing) return 0;
  if (state != kt::files::DataFileState::kRegular) {
    LogMessage("@E %s %s; it counts no restart (RestartsInARow())", file.c_str(),
               kt::files::DataFileProblem(state, kRestartsFileMax).c_str());
    return 0;
  }
  const int count = ParseCount(text);
  if (count < 0) {
    LogMessage("@E %s does not hold a count of restarts; it counts no restart (RestartsInARow())",
               file.c_str());
    return 0;
  }
  return count;
}

DWORD RestartPauseMs(int restarts) {
  if (restarts <= 0) return 0;
  DWORD pause = kRestartPauseFirstMs;
  // Doubling stops once the pause reaches the cap, and min trims the last step: with restarts at 3
  // the pause is four times the first one, or the cap if that is smaller.
  for (int i = 1; i < restarts && pause < kRestartPauseMaxMs; ++i) pause *= 2;
  return std::min(pause, kRestartPauseMaxMs);
}

bool StoreRestartsInARow(int restarts) {
  const std::string file = RestartsFilePath();
  const std::string text = std::to_string(std::clamp(restarts, 0, kRestartsCountMax)) + "\n";
  if (kt::files::WriteWholeFile(file, text, 0600)) return true;
  LogMessage(
      "@E Cannot write %s (error %lu); the count goes on the command line only (StoreRestartsInARow())",
      file.c_str(), static_cast<unsigned long>(GetLastError()));
  return false;
}

bool ForgetRestartsInARow() {
  const std::string file = RestartsFilePath();
  if (DeleteFile(file.c_str())) return true;
  // A missing file or folder is the usual case when nothing was stored, so it is not logged; false
  // comes back either way, so false means only that nothing was removed.
  if (GetLastError() != ERROR_FILE_NOT_FOUND && GetLastError() != ERROR_PATH_NOT_FOUND) {
    LogMessage("@E Cannot remove %s (error %lu) (ForgetRestartsInARow())", file.c_str(),
               static_cast<unsigned long>(GetLastError()));
  }
  return false;
}

int RestartsCarried(std::string_view line) {
  if (!kt::client::IsRestartCommand(line)) return 0;
  // sizeof counts the literal's terminator, hence the minus one; with nothing after the command,
  // it carries no count and counts as zero.
  line.remove_prefix(sizeof QV_COMMAND_LINE_RESTART - 1);
  if (line.empty()) return 0;
  line.remove_prefix(1);  // the comma
  // A damaged count is taken as the maximum rather than zero, so the longest pause follows.
  if (line.empty() || line.find_first_not_of("0123456789") != std::string_view::npos) {
    LogMessage("@E The command line's count of restarts is damaged; it counts as %d (RestartsCarried())",
               kRestartsCountMax);
    return kRestartsCountMax;
  }
  int count = 0;
  for (const char c : line) {
    count = count * 10 + (c - '0');
    // Stopping at the cap inside the loop keeps count from overflowing, however many digits
    // follow.
    if (count >= kRestartsCountMax) return kRestartsCountMax;
  }
  return count;
}

std::string RestartCommandLine(int restarts) {
  return std::string(QV_COMMAND_LINE_RESTART) + QV_COMMAND_LINE_SEPARATOR +
         std::to_string(std::clamp(restarts, 0, kRestartsCountMax));
}

}  // namespace kt::console
