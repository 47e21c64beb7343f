// The simulator's configuration file (format: tools/kqvsim/README.md).
//
//   [server]            host, port, domain, tls (direct|plain), ca_file, password
//   [delays]            ring, answer, ringout, busy, fail, drop (milliseconds)
//   [versions]          v1..v4 (the version answer's fields 1..4), mandatory
//   [numbers]           <digits> = answer|ringout|busy|fail|refuse|linebusy; default = ...
//   [account <label>]   user, passcode, userid, reseller, maxports, email, intl, phone,
//                       pin_text2, pin_flag3, pin_text4, pin_value6,
//                       v1..v4, mandatory (this account's version answer)
//   [site]              /<path> = file|badsig|nosig|cut|stall <name>, status <code>,
//                       redirect <url> (the HTTPS update site)
//   [callrequest]       mode = normal|nophrase|stall|status <code> (the HTTPS call-request
//                       endpoint; accounts give it their `pin`)
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kqvsim {

// What a dialled number does.
enum class LineKind {
  Answer,    // rings, then connects
  RingOut,   // rings, then the call ends unanswered
  Busy,      // reports busy
  Fail,      // reports a call error
  Refuse,    // the dial answer itself refuses the call (result -1)
  LineBusy,  // the dial answer itself says busy (result 17)
};

const char* line_kind_name(LineKind kind);

struct Account {
  std::string label;     // names the account in the rig env file (RIG_ACCOUNT_<LABEL>)
  std::string user;      // Jabber user: the user id the client logs in with
  std::string passcode;  // also the Jabber password
  int userid = 0;        // answered by the account check; 0 refuses the account
  int reseller = 0;
  int maxports = 0;
  std::string email;
  int intl = 0;
  std::string phone;
  std::string pin;  // the moderator's PIN for the call request (4 to 14 digits); empty: none
  std::string pin_text2;
  int pin_flag3 = 0;
  std::string pin_text4;
  int pin_value6 = 0;
  // Overrides of [versions] for this account; unset fields keep [versions].
  std::array<std::optional<std::string>, 4> versions;
  std::optional<int> mandatory;
};

// What the update site does for a path.
enum class SiteKind {
  File,          // the file, and its signature at path + ".sig"
  BadSignature,  // the file, and a signature that does not match it
  NoSignature,   // the file; path + ".sig" is not found
  Cut,           // Content-Length of the whole file, half of it sent, then the connection closed
  Stall,         // headers and half of the file, then nothing until the client goes
  Status,        // only the status code `code`
  Redirect,      // 302 to `target`
};

struct SitePath {
  std::string path;  // "/..." as requested
  SiteKind kind = SiteKind::File;
  std::string target;  // the file's name in the site folder, or the redirect's URL
  int code = 0;        // SiteKind::Status
};

// What the call-request endpoint does.
enum class CallRequestMode {
  Normal,    // checks the form and the PIN, calls back through the line kinds
  NoPhrase,  // 200 with a text that has none of the phrases
  Stall,     // reads the request and never answers
  Status,    // only the status code `code`
};

struct CallRequestSettings {
  CallRequestMode mode = CallRequestMode::Normal;
  int code = 0;  // CallRequestMode::Status
};

// The version answer's fields: v1..v4 and the mandatory flag.
struct VersionAnswer {
  std::array<std::string, 4> versions;
  int mandatory = 0;
};

struct Delays {      // milliseconds
  int ring = 20;     // dial answered -> ringing
  int answer = 30;   // ringing -> connected
  int ringout = 50;  // ringing -> call ended (no answer)
  int busy = 20;     // dial answered -> busy
  int fail = 20;     // dial answered -> call error
  int drop = 10;     // drop request, or the end of a call that ended by itself -> leg dropped
};

struct ServerSettings {  // empty texts and port 0: not given
  std::string host;
  int port = 0;
  std::string domain;
  bool tls = true;  // direct TLS; false: plain
  std::string ca_file;
  std::string password;
};

struct Config {
  ServerSettings server;
  Delays delays;
  std::vector<Account> accounts;
  std::map<std::string, LineKind, std::less<>> numbers;
  LineKind default_line = LineKind::Answer;
  std::array<std::string, 4> versions{"1.0.0.0", "1.0.0.0", "1.0.0.0", "1.0.0.0"};
  int mandatory = 0;
  std::vector<SitePath> site;                       // empty: no update site
  std::optional<CallRequestSettings> call_request;  // set by a [callrequest] section

  // The version answer for `account` (nullptr: the [versions] section).
  VersionAnswer versions_for(const Account* account) const;
  // The account whose Jabber user is `user` (compared without regard to case).
  const Account* find_account(std::string_view user) const;
  LineKind line_for(std::string_view number) const;
};

// Parses a whole configuration text; `name` prefixes error messages, which
// give the line number ("e2e.conf:12: unknown key 'x' in [delays]").
bool parse_config(std::string_view text, const std::string& name, Config& out, std::string& error);

// Reads and parses a file of at most 1 MiB.
bool load_config(const std::string& path, Config& out, std::string& error);

}  // namespace kqvsim
