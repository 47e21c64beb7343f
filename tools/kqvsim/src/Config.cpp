/*
 * Reads the simulator's sectioned key = value text into a Config and answers lookups on it.
 * parse_config hands the text to a Parser that walks it line by line. A section header finishes
 * any pending account and installs a map of setters, each of which checks one value and stores it
 * in the Config being built; [numbers] and [site] keys go through their own checks instead.
 * Parsing fills a fresh Config and moves it into the caller's only on success, so a failed parse
 * leaves `out` as it was, and `error` names the file and line. load_config reads a file of at most
 * 1 MiB and parses it.
 */
#include "Config.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

#include "Fields.h"

namespace kqvsim {
namespace {

// These limits bound memory and the length of each value. The failure messages spell the limits
// out in words, so changing a limit here means changing its message too.
constexpr size_t kMaxFileBytes = 1 << 20;
constexpr size_t kMaxLineBytes = 1024;
constexpr size_t kMaxText = 128;
constexpr size_t kMaxAccounts = 1000;
constexpr size_t kMaxNumbers = 10000;
constexpr int kMaxDelayMs = 600000;

// Strips spaces and tabs at both ends and a '\r' at the end, so a file with CRLF line ends parses
// like one with LF ends.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// True when the length lies in [min, max] and every character passes `ok`; with min 0, the empty
// string passes.
bool all_of(std::string_view s, size_t min, size_t max, const std::function<bool(char)>& ok) {
  return s.size() >= min && s.size() <= max && std::all_of(s.begin(), s.end(), ok);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_lower_alnum(char c) { return is_digit(c) || (c >= 'a' && c <= 'z'); }
bool is_alnum(char c) { return is_lower_alnum(c) || (c >= 'A' && c <= 'Z'); }

// Values that go into answers as fields: no field separator, nothing unprintable.
bool is_field_text(std::string_view s) {
  return all_of(s, 0, kMaxText,
                [](char c) { return c != ',' && static_cast<unsigned char>(c) >= 0x20 && c != 0x7f; });
}

bool parse_line_kind(std::string_view s, LineKind& out) {
  static const std::pair<std::string_view, LineKind> kinds[] = {
      {"answer", LineKind::Answer}, {"ringout", LineKind::RingOut}, {"busy", LineKind::Busy},
      {"fail", LineKind::Fail},     {"refuse", LineKind::Refuse},   {"linebusy", LineKind::LineBusy}};
  for (const auto& [name, kind] : kinds) {
    if (s == name) {
      out = kind;
      return true;
    }
  }
  return false;
}

// One key of a section: stores the value or returns why it cannot.
using Setter = std::function<std::string(std::string_view)>;

// The setter keeps a reference to `field`, so that int must outlive it. The field is written only
// when the text parses as an int within [min, max] inclusive; otherwise it keeps its earlier
// value.
Setter int_in(int& field, int min, int max) {
  return [&field, min, max](std::string_view v) -> std::string {
    int n = 0;
    if (!parse_int(v, n) || n < min || n > max) {
      return "expects a whole number from " + std::to_string(min) + " to " + std::to_string(max);
    }
    field = n;
    return {};
  };
}

Setter field_text(std::string& field) {
  return [&field](std::string_view v) -> std::string {
    if (!is_field_text(v)) return "expects at most 128 printable characters without ','";
    field = v;
    return {};
  };
}

// Holds references to the caller's name, output and error strings. Each setter in setters_ points
// into out_ or account_, and all of them are replaced at every section header.
class Parser {
 public:
  Parser(const std::string& name, Config& out, std::string& error) : name_(name), out_(out), error_(error) {}

  // Lines are counted from 1 so that errors carry the line of the fault. A last line without '\n'
  // is still read, and the final account is finished once the text runs out, because no later
  // header would finish it.
  bool run(std::string_view text) {
    size_t start = 0;
    while (start < text.size()) {
      ++line_no_;
      size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      std::string_view line = text.substr(start, end - start);
      start = end + 1;
      // The length is checked before trimming, so trailing blanks count toward the 1024.
      if (line.size() > kMaxLineBytes) return fail("line longer than 1024 characters");
      if (line.find('\0') != std::string_view::npos) return fail("NUL character");
      line = trim(line);
      if (line.empty() || line.front() == '#' || line.front() == ';') continue;
      if (!(line.front() == '[' ? section(line) : entry(line))) return false;
    }
    return finish_account();
  }

 private:
  // Always returns false, so callers can write return fail(...). The message is prefixed with the
  // name and line, as in "fuzz:3: ...".
  bool fail(const std::string& what) {
    error_ = name_ + ":" + std::to_string(line_no_) + ": " + what;
    return false;
  }

  // Every header clears seen_keys_ and the setters, even a repeated one. So a [server], [delays]
  // or [versions] header given again lets its keys be set again, and the later value wins.
  bool section(std::string_view line) {
    if (line.back() != ']') return fail("a section header ends with ']'");
    // The previous account is finished before section_, section_line_ and seen_keys_ are
    // overwritten, because its missing-key check and its error message read them.
    if (!finish_account()) return false;
    const std::string_view inner = trim(line.substr(1, line.size() - 2));
    seen_keys_.clear();
    setters_.clear();
    section_ = std::string(inner);
    section_line_ = line_no_;
    if (inner == "server") {
      server_setters();
    } else if (inner == "delays") {
      Delays& d = out_.delays;
      for (auto [key, field] : {std::pair<const char*, int*>{"ring", &d.ring},
                                {"answer", &d.answer},
                                {"ringout", &d.ringout},
                                {"busy", &d.busy},
                                {"fail", &d.fail},
                                {"drop", &d.drop}}) {
        setters_[key] = int_in(*field, 0, kMaxDelayMs);
      }
    } else if (inner == "versions") {
      for (int i = 0; i < 4; ++i)
        setters_["v" + std::to_string(i + 1)] = field_text(out_.versions[size_t(i)]);
      setters_["mandatory"] = int_in(out_.mandatory, 0, 1);
    } else if (inner == "callrequest") {
      // A second [callrequest] header fails. The first one creates the settings with their
      // defaults, so a header with no keys still makes call_request present.
      if (out_.call_request) return fail("[callrequest] given twice");
      out_.call_request = CallRequestSettings{};
      CallRequestSettings& c = *out_.call_request;
      setters_["mode"] = [&c](std::string_view v) -> std::string {
        int code = 0;
        if (v == "normal") {
          c.mode = CallRequestMode::Normal;
        } else if (v == "nophrase") {
          c.mode = CallRequestMode::NoPhrase;
        } else if (v == "stall") {
          c.mode = CallRequestMode::Stall;
        } else if (v.substr(0, 7) == "status " && parse_int(trim(v.substr(7)), code) && code >= 200 &&
                   code <= 599) {
          c.mode = CallRequestMode::Status;
          c.code = code;
        } else {
          return "expects 'normal', 'nophrase', 'stall' or 'status <200-599>'";
        }
        return {};
      };
    } else if (inner == "numbers" || inner == "site") {
      // keys are numbers or paths: handled in entry()
    } else if (inner.substr(0, 7) == "account" && inner.size() > 7 && (inner[7] == ' ' || inner[7] == '\t')) {
      return account_section(trim(inner.substr(7)));
    } else {
      return fail("unknown section [" + section_ + "]");
    }
    return true;
  }

  void server_setters() {
    ServerSettings& s = out_.server;
    setters_["host"] = [&s](std::string_view v) -> std::string {
      // Accepts letters, digits, '.', '-' and ':', so both names and addresses written with ':'
      // pass; nothing else about the syntax is checked.
      if (!all_of(v, 1, 253, [](char c) { return is_alnum(c) || c == '.' || c == '-' || c == ':'; })) {
        return "expects a host name or address";
      }
      s.host = v;
      return {};
    };
    setters_["port"] = int_in(s.port, 1, 65535);
    setters_["domain"] = [&s](std::string_view v) -> std::string {
      if (!all_of(v, 1, 253, [](char c) { return is_lower_alnum(c) || c == '.' || c == '-'; })) {
        return "expects a lower-case domain name";
      }
      s.domain = v;
      return {};
    };
    setters_["tls"] = [&s](std::string_view v) -> std::string {
      if (v != "direct" && v != "plain") return "expects 'direct' or 'plain'";
      s.tls = v == "direct";
      return {};
    };
    setters_["ca_file"] = [&s](std::string_view v) -> std::string {
      if (v.empty() || v.size() > 4096) return "expects a file path";
      s.ca_file = v;
      return {};
    };
    setters_["password"] = [&s](std::string_view v) -> std::string {
      if (v.empty() || v.size() > kMaxText) return "expects 1 to 128 characters";
      s.password = v;
      return {};
    };
  }

  // Rejects a label that is already used, and rejects an account beyond the 1000th, before
  // starting a new pending account. Its values collect in account_ and reach out_.accounts only in
  // finish_account.
  bool account_section(std::string_view label) {
    if (!all_of(label, 1, 32, [](char c) { return is_lower_alnum(c) || c == '_'; })) {
      return fail("an account label is 1 to 32 of a-z, 0-9 and '_'");
    }
    for (const Account& a : out_.accounts) {
      if (a.label == label) return fail("account '" + std::string(label) + "' given twice");
    }
    if (out_.accounts.size() >= kMaxAccounts) return fail("more than 1000 accounts");
    account_ = Account{};
    account_.label = label;
    in_account_ = true;
    Account& a = account_;
    setters_["user"] = [&a](std::string_view v) -> std::string {
      if (!all_of(v, 1, 64, [](char c) { return is_lower_alnum(c) || c == '.' || c == '_' || c == '-'; })) {
        return "expects 1 to 64 of a-z, 0-9, '.', '_' and '-'";
      }
      a.user = v;
      return {};
    };
    setters_["passcode"] = [&a](std::string_view v) -> std::string {
      if (!all_of(v, 1, 64, is_alnum)) return "expects 1 to 64 letters and digits";
      a.passcode = v;
      return {};
    };
    setters_["userid"] = int_in(a.userid, 0, 2147483647);
    setters_["reseller"] = int_in(a.reseller, -2147483647, 2147483647);
    setters_["maxports"] = int_in(a.maxports, 0, 255);
    setters_["email"] = field_text(a.email);
    setters_["intl"] = int_in(a.intl, 0, 1);
    setters_["phone"] = field_text(a.phone);
    setters_["pin"] = [&a](std::string_view v) -> std::string {
      if (!all_of(v, 4, 14, [](char c) { return c >= '0' && c <= '9'; })) return "expects 4 to 14 digits";
      a.pin = v;
      return {};
    };
    setters_["pin_text2"] = field_text(a.pin_text2);
    setters_["pin_flag3"] = int_in(a.pin_flag3, -2147483647, 2147483647);
    setters_["pin_text4"] = field_text(a.pin_text4);
    setters_["pin_value6"] = int_in(a.pin_value6, -2147483647, 2147483647);
    for (size_t i = 0; i < 4; ++i) {
      // An account's versions and mandatory flag are optionals, set only when given, so
      // versions_for can tell an override from an unset value. The text is checked in a temporary
      // first, so a bad value leaves the optional empty.
      setters_["v" + std::to_string(i + 1)] = [&a, i](std::string_view v) -> std::string {
        std::string text;
        if (const std::string why = field_text(text)(v); !why.empty()) return why;
        a.versions[i] = text;
        return {};
      };
    }
    setters_["mandatory"] = [&a](std::string_view v) -> std::string {
      int n = 0;
      if (const std::string why = int_in(n, 0, 1)(v); !why.empty()) return why;
      a.mandatory = n;
      return {};
    };
    return true;
  }

  // Errors here point at the account's header line, not the current line. user, passcode and
  // userid are required, and a user that matches an earlier account's user apart from letter case
  // is rejected.
  bool finish_account() {
    if (!in_account_) return true;
    in_account_ = false;
    const std::string where = name_ + ":" + std::to_string(section_line_) + ": [" + section_ + "] ";
    for (const char* key : {"user", "passcode", "userid"}) {
      if (!seen_keys_.count(key)) {
        error_ = where + "lacks '" + key + "'";
        return false;
      }
    }
    if (out_.find_account(account_.user)) {
      error_ = where + "repeats the user '" + account_.user + "'";
      return false;
    }
    out_.accounts.push_back(std::move(account_));
    return true;
  }

  // Splits at the first '=', so a value may itself contain '='. A key repeated within one section
  // fails, in [numbers] and [site] too, before its value is checked.
  bool entry(std::string_view line) {
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) return fail("expected 'key = value' or '[section]'");
    const std::string key(trim(line.substr(0, eq)));
    const std::string_view value = trim(line.substr(eq + 1));
    if (section_.empty()) return fail("'" + key + "' outside a section");
    if (!seen_keys_.insert(key).second) return fail("'" + key + "' given twice in [" + section_ + "]");
    if (section_ == "numbers") return number(key, value);
    if (section_ == "site") return site_path(key, value);
    const auto it = setters_.find(key);
    if (it == setters_.end()) return fail("unknown key '" + key + "' in [" + section_ + "]");
    const std::string why = it->second(value);
    if (!why.empty()) return fail("'" + key + "' " + why);
    return true;
  }

  // The kind is checked first, so a bad kind is reported even when the key is also bad. 'default'
  // sets the kind for every number that is not listed.
  bool number(const std::string& key, std::string_view value) {
    LineKind kind;
    if (!parse_line_kind(value, kind)) {
      return fail("'" + key + "' expects answer, ringout, busy, fail, refuse or linebusy");
    }
    if (key == "default") {
      out_.default_line = kind;
      return true;
    }
    if (!all_of(key, 1, 32, is_digit)) return fail("a number is 1 to 32 digits, or 'default'");
    if (out_.numbers.size() >= kMaxNumbers) return fail("more than 10000 numbers");
    out_.numbers[key] = kind;
    return true;
  }

  // "/<path> = <kind> <argument>"
  bool site_path(const std::string& key, std::string_view value) {
    // The path must start with '/', have at least one more character, and contain neither '..' nor
    // '//'. For example, '/a/b.gif' passes, while '/a/../b' and '/' fail.
    const bool path_ok =
        all_of(key, 2, 200,
               [](char c) { return is_alnum(c) || c == '/' || c == '.' || c == '_' || c == '-'; }) &&
        key.front() == '/' && key.find("..") == std::string::npos && key.find("//") == std::string::npos;
    if (!path_ok) return fail("a site path is '/' and up to 200 of a-z, A-Z, 0-9, '/', '.', '_', '-'");
    if (out_.site.size() >= 100) return fail("more than 100 site paths");
    // The kind is the text before the first space or tab, and the argument is the trimmed rest:
    // 'file a.gif' gives kind 'file' and target 'a.gif'.
    const size_t space = value.find_first_of(" \t");
    const std::string_view kind = value.substr(0, space);
    const std::string_view arg =
        space == std::string_view::npos ? std::string_view() : trim(value.substr(space));
    SitePath p;
    p.path = key;
    static const std::pair<std::string_view, SiteKind> file_kinds[] = {{"file", SiteKind::File},
                                                                       {"badsig", SiteKind::BadSignature},
                                                                       {"nosig", SiteKind::NoSignature},
                                                                       {"cut", SiteKind::Cut},
                                                                       {"stall", SiteKind::Stall}};
    bool known = false;
    for (const auto& [name, k] : file_kinds) {
      if (kind != name) continue;
      known = true;
      // A file argument is a single name of up to 64 characters, with no '/' and no leading '.',
      // so '..' and paths through folders are refused.
      if (!all_of(arg, 1, 64, [](char c) { return is_alnum(c) || c == '.' || c == '_' || c == '-'; }) ||
          arg.front() == '.') {
        return fail("'" + key + "' expects the name of a file in the site folder");
      }
      p.kind = k;
      p.target = arg;
    }
    if (kind == "status") {
      known = true;
      p.kind = SiteKind::Status;
      if (!parse_int(arg, p.code) || p.code < 200 || p.code > 599) {
        return fail("'" + key + "' status expects a code from 200 to 599");
      }
    } else if (kind == "redirect") {
      known = true;
      p.kind = SiteKind::Redirect;
      if (!all_of(arg, 1, 512, [](char c) { return c > 0x20 && c < 0x7f; })) {
        return fail("'" + key + "' redirect expects an address");
      }
      p.target = arg;
    }
    if (!known) return fail("'" + key + "' expects file, badsig, nosig, cut, stall, status or redirect");
    // seen_keys_ catches a repeat only inside one [site] section; this loop also catches a path
    // given again under a later [site] header.
    for (const SitePath& other : out_.site) {
      if (other.path == p.path) return fail("'" + key + "' given twice in [site]");
    }
    out_.site.push_back(std::move(p));
    return true;
  }

  const std::string& name_;
  Config& out_;
  std::string& error_;
  int line_no_ = 0;
  std::string section_;
  int section_line_ = 0;
  std::map<std::string, Setter> setters_;
  std::set<std::string> seen_keys_;
  // The account being read. It is moved into out_.accounts by finish_account, and in_account_
  // tells whether one is still pending.
  Account account_;
  bool in_account_ = false;
};

// Compares the lengths and then each character, with ASCII A-Z folded to lower case: 'Alice'
// matches 'alice', but 'alice' does not match 'alice2'.
bool same_user(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
    return lower(x) == lower(y);
  });
}

}  // namespace

// Gives the same names that parse_line_kind accepts, so a name written back parses to the same
// kind.
const char* line_kind_name(LineKind kind) {
  switch (kind) {
    case LineKind::Answer:
      return "answer";
    case LineKind::RingOut:
      return "ringout";
    case LineKind::Busy:
      return "busy";
    case LineKind::Fail:
      return "fail";
    case LineKind::Refuse:
      return "refuse";
    case LineKind::LineBusy:
      return "linebusy";
  }
  return "?";
}

// Returns the first account whose user matches apart from letter case. finish_account rejects such
// a repeat, so in a parsed Config at most one account matches.
const Account* Config::find_account(std::string_view user) const {
  for (const Account& a : accounts) {
    if (same_user(a.user, user)) return &a;
  }
  return nullptr;
}

// Starts from the global versions and mandatory flag and replaces each one the account gave; a
// null account gets the global answer unchanged.
VersionAnswer Config::versions_for(const Account* account) const {
  VersionAnswer answer{versions, mandatory};
  if (!account) return answer;
  for (size_t i = 0; i < 4; ++i) {
    if (account->versions[i]) answer.versions[i] = *account->versions[i];
  }
  if (account->mandatory) answer.mandatory = *account->mandatory;
  return answer;
}

LineKind Config::line_for(std::string_view number) const {
  const auto it = numbers.find(number);
  return it == numbers.end() ? default_line : it->second;
}

bool parse_config(std::string_view text, const std::string& name, Config& out, std::string& error) {
  Config fresh;
  Parser parser(name, fresh, error);
  if (!parser.run(text)) return false;
  out = std::move(fresh);
  return true;
}

bool load_config(const std::string& path, Config& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot be read";
    return false;
  }
  std::string text;
  char buf[8192];
  // Reads in 8 KiB blocks and uses gcount to take the partial last block. The size check after
  // each block stops the read once the text passes 1 MiB.
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    text.append(buf, size_t(in.gcount()));
    if (text.size() > kMaxFileBytes) {
      error = path + ": larger than 1 MiB";
      return false;
    }
  }
  // A short final read sets eof and fail but not bad, so only a real read error reaches this
  // branch.
  if (in.bad()) {
    error = path + ": read error";
    return false;
  }
  return parse_config(text, path, out, error);
}

}  // namespace kqvsim
