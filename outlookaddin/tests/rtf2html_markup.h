// Reading back the converter's HTML in tests, the fuzz target and the
// benchmark: whether its tags nest, and the words a reader sees.
#pragma once

#include <cctype>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace rtf2html_test {

// The ";" that ends the entity at `at` (npos when `at` is npos); 0 when the
// "&" there starts no entity.
inline size_t EntityEnd(std::string_view html, size_t at) {
  if (at == std::string_view::npos) return at;
  size_t j = at + 1;
  while (j < html.size() && (isalnum(static_cast<unsigned char>(html[j])) || html[j] == '#')) ++j;
  return j == at + 1 || j >= html.size() || html[j] != ';' ? 0 : j;
}

// The ">" that ends the tag starting at `at`, past quoted attribute values.
inline size_t TagEnd(std::string_view html, size_t at) {
  bool quoted = false;
  for (size_t i = at + 1; i < html.size(); ++i) {
    if (html[i] == '"') quoted = !quoted;
    if (html[i] == '>' && !quoted) return i;
  }
  return std::string_view::npos;
}

// Empty when every closing tag closes the innermost open element, every
// element is closed, and no "<", ">" or "&" stands for itself; otherwise what
// is wrong.
inline std::string MarkupFault(std::string_view html) {
  std::vector<std::string> open;
  for (size_t i = 0; i < html.size(); ++i) {
    const char c = html[i];
    if (c == '>') return "a bare '>' at " + std::to_string(i);
    if (c == '&') {
      const size_t end = EntityEnd(html, i);
      if (end == 0) return "a bare '&' at " + std::to_string(i);
      i = end;
      continue;
    }
    if (c != '<') continue;
    const size_t end = TagEnd(html, i);
    if (end == std::string_view::npos) return "an unended tag at " + std::to_string(i);
    std::string_view tag = html.substr(i + 1, end - i - 1);
    i = end;
    if (tag.find('<') != std::string_view::npos) return "a '<' inside a tag";
    if (EntityEnd(tag, tag.find('&')) == 0) return "a bare '&' in a tag";
    const bool closing = tag.starts_with('/');
    if (closing) tag.remove_prefix(1);
    const std::string name(tag.substr(0, tag.find(' ')));
    if (name == "br") continue;
    if (!closing) {
      open.push_back(name);
    } else if (open.empty() || open.back() != name) {
      return "</" + name + "> closes " + (open.empty() ? std::string("nothing") : "<" + open.back() + ">");
    } else {
      open.pop_back();
    }
  }
  if (!open.empty()) return "<" + open.back() + "> is never closed";
  return {};
}

namespace detail {

inline void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// HTML 4's Latin-1 entity names, for U+00A0 on.
inline constexpr std::string_view kLatin1Names[] = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",
    "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",
    "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12",
    "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil",
    "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde",
    "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",
    "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",
    "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",
    "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
    "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};

inline uint32_t EntityCodePoint(std::string_view name) {
  if (name == "amp") return '&';
  if (name == "lt") return '<';
  if (name == "gt") return '>';
  if (name == "quot") return '"';
  if (name == "scaron") return 0x161;
  if (name == "zcaron") return 0x17E;
  if (name.starts_with("#x") || name.starts_with("#X"))
    return std::stoul(std::string(name.substr(2)), nullptr, 16);
  if (name.starts_with('#')) return std::stoul(std::string(name.substr(1)));
  for (size_t i = 0; i < std::size(kLatin1Names); ++i) {
    if (name == kLatin1Names[i]) return static_cast<uint32_t>(0xA0 + i);
  }
  return '?';
}

// Windows-1252 0x80-0x9F where they differ from Latin-1 (0 where undefined).
inline constexpr uint16_t kWindows1252[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                              0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                              0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                              0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

}  // namespace detail

// The text a reader sees, with tags taken out and entities read, as UTF-8.
// `utf8` says how bytes above 0x7F are read: UTF-8, or else Windows-1252.
inline std::string VisibleText(std::string_view html, bool utf8) {
  std::string out;
  for (size_t i = 0; i < html.size(); ++i) {
    const char c = html[i];
    if (c == '<') {
      const size_t end = html.find('>', i);
      if (end == std::string_view::npos) break;
      // A line break or a cell is a gap between words.
      const std::string_view tag = html.substr(i + 1, end - i - 1);
      if (tag.starts_with("br") || tag.starts_with("td") || tag.starts_with("/td")) out += ' ';
      i = end;
    } else if (c == '&') {
      const size_t end = html.find(';', i);
      if (end == std::string_view::npos || end - i > 10) {
        out += c;
        continue;
      }
      detail::AppendUtf8(out, detail::EntityCodePoint(html.substr(i + 1, end - i - 1)));
      i = end;
    } else if (static_cast<unsigned char>(c) >= 0x80 && !utf8) {
      const auto b = static_cast<unsigned char>(c);
      detail::AppendUtf8(out, b < 0xA0 ? detail::kWindows1252[b - 0x80] : b);
    } else {
      out += c;
    }
  }
  return out;
}

// The words of a text: runs of characters between spaces and line breaks
// (the non-breaking space counts as a space).
inline std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool nbsp = text.substr(i).starts_with("\xC2\xA0");
    const char c = text[i];
    if (nbsp || c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
      if (nbsp) ++i;
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

}  // namespace rtf2html_test
