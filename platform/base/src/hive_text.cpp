/*
 * Converts a registry key tree to and from a line-based text. The text is a header line, then for
 * each key a "[path]" line followed by its value lines of the form name = type:data, then a
 * closing END line. FormatHive writes the tree depth-first with names escaped. ParseHive runs a
 * Parser that takes the lines once in order, keeping the key of the last key line and the value
 * names already seen under it. It stops at the first bad line with a message carrying that line's
 * number.
 */
#include "hive_text.h"

#include <charconv>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "win32/registry.h"

namespace kt::registry {
namespace {

// The first line must equal this exactly, apart from a trailing carriage return; FormatHive writes
// it first.
constexpr std::string_view kHeader = "TESSAROVAL REGISTRY 1";
// The last meaningful line; without it the parser reports the file as incomplete, so a truncated
// write is refused.
constexpr std::string_view kEnd = "END";
constexpr char kHex[] = "0123456789abcdef";

// Bytes below space and DEL are escaped when written and refused when read raw; bytes 0x80 and up
// pass unchanged.
bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Two hex digits at `s[i]`, or -1.
int HexByte(std::string_view s, std::size_t i) {
  // Needs both digits inside `s`; at i = size - 1 or beyond it answers -1 without reading past the
  // end.
  if (i + 1 >= s.size()) return -1;
  int hi = HexDigit(s[i]);
  int lo = HexDigit(s[i + 1]);
  return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

void AppendHexByte(std::string& out, unsigned char c) {
  out += kHex[c >> 4];
  out += kHex[c & 0xf];
}

// ---- writing ----

// A "\" inside one name (only a hand-edited "%5c" gives one) is escaped too:
// written raw it would read back as two keys.
void AppendKeyName(std::string& out, std::string_view name) {
  // '%' is escaped as well so a literal percent reads back as itself; for example the name "50%"
  // is written "50%25".
  for (unsigned char c : name) {
    if (c == '%' || c == '\\' || IsControl(c)) {
      out += '%';
      AppendHexByte(out, c);
    } else {
      out += static_cast<char>(c);
    }
  }
}

void AppendQuoted(std::string& out, std::string_view text) {
  // Backslash and quote get a backslash before them and control bytes get a \x escape, so a tab
  // becomes \x09.
  out += '"';
  for (unsigned char c : text) {
    if (c == '\\' || c == '"') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (IsControl(c)) {
      out += "\\x";
      AppendHexByte(out, c);
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
}

// Writes each byte as two lowercase digits joined by commas, with no spaces; the bytes 0x01 0xff
// become 01,ff, and empty data writes nothing.
void AppendHexList(std::string& out, std::string_view data) {
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (i) out += ',';
    AppendHexByte(out, static_cast<unsigned char>(data[i]));
  }
}

void AppendValue(std::string& out, const RegValue& v) {
  // The empty name is written as @, the default value.
  if (v.name.empty()) {
    out += '@';
  } else {
    AppendQuoted(out, v.name);
  }
  out += " = ";
  // The sz form is used only for a REG_SZ ending in a NUL, which is dropped here and added back
  // when read. Any other REG_SZ, and a REG_DWORD not exactly four bytes long, fall to the
  // hex(type) form so their bytes survive unchanged.
  if (v.type == REG_SZ && !v.data.empty() && v.data.back() == '\0') {
    out += "sz:";
    AppendQuoted(out, std::string_view(v.data).substr(0, v.data.size() - 1));
  } else if (v.type == REG_DWORD && v.data.size() == 4) {
    // The four data bytes are little-endian: bytes 01 00 00 00 give d = 1, written as
    // dword:00000001 with eight digits, most significant first.
    std::uint32_t d = 0;
    for (int i = 3; i >= 0; --i)
      d = (d << 8) | static_cast<unsigned char>(v.data[static_cast<std::size_t>(i)]);
    out += "dword:";
    for (int shift = 28; shift >= 0; shift -= 4) out += kHex[(d >> shift) & 0xf];
  } else if (v.type == REG_BINARY) {
    out += "hex:";
    AppendHexList(out, v.data);
  } else {
    out += "hex(" + std::to_string(v.type) + "):";
    AppendHexList(out, v.data);
  }
  out += '\n';
}

// Each key line carries the full path from the root, names escaped and joined by backslashes. Its
// values follow, then its subkeys depth-first, so a parent's line comes before its children's.
void AppendKey(std::string& out, const RegKey& key, const std::string& path) {
  out += '[';
  out += path;
  out += "]\n";
  for (const RegValue& v : key.values()) AppendValue(out, v);
  for (const auto& sub : key.subkeys()) {
    std::string child = path;
    if (!child.empty()) child += '\\';
    AppendKeyName(child, sub->name());
    AppendKey(out, *sub, child);
  }
}

// ---- reading ----

class Parser {
 public:
  Parser(std::string_view text, RegKey& root) : text_(text), root_(root) {}

  // The error text is filled only on failure and only when the caller asks for it, prefixed with
  // the number of the line being parsed when parsing stopped.
  bool Run(std::string* error) {
    bool ok = ParseAll();
    if (!ok && error) *error = "line " + std::to_string(line_no_) + ": " + message_;
    return ok;
  }

 private:
  bool Fail(std::string message) {
    message_ = std::move(message);
    return false;
  }

  // A final line without a newline is still returned, and a newline at the very end yields no
  // extra empty line because pos_ then reaches the text size. A trailing carriage return is
  // dropped so CRLF text parses.
  bool NextLine(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    std::size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    line = text_.substr(pos_, end - pos_);
    pos_ = end + 1;
    ++line_no_;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return true;
  }

  bool ParseAll() {
    std::string_view line;
    if (!NextLine(line) || line != kHeader) return Fail("not a registry hive (no header line)");
    bool ended = false;
    while (NextLine(line)) {
      // Blank lines and lines starting with ';' are skipped anywhere after the header, even after
      // END. Any other line after END fails, so text appended to a finished file is refused rather
      // than ignored.
      if (line.empty() || line.front() == ';') continue;
      if (ended) return Fail("text after END");
      if (line == kEnd) {
        ended = true;
      } else if (line.front() == '[') {
        if (!ParseKeyLine(line)) return false;
      } else if (!ParseValueLine(line)) {
        return false;
      }
    }
    return ended || Fail("no END line: the file is incomplete");
  }

  bool ParseKeyLine(std::string_view line) {
    // "[]" names the root itself, since the loop below then runs zero times.
    if (line.size() < 2 || line.back() != ']') return Fail("key line without closing ]");
    std::string_view inner = line.substr(1, line.size() - 2);
    RegKey* key = &root_;
    std::size_t depth = 0;
    // Each backslash-separated part is looked up under the key reached so far and added when
    // missing, so "[a\b]" creates a and b even without an "[a]" line. A leading or doubled
    // backslash gives an empty part that fails in UnescapeKeyName, and a trailing one fails here.
    while (!inner.empty()) {
      std::size_t sep = inner.find('\\');
      std::string_view part = inner.substr(0, sep);
      inner = sep == std::string_view::npos ? std::string_view() : inner.substr(sep + 1);
      if (sep != std::string_view::npos && inner.empty()) return Fail("key path ends in \\");
      std::string name;
      if (!UnescapeKeyName(part, name)) return false;
      if (++depth > kMaxKeyDepth) return Fail("keys nested too deeply");
      RegKey* sub = key->Subkey(name);
      key = sub ? sub : &key->AddSubkey(std::move(name));
    }
    // A key may head a section only once, compared by the key reached, so two spellings that lead
    // to one key also count as a repeat. The value names seen are reset for the new section.
    if (!listed_.insert(key).second) return Fail("key listed twice");
    current_ = key;
    value_names_.clear();
    return true;
  }

  bool UnescapeKeyName(std::string_view part, std::string& name) {
    if (part.empty()) return Fail("empty key name");
    for (std::size_t i = 0; i < part.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(part[i]);
      // %HH gives one byte, so %5c puts a backslash into a single name; i then skips the two
      // digits.
      if (c == '%') {
        int b = HexByte(part, i + 1);
        if (b < 0) return Fail("bad % escape in key name");
        name += static_cast<char>(b);
        i += 2;
      } else if (IsControl(c)) {
        return Fail("control character in key name");
      } else {
        name += static_cast<char>(c);
      }
    }
    // The length is checked after unescaping, in bytes.
    return name.size() <= kMaxKeyNameLength || Fail("key name too long");
  }

  // A quoted text at the start of `s`; `s` is left after the closing quote.
  bool ParseQuoted(std::string_view& s, std::string& out, std::size_t limit) {
    if (s.empty() || s.front() != '"') return Fail("expected a quoted text");
    std::size_t i = 1;
    // The loop stops at the first unescaped quote, and an escaped quote is passed by the extra
    // step, so it never ends the text. For \x41 the index moves 3 plus the loop's 1, past all four
    // characters.
    for (; i < s.size() && s[i] != '"'; ++i) {
      unsigned char c = static_cast<unsigned char>(s[i]);
      if (c == '\\') {
        if (i + 1 >= s.size()) return Fail("unfinished escape");
        char e = s[i + 1];
        if (e == '\\' || e == '"') {
          out += e;
          i += 1;
        } else if (e == 'x') {
          int b = HexByte(s, i + 2);
          if (b < 0) return Fail("bad \\x escape");
          out += static_cast<char>(b);
          i += 3;
        } else {
          return Fail("unknown escape");
        }
      } else if (IsControl(c)) {
        return Fail("control character in quoted text");
      } else {
        out += static_cast<char>(c);
      }
      // The limit is checked after every byte, so an oversized text fails without being read to
      // its end.
      if (out.size() > limit) return Fail("text too long");
    }
    if (i >= s.size()) return Fail("unterminated quoted text");
    s.remove_prefix(i + 1);
    return true;
  }

  // The list must be exactly HH,HH,...: each byte starts 3 characters after the last, and the end
  // or a comma follows it. "aa," fails because no byte follows the comma, and empty input is empty
  // data.
  bool ParseHexList(std::string_view s, std::string& out) {
    if (s.empty()) return true;
    for (std::size_t i = 0;; i += 3) {
      int b = HexByte(s, i);
      if (b < 0) return Fail("bad hex byte");
      out += static_cast<char>(b);
      if (out.size() > kMaxValueDataSize) return Fail("value data too long");
      if (i + 2 == s.size()) return true;
      if (s[i + 2] != ',') return Fail("hex bytes must be separated by commas");
    }
  }

  static void SkipSpaces(std::string_view& s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  }

  static bool Consume(std::string_view& s, std::string_view prefix) {
    if (!s.starts_with(prefix)) return false;
    s.remove_prefix(prefix.size());
    return true;
  }

  bool ParseValueLine(std::string_view s) {
    if (!current_) return Fail("value before the first key line");
    std::string name;
    // A name is either @ for the empty default name or a quoted text; spaces around = are
    // optional.
    if (!Consume(s, "@") && !ParseQuoted(s, name, kMaxValueNameLength)) return false;
    SkipSpaces(s);
    if (!Consume(s, "=")) return Fail("expected =");
    SkipSpaces(s);

    DWORD type = 0;
    std::string data;
    if (Consume(s, "sz:")) {
      type = REG_SZ;
      // One byte below the data limit leaves room for the NUL appended after parsing, so the
      // stored data stays within kMaxValueDataSize.
      if (!ParseQuoted(s, data, kMaxValueDataSize - 1)) return false;
      if (!s.empty()) return Fail("text after the value");
      data += '\0';
    } else if (Consume(s, "dword:")) {
      type = REG_DWORD;
      std::uint32_t d = 0;
      // Exactly eight hex digits, read most significant first and stored as four little-endian
      // bytes, mirroring AppendValue.
      if (s.size() != 8) return Fail("dword needs 8 hex digits");
      for (char c : s) {
        int h = HexDigit(c);
        if (h < 0) return Fail("bad dword digit");
        d = (d << 4) | static_cast<std::uint32_t>(h);
      }
      for (int i = 0; i < 4; ++i) data += static_cast<char>((d >> (8 * i)) & 0xff);
    } else if (Consume(s, "hex:")) {
      type = REG_BINARY;
      if (!ParseHexList(s, data)) return false;
    } else if (Consume(s, "hex(")) {
      // The type is a decimal number ending at "):". "hex():" is refused through close == 0, and a
      // non-digit or out-of-range number through from_chars.
      std::size_t close = s.find("):");
      if (close == std::string_view::npos) return Fail("expected hex(type):");
      auto [end, ec] = std::from_chars(s.data(), s.data() + close, type);
      if (ec != std::errc() || end != s.data() + close || close == 0) return Fail("bad value type");
      if (!ParseHexList(s.substr(close + 2), data)) return false;
    } else {
      return Fail("unknown value type");
    }
    // Names are compared after FoldName, so within one key two names that fold alike are a
    // duplicate.
    if (!value_names_.insert(FoldName(name)).second) return Fail("value listed twice");
    current_->SetValue(name, type, data);
    return true;
  }

  std::string_view text_;
  RegKey& root_;
  std::size_t pos_ = 0;
  std::size_t line_no_ = 0;
  std::string message_;
  // Null until the first key line, so a value line before it fails.
  RegKey* current_ = nullptr;
  std::unordered_set<const RegKey*> listed_;
  std::unordered_set<std::string> value_names_;
};

}  // namespace

bool ParseHive(std::string_view text, RegKey& root, std::string* error) {
  return Parser(text, root).Run(error);
}

std::string FormatHive(const RegKey& root) {
  std::string out(kHeader);
  out += '\n';
  // Root values need a "[]" line of their own, and root subkeys get paths starting at their own
  // names.
  if (!root.values().empty()) {
    out += "[]\n";
    for (const RegValue& v : root.values()) AppendValue(out, v);
  }
  for (const auto& sub : root.subkeys()) {
    std::string path;
    AppendKeyName(path, sub->name());
    AppendKey(out, *sub, path);
  }
  out += kEnd;
  out += '\n';
  return out;
}

}  // namespace kt::registry
