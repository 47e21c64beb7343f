// The client's command line: the text after the program path, split at commas.
//
//   "-r" or "-r,<count>"               restart: take over from a running copy
//                                      (the count: restarts in a row so far)
//   "qvc://5551234567/"                a dial link (kind 102)
//   "...viewrec..."                    the recordings page (kind 101)
//   "30,<entry id>,<store id>"         add an Outlook contact (kind 30)
//   "20,<entry id>,<type>,<store id>"  dial one of a contact's numbers (kind 20)
//   "99"                               the contacts selected in ACT! (kind 99)
//
// An id of "0" means none. Anything else is refused: logged, never shown.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "client/PendingRequest.h"

namespace kt::client {

// Who parses: the copy that will run the main window, or a second copy that
// forwards the request. Only some log texts differ.
enum class CommandLineRole { kPrimary, kSecondary };

// The largest token the client reads; a longer one refuses the whole line.
inline constexpr std::size_t kCommandLineTokenMax = 511;

// True when the line is "-r", or "-r" and a comma followed by anything (the
// restarts in a row the copy that restarted carried: RestartPause.h).
bool IsRestartCommand(std::string_view line);

// The line's tokens: split at commas, empty tokens dropped.
std::vector<std::string> SplitCommandLine(std::string_view line);

// The value of the token's leading decimal number (after blanks and a sign,
// as the C library reads it); 0 when it has none, saturated at the int range.
int LeadingNumber(std::string_view token);

// Parses `line` into `request` (reset first) and logs what it found. Returns
// true when the line holds a usable request.
bool ParseCommandLine(std::string_view line, CommandLineRole role, PendingRequest& request);

}  // namespace kt::client
