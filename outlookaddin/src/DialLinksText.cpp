#include "DialLinksText.h"

#include <boost/regex.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <stdexcept>
#include <utility>
#include <vector>

#include "DialLinks.h"

namespace tessaroval_addin::dial_links {

namespace {

using Range = std::pair<std::size_t, std::size_t>;  // [first, second)

// Longer than any text the number pattern matches.
constexpr std::size_t kLongestNumber = 64;
// The most digits a link's address carries.
constexpr std::size_t kLinkDigits = 10;
// What the digit rule takes out of a number.
constexpr std::string_view kSeparators = "()-./\\ \n\t\f\r";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The text of one of the add-in's links, as it stands now (the user may have
// edited it since the link was made): digits, keypad letters and separators
// only, and no longer than any number the pattern matches.
bool IsLinkText(std::string_view text) {
  return text.size() <= kLongestNumber && std::all_of(text.begin(), text.end(), [](char c) {
           return IsDigit(c) || (c >= 'A' && c <= 'Z') || kSeparators.find(c) != std::string_view::npos;
         });
}

const boost::regex& NumberRegex() {
  static const boost::regex regex(NumberPattern(), boost::regex::perl);
  return regex;
}

bool IsHtmlBase(std::string_view match) { return match.find("\\htmlbase") != std::string_view::npos; }

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool StartsWithNoCase(std::string_view text, std::size_t at, std::string_view prefix) {
  if (text.size() - at < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (Lower(text[at + i]) != prefix[i]) return false;
  }
  return true;
}

// The position after the '>' that ends the tag opened at `at`, quoted
// attribute values skipped; the end of the text when it never ends.
std::size_t TagEnd(std::string_view html, std::size_t at) {
  char quote = 0;
  bool afterEquals = false;
  for (std::size_t i = at + 1; i < html.size(); ++i) {
    const char c = html[i];
    if (quote) {
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '>') return i + 1;
    if (afterEquals && (c == '"' || c == '\'')) {
      quote = c;
      afterEquals = false;
      continue;
    }
    if (c == '=') {
      afterEquals = true;
    } else if (!std::isspace(static_cast<unsigned char>(c))) {
      afterEquals = false;
    }
  }
  return html.size();
}

// The runs of the body's text where a number may become a link: outside
// tags and comments, outside the content of script, style, title and
// textarea, and outside any anchor.
std::vector<Range> LinkableText(std::string_view html) {
  static constexpr std::array<std::string_view, 4> kRaw = {"script", "style", "title", "textarea"};
  std::vector<Range> runs;
  int anchors = 0;
  std::size_t textStart = 0;
  std::size_t i = 0;
  auto endText = [&](std::size_t at) {
    if (anchors == 0 && at > textStart) runs.emplace_back(textStart, at);
  };
  while (i < html.size()) {
    if (html[i] != '<') {
      ++i;
      continue;
    }
    if (html.compare(i, 4, "<!--") == 0) {
      endText(i);
      const std::size_t close = html.find("-->", i + 4);
      i = close == std::string_view::npos ? html.size() : close + 3;
      textStart = i;
      continue;
    }
    const std::size_t nameAt = i + 1 + (i + 1 < html.size() && html[i + 1] == '/' ? 1 : 0);
    const bool closing = nameAt == i + 2;
    const bool tag = nameAt < html.size() && (std::isalpha(static_cast<unsigned char>(html[nameAt])) ||
                                              (!closing && (html[nameAt] == '!' || html[nameAt] == '?')));
    if (!tag) {
      ++i;  // a lone "<" is text
      continue;
    }
    endText(i);
    std::size_t nameEnd = nameAt;
    while (nameEnd < html.size() && std::isalnum(static_cast<unsigned char>(html[nameEnd]))) ++nameEnd;
    std::string name;
    for (std::size_t k = nameAt; k < nameEnd; ++k) name += Lower(html[k]);
    i = TagEnd(html, i);
    if (name == "a") anchors = closing ? std::max(0, anchors - 1) : anchors + 1;
    if (!closing && std::find(kRaw.begin(), kRaw.end(), name) != kRaw.end()) {
      // Skip to this element's end tag; its content is never text of the mail.
      const std::string endTag = "</" + name;
      std::size_t k = i;
      while (k < html.size() && !(html[k] == '<' && StartsWithNoCase(html, k, endTag))) ++k;
      i = k;
    }
    textStart = i;
  }
  endText(html.size());
  return runs;
}

bool Inside(const std::vector<Range>& runs, std::size_t first, std::size_t last) {
  auto it = std::upper_bound(runs.begin(), runs.end(), first,
                             [](std::size_t at, const Range& run) { return at < run.first; });
  if (it == runs.begin()) return false;
  --it;
  return first >= it->first && last <= it->second;
}

}  // namespace

const std::string& NumberPattern() {
  static const std::string pattern = [] {
    static constexpr std::array<const char*, 22> kAlternatives = {
        R"(1?-?\([2-9]\d{2}\)\s{0,10}[2-9]\d{2}-\d{4})",
        R"(1?-?\([2-9]\d{2}\)-[2-9]\d{2}-\d{4})",
        R"(1?-?[2-9]\d{2}-[2-9]\d{2}-\d{4})",
        R"(1?-?[2-9]\d{2}\s{1,3}\d{3}-\d{4})",
        R"([2-9]\d{2}/\d{3}-\d{4})",
        R"([2-9]\d{2}\s{1,3}[2-9]\d{2}\s{1,3}\d{4}(?!\d))",
        R"(\b[2-9]\d\d[2-9]\d\d\d\d\d\d(?!\d))",
        R"(1?-?[2-9]\d{2}-\d{3}-[A-Z]{4})",
        R"(1?-?[2-9]\d{2}-[A-Z]{3}-[A-Z]{4})",
        R"(1?-?[2-9]\d{2}-[A-Z]{7})",
        R"(1?-?[2-9]\d{2}-[A-Z]{4}-[A-Z]{3})",
        R"(\([2-9]\d{2}\)\s{1,3}\d{3}-[A-Z]{4})",
        R"(\([2-9]\d{2}\)\s{1,3}[A-Z]{3}-[A-Z]{4})",
        R"(\([2-9]\d{2}\)\s{1,3}[A-Z]{4}-[A-Z]{3})",
        R"(\([2-9]\d{2}\)\s{1,3}\d{3}-[A-Z]{4})",
        R"(1?-?[2-9]\d{2}-\d{3}-\d[A-Z]{3})",
        R"(1?-?([2-9]\d{2})\s{1,3}\d{3}-[A-Z]{4})",
        R"(1?-?[2-9]\d{2}\s{1,3}\d{3}-[A-Z]{4})",
        R"(1?-?8\d{2}\s{1,3}[A-Z]{2}\s{1,3}[A-Z]{5})",
        R"(1?-?8\d{2}\s{1,3}[A-Z]{3}\s{1,3}[A-Z]{4})",
        R"([2-9]\d{2}\.[2-9]\d{2}\.\d{4})",
        R"(="\\htmlbase\s{1})",
    };
    std::string text = "(";
    for (std::size_t i = 0; i < kAlternatives.size(); ++i) {
      if (i) text += '|';
      text += kAlternatives[i];
    }
    return text + ")";
  }();
  return pattern;
}

std::string LinkDigits(std::string_view number) {
  std::string digits;
  for (char c : number) {
    if (kSeparators.find(c) == std::string_view::npos) digits += c;
  }
  if (!digits.empty() && digits.front() == '1') digits.erase(0, 1);
  digits = modGlobals::KeypadLettersToDigits(digits);
  if (digits.size() > kLinkDigits) digits.resize(kLinkDigits);
  return digits;
}

std::string DialLinkMarkup(std::string_view number) {
  std::string markup;
  markup.reserve(kStartOpen.size() + 10 + kStartClose.size() + number.size() + kEnd.size());
  markup.append(kStartOpen).append(LinkDigits(number)).append(kStartClose).append(number).append(kEnd);
  return markup;
}

int InsertLinks(std::string_view html, std::string* out) {
  std::string result;
  int changes = 0;
  try {
    const std::vector<Range> runs = LinkableText(html);
    std::size_t copied = 0;
    boost::cregex_iterator it(html.data(), html.data() + html.size(), NumberRegex());
    for (; it != boost::cregex_iterator(); ++it) {
      const std::size_t first = static_cast<std::size_t>(it->position());
      const std::size_t length = static_cast<std::size_t>(it->length());
      const std::string_view match = html.substr(first, length);
      std::string replacement;
      if (IsHtmlBase(match)) {
        replacement = "=\"cid:";
      } else if (Inside(runs, first, first + length)) {
        replacement = DialLinkMarkup(match);
      } else {
        continue;
      }
      result.append(html.substr(copied, first - copied)).append(replacement);
      copied = first + length;
      ++changes;
    }
    result.append(html.substr(copied));
  } catch (const std::runtime_error&) {
    // The matcher gave up (a text beyond its limits): the body stays as it was.
    changes = 0;
  }
  *out = changes ? std::move(result) : std::string(html);
  return changes;
}

bool RemoveLinks(std::string_view html, std::string* out) {
  std::string result;
  result.reserve(html.size());
  bool changed = false;
  std::size_t copied = 0;
  std::size_t at = html.find(kStartOpen);
  while (at != std::string_view::npos) {
    // <TESSAROVAL><A HREF="qvc://DIGITS"></QV>TEXT</A></TESSAROVAL>: the start
    // and end parts exactly as the add-in writes them, with at most ten
    // digits; the text the number's as the user may since have edited it,
    // so that a link never keeps dialling digits its text no longer shows.
    const std::size_t digitsAt = at + kStartOpen.size();
    const std::string_view digits = html.substr(digitsAt, kLinkDigits + 1);
    const std::size_t quote = digitsAt + std::min(digits.find('"'), digits.size());
    bool exact = false;
    std::size_t numberAt = 0, numberEnd = 0;
    if (quote > digitsAt && quote - digitsAt <= kLinkDigits &&
        std::all_of(html.begin() + static_cast<std::ptrdiff_t>(digitsAt),
                    html.begin() + static_cast<std::ptrdiff_t>(quote), IsDigit) &&
        html.compare(quote, kStartClose.size(), kStartClose) == 0) {
      numberAt = quote + kStartClose.size();
      const std::string_view text = html.substr(numberAt, kLongestNumber + 1);
      const std::size_t textEnd = text.find('<');
      numberEnd = numberAt + textEnd;
      exact = textEnd != std::string_view::npos && html.compare(numberEnd, kEnd.size(), kEnd) == 0 &&
              IsLinkText(text.substr(0, textEnd));
    }
    if (exact) {
      result.append(html.substr(copied, at - copied)).append(html.substr(numberAt, numberEnd - numberAt));
      copied = numberEnd + kEnd.size();
      changed = true;
      at = html.find(kStartOpen, copied);
    } else {
      at = html.find(kStartOpen, at + 1);
    }
  }
  result.append(html.substr(copied));
  *out = changed ? std::move(result) : std::string(html);
  return changed;
}

}  // namespace tessaroval_addin::dial_links
