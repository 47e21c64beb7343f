/*
 * Parses addresses and HTTP response text. SplitUrl cuts an address into views without copying,
 * and HostOf and OriginOf build on it. SchemeOf only looks for the first "://" and checks nothing
 * else. ParseStatusLine and FindHeader read a CRLF header block whose first line is the status
 * line, and names are compared with IEquals, which lowercases each byte through std::tolower.
 */
#include "inet_text.h"

#include <cctype>

namespace kt::inet {
namespace {

// The cast to unsigned char keeps std::tolower defined for bytes above 0x7f.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

std::string LowerCopy(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Lower(c);
  return out;
}

// Only spaces and tabs are trimmed; CR and LF stay.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

bool IEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// The scheme is compared ignoring case, so "HTTPS" also gives 443.
int DefaultPort(std::string_view scheme) {
  if (IEquals(scheme, "http")) return 80;
  if (IEquals(scheme, "https")) return 443;
  return 0;
}

bool SplitUrl(std::string_view url, UrlParts& parts) {
  // Cleared first, so nothing from an earlier call survives; on a false return, fields set before
  // the failing check stay filled.
  parts = UrlParts{};
  for (char c : url) {
    // Any space or control byte fails the whole address, even one inside the path or query.
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
  }
  const std::size_t colon = url.find("://");
  // colon == 0 means an empty scheme, as in "://host".
  if (colon == std::string_view::npos || colon == 0) return false;
  const std::string_view scheme = url.substr(0, colon);
  if (!std::isalpha(static_cast<unsigned char>(scheme[0]))) return false;
  for (char c : scheme) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
  }
  parts.scheme = scheme;
  std::string_view rest = url.substr(colon + 3);
  // The authority ends at the first '/', '?' or '#'; tail keeps the rest, starting with that
  // character.
  const std::size_t end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  const std::string_view tail = end == std::string_view::npos ? rest.substr(rest.size()) : rest.substr(end);
  // rfind keeps an earlier '@' inside the userinfo: "u:a@b@host" gives user "u", password "a@b".
  const std::size_t at = authority.rfind('@');
  if (at != std::string_view::npos) {
    const std::string_view info = authority.substr(0, at);
    const std::size_t sep = info.find(':');
    // Without ':' the whole userinfo is the user and password stays empty.
    parts.user = info.substr(0, sep);
    if (sep != std::string_view::npos) parts.password = info.substr(sep + 1);
    authority = authority.substr(at + 1);
  }
  std::string_view port;
  if (!authority.empty() && authority.front() == '[') {
    const std::size_t close = authority.find(']');
    // close == 1 is "[]", an empty bracketed host; after ']' only ":port" may follow.
    if (close == std::string_view::npos || close == 1) return false;
    parts.host = authority.substr(1, close - 1);
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after.front() != ':') return false;
      port = after.substr(1);
    }
  } else {
    const std::size_t sep = authority.find(':');
    parts.host = authority.substr(0, sep);
    if (sep != std::string_view::npos) {
      port = authority.substr(sep + 1);
      // A second colon fails: "h:1:2" leaves port "1:2".
      if (port.find(':') != std::string_view::npos) return false;
    }
  }
  if (parts.host.empty()) return false;
  // An empty port, as in "host:", is accepted and port stays 0.
  if (!port.empty()) {
    // At most five digits keeps value inside int before the range check; "99999" and "0" both fail
    // it.
    if (port.size() > 5) return false;
    int value = 0;
    for (char c : port) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
      value = value * 10 + (c - '0');
    }
    if (value < 1 || value > 65535) return false;
    parts.port = value;
  }
  // The query and fragment stay together in extra.
  const std::size_t extra = tail.find_first_of("?#");
  parts.path = tail.substr(0, extra);
  parts.extra = extra == std::string_view::npos ? tail.substr(tail.size()) : tail.substr(extra);
  return true;
}

std::string SchemeOf(std::string_view url) {
  const std::size_t colon = url.find("://");
  return colon == std::string_view::npos ? std::string() : LowerCopy(url.substr(0, colon));
}

std::string HostOf(std::string_view url) {
  UrlParts parts;
  return SplitUrl(url, parts) ? std::string(parts.host) : std::string();
}

std::string OriginOf(std::string_view url) {
  UrlParts parts;
  if (!SplitUrl(url, parts)) return std::string();
  const int port = parts.port != 0 ? parts.port : DefaultPort(parts.scheme);
  return LowerCopy(parts.scheme) + "://" + LowerCopy(parts.host) + ":" + std::to_string(port);
}

bool ParseStatusLine(std::string_view line, int& status, std::string& reason) {
  // The status is the three characters after the first space, and the next character must be a
  // space or the end: "HTTP/1.1 200 OK" gives 200 and "OK", while "HTTP/1.1 2000" and "HTTP/1.1
  // 099" fail.
  if (line.substr(0, 5) != "HTTP/") return false;
  const std::size_t space = line.find(' ');
  if (space == std::string_view::npos || line.size() < space + 4) return false;
  const std::string_view code = line.substr(space + 1, 3);
  status = 0;
  for (char c : code) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    status = status * 10 + (c - '0');
  }
  if (status < 100) return false;
  const std::string_view after = line.substr(space + 4);
  if (!after.empty() && after.front() != ' ') return false;
  reason = std::string(Trim(after));
  return true;
}

bool FindHeader(std::string_view raw, std::string_view name, std::string& value) {
  // The scan stops at the blank line ending the block or at a line with no CRLF, which is never
  // searched. The name part is trimmed of spaces and tabs, and the first match wins.
  std::size_t pos = raw.find("\r\n");  // past the status line
  while (pos != std::string_view::npos) {
    pos += 2;
    const std::size_t end = raw.find("\r\n", pos);
    if (end == std::string_view::npos || end == pos) break;
    const std::string_view line = raw.substr(pos, end - pos);
    const std::size_t colon = line.find(':');
    if (colon != std::string_view::npos && IEquals(Trim(line.substr(0, colon)), name)) {
      value = std::string(Trim(line.substr(colon + 1)));
      return true;
    }
    pos = end;
  }
  return false;
}

}  // namespace kt::inet
