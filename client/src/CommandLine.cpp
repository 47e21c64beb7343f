/*
 * Turns one command line of separator-delimited tokens into a PendingRequest. ParseCommandLine
 * resets the request and splits the line with SplitCommandLine. It rejects an empty result or any
 * overlong token, then picks a handler by the first token: the dial-link prefix, a view-recordings
 * marker anywhere in it, or the command number that LeadingNumber reads from it. Each handler
 * checks its exact token count, sets request.kind and copies only the fields that pass validation.
 * A false return means the request is denied.
 */
#include "client/CommandLine.h"

#include <climits>

#include "client/LogMessage.h"
#include "client/Validation.h"

namespace kt::client {
namespace {

// sizeof on a character array counts its terminating null, so one is subtracted to get the
// prefix's character count.
constexpr std::size_t kDialLinkPrefixLength = sizeof QV_DIAL_LINK_PREFIX - 1;
constexpr char kDenied[] = "Invalid number of arguments; request denied";

bool IsNoId(std::string_view token) { return token == QV_COMMAND_LINE_NO_ID; }

// The same set as the C locale's isspace, without depending on locale or on whether char is
// signed.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// "qvc://<number>[/...]": the number without the prefix and trailing slashes.
bool ParseDialLink(const std::vector<std::string>& tokens, PendingRequest& request) {
  LogMessage("Zentrimax protocol request: %s", tokens[0].c_str());
  if (tokens.size() > 1) {
    LogMessage("%s", kDenied);
    return false;
  }
  std::string_view number(tokens[0]);
  // Safe only because ParseCommandLine has already matched the prefix before calling this.
  number.remove_prefix(kDialLinkPrefixLength);
  while (!number.empty() && number.back() == '/') number.remove_suffix(1);
  // The limit applies after trailing slashes are stripped, so they never count toward
  // QV_DIAL_LINK_NUMBER_MAX; an overlong number is denied without a log line.
  if (number.size() > QV_DIAL_LINK_NUMBER_MAX) return false;
  request.kind = kDialNumber;
  CopyField(request.number, number);
  return true;
}

bool ParseViewRecordings(const std::vector<std::string>& tokens, CommandLineRole role,
                         PendingRequest& request) {
  LogMessage(
      role == CommandLineRole::kPrimary ? "View recordings request: %s" : "MSG_VIEW_RECORDING request: %s",
      tokens[0].c_str());
  if (tokens.size() != 1) {
    LogMessage("%s", kDenied);
    return false;
  }
  request.kind = kViewRecordings;
  return true;
}

// An entry id: printable text of at most 255 characters.
bool UsableEntryId(std::string_view token) {
  return ValidateText(token) == kValid && token.size() <= QV_COMMAND_LINE_EID_MAX;
}

// A store id worth keeping: printable, at most 511 characters, not "0".
bool UsableStoreId(std::string_view token) {
  return ValidateText(token) == kValid && token.size() <= QV_COMMAND_LINE_SID_MAX && !IsNoId(token);
}

bool ParseAddContact(const std::vector<std::string>& tokens, PendingRequest& request) {
  LogMessage("CMD_ADD_CONTACT request: %s", tokens[0].c_str());
  if (tokens.size() != 3) {
    LogMessage("%s", kDenied);
    return false;
  }
  // A bad entry id denies the whole request, while a bad store id is just left out.
  if (!UsableEntryId(tokens[1])) return false;
  request.kind = kAddContact;
  // The no-id token passes as an entry id but leaves eid empty, and then the store id is ignored
  // as well.
  if (!IsNoId(tokens[1])) {
    CopyField(request.eid, tokens[1]);
    if (UsableStoreId(tokens[2])) CopyField(request.sid, tokens[2]);
  }
  return true;
}

bool ParseDialContact(const std::vector<std::string>& tokens, CommandLineRole role, PendingRequest& request) {
  LogMessage("CMD_START_SESSION request: %s", tokens[0].c_str());
  if (tokens.size() != 4) {
    if (role == CommandLineRole::kPrimary) {
      LogMessage("Invalid number of arguments (%d); request denied", static_cast<int>(tokens.size()));
    } else {
      LogMessage("%s", kDenied);
    }
    return false;
  }
  if (!UsableEntryId(tokens[1])) return false;
  request.kind = kDialContact;
  if (!IsNoId(tokens[1])) CopyField(request.eid, tokens[1]);
  // A type too large for an int is no type.
  if (ValidateDigits(tokens[2]) == kValid) {
    const int type = LeadingNumber(tokens[2]);
    // LeadingNumber clamps overflow to INT_MAX, so that value stands for too large; number_type
    // otherwise keeps its reset value.
    if (type != INT_MAX) request.number_type = type;
  }
  // Unlike add-contact, the store id is kept even when the entry id is the no-id token.
  if (UsableStoreId(tokens[3])) CopyField(request.sid, tokens[3]);
  return true;
}

bool ParseActSelection(const std::vector<std::string>& tokens, PendingRequest& request) {
  LogMessage("ACT inspector request: %s", tokens[0].c_str());
  if (tokens.size() != 1) {
    LogMessage("%s", kDenied);
    return false;
  }
  request.kind = kActSelection;
  return true;
}

}  // namespace

bool IsRestartCommand(std::string_view line) {
  const std::string_view restart(QV_COMMAND_LINE_RESTART);
  if (!line.starts_with(restart)) return false;
  line.remove_prefix(restart.size());
  // The keyword must be the whole first token: it must be followed by the end of the line or the
  // separator, so a longer word with the same start does not match.
  return line.empty() || line.front() == QV_COMMAND_LINE_SEPARATOR;
}

// Empty tokens from adjacent, leading or trailing separators are dropped; with ',' as separator,
// "a,,b," gives "a" and "b".
std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> tokens;
  while (!line.empty()) {
    const std::size_t comma = line.find(QV_COMMAND_LINE_SEPARATOR);
    const std::string_view token = line.substr(0, comma);
    if (!token.empty()) tokens.emplace_back(token);
    // find returned npos, so substr took the rest of the line as the last token.
    if (comma == std::string_view::npos) break;
    line.remove_prefix(comma + 1);
  }
  return tokens;
}

// Like atoi: skips leading whitespace, takes an optional sign and the leading digits, and ignores
// anything after them, so "12abc" gives 12 and no digits gives 0. Overflow clamps: "99999999999"
// gives INT_MAX and "-99999999999" gives INT_MIN.
int LeadingNumber(std::string_view token) {
  std::size_t i = 0;
  while (i < token.size() && IsSpace(token[i])) ++i;
  bool negative = false;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
  long long value = 0;
  for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) {
    value = value * 10 + (token[i] - '0');
    // The check after each digit keeps the long long from growing more than one digit past
    // INT_MAX.
    if (value > INT_MAX) return negative ? INT_MIN : INT_MAX;
  }
  return static_cast<int>(negative ? -value : value);
}

bool ParseCommandLine(std::string_view line, CommandLineRole role, PendingRequest& request) {
  // The reset means no field from an earlier request survives, even on a denial.
  request = PendingRequest{};
  const std::vector<std::string> tokens = SplitCommandLine(line);
  if (tokens.empty()) {
    LogMessage("No valid arguments detected!");
    return false;
  }
  for (const std::string& token : tokens) {
    if (token.size() > kCommandLineTokenMax) {
      LogMessage("Invalid request: argument of %zu characters; request denied", token.size());
      return false;
    }
  }
  const std::string& first = tokens[0];
  // compare with a length: a first token shorter than the prefix compares unequal.
  if (first.compare(0, kDialLinkPrefixLength, QV_DIAL_LINK_PREFIX) == 0)
    return ParseDialLink(tokens, request);
  // A substring search, tested before the command number, so the marker anywhere in the first
  // token selects view recordings.
  if (first.find(QV_COMMAND_LINE_VIEWREC) != std::string::npos)
    return ParseViewRecordings(tokens, role, request);
  switch (LeadingNumber(first)) {
    case CMD_ADD_CONTACT:
      return ParseAddContact(tokens, request);
    case CMD_START_SESSION:
      return ParseDialContact(tokens, role, request);
    case QV_COMMAND_LINE_ACT_SELECTION:
      return ParseActSelection(tokens, request);
    default:
      LogMessage("Invalid request: %s; request denied", first.c_str());
      return false;
  }
}

}  // namespace kt::client
