// The RTF converter's driver: options, the document's preparation, lines and
// tokens, skipped groups. Each call works on an engine of its own, so a
// conversion never sees the tables, skipped tokens or held-back tags of an
// earlier one, nor what an earlier failed one left.
#include <new>
#include <stdexcept>

#include "Rtf2Html.h"
#include "Rtf2HtmlDriver.h"

namespace rtf2html {
namespace {

// The groups dropped before the text is read, in this order.
constexpr std::string_view kDroppedGroups[] = {"\\stylesheet", "\\info", "\\listtable",
                                               "\\listoverridetable"};

bool Contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// "+CR", "+F=<size>" and "-FF", anywhere in the options; others are ignored.
bool ReadOptions(std::string_view options, CodeEngine& engine) {
  engine.lineTerminator = Contains(options, "+CR") ? "\r\n" : "";
  engine.useFontFaces = !Contains(options, "-FF");
  const size_t at = options.find("+F=");
  if (at != std::string_view::npos) {
    int size = 0;
    for (size_t i = at + 3; i < options.size() && IsDigit(options[i]); ++i) {
      size = size * 10 + (options[i] - '0');
      if (size > 32767) return false;
    }
    engine.baseFontSize = size;
  }
  return true;
}

// Cuts the group at the first occurrence of `word`; empty when there is none.
std::string CutGroupAt(std::string& document, std::string_view word) {
  const size_t at = document.find(word);
  if (at == std::string::npos) return {};
  return CutGroup(document, at);
}

bool Convert(std::string_view text, std::string_view options, std::string& html) {
  CodeEngine engine;
  engine.outputText.reserve(text.size() + text.size() / 2);
  engine.ResetCodeLists();
  engine.paragraphPending = false;
  engine.lineStart = true;
  if (!ReadOptions(options, engine)) return false;

  std::string_view trimmed = TrimAll(text);
  if (trimmed.size() >= 2 && trimmed.front() == '{' && trimmed.back() == '}') {
    trimmed = trimmed.substr(1, trimmed.size() - 2);
  }
  std::string document(trimmed);
  engine.listTableFlag = Contains(document, "\\list\\");
  if (Contains(document, "\\colortbl") && !ParseColorTable(CutGroupAt(document, "\\colortbl"), engine)) {
    return false;
  }
  if (Contains(document, "\\fonttbl") && !ParseFontTable(CutGroupAt(document, "\\fonttbl"), engine)) {
    return false;
  }
  for (std::string_view word : kDroppedGroups) CutGroupAt(document, word);

  int skipDepth = 0;
  std::string token;
  std::string_view docRest = document;
  while (!docRest.empty()) {
    engine.lineRest.Assign(NextLine(docRest));
    while (!engine.lineRest.empty()) {
      const size_t own = NextToken(engine.lineRest, token);
      if (skipDepth <= 0) {
        // A picture or a "\*" destination is skipped to its closing brace;
        // of a "\pntext" group only the word itself reaches the engine.
        if (token == "\\pict" || token == "\\*") {
          skipDepth = 1;
          continue;
        }
        if (token == "\\pntext") skipDepth = 1;
      } else {
        if (token == "{") ++skipDepth;
        if (token == "}") --skipDepth;
        continue;
      }
      if (!token.empty() && !engine.ProcessToken(token, own)) return false;
    }
  }

  // Paragraph breaks at the end are dropped; every code still open is closed.
  std::string result = std::move(engine.outputText);
  result += engine.pendingCloseText;
  result += ReplaceAll(ReplaceAll(engine.pendingBreakText, "<br>", ""), "\r\n", "");
  result += engine.AllClosings();
  html = std::move(result);
  return true;
}

}  // namespace

std::string_view TrimAll(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  text = text.substr(first, text.find_last_not_of(' ') - first + 1);
  for (bool changed = true; changed && !text.empty();) {
    changed = false;
    if (text.front() == '\r' || text.front() == '\n') {
      text.remove_prefix(1);
      changed = true;
    }
    if (!text.empty() && (text.back() == '\r' || text.back() == '\n')) {
      text.remove_suffix(1);
      changed = true;
    }
  }
  return text;
}

std::string ReplaceAll(std::string_view text, std::string_view find, std::string_view replacement) {
  if (text.empty() || find.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  size_t from = 0;
  for (size_t at = text.find(find); at != std::string_view::npos; at = text.find(find, from)) {
    out.append(text, from, at - from);
    out.append(replacement);
    from = at + find.size();
  }
  out.append(text, from);
  return out;
}

std::string CutGroup(std::string& document, size_t position) {
  // Back to the "{" that opens the group (the document's start when none does).
  size_t start = 0;
  int level = 1;
  for (size_t i = position; i-- > 0;) {
    if (document[i] == '}') ++level;
    if (document[i] == '{') --level;
    if (level == 0) {
      start = i;
      break;
    }
  }
  // On to the "}" that closes it; the document's last character ends it in any case.
  size_t end = document.size() - 1;
  level = 1;
  for (size_t i = position + 1; i < document.size(); ++i) {
    if (document[i] == '{') ++level;
    if (document[i] == '}') --level;
    if (level == 0) {
      end = i;
      break;
    }
  }
  std::string group = document.substr(start, end - start + 1);
  document.erase(start, end - start + 1);
  document = ReplaceAll(document, "\r\n\r\n", "\r\n");
  return group;
}

std::string_view NextLine(std::string_view& document) {
  const size_t n = document.find("\r\n");
  if (n == std::string_view::npos) {
    const std::string_view line = TrimAll(document);
    document = {};
    return line;
  }
  // The carriage return goes with the line and the rest alike and is trimmed
  // off both, so the spaces in front of it stay.
  const std::string_view line = TrimAll(document.substr(0, n + 1));
  document = TrimAll(document.substr(n));
  return line;
}

size_t NextToken(LineRest& line, std::string& token) {
  const std::string_view rest = line.View();
  size_t n = 0;
  bool word = false;
  if (rest.empty()) {
    n = 0;
  } else if (rest[0] == '{' || rest[0] == '}') {
    n = 1;
  } else if (rest.starts_with("\\'")) {
    n = std::min<size_t>(4, rest.size());
  } else if (rest.starts_with("\\\\") || rest.starts_with("\\{") || rest.starts_with("\\}")) {
    n = 2;
  } else {
    word = true;
    const bool control = rest[0] == '\\';
    n = rest.size();
    // The last character of the line is never a stop.
    for (size_t i = 1; i + 1 < rest.size(); ++i) {
      const char c = rest[i];
      if (c == '\\' || c == '{' || c == '}' || (control && c == ' ')) {
        n = i;
        break;
      }
    }
    while (n > 1 && (rest[n - 1] == '{' || rest[n - 1] == '}')) --n;
  }
  token.assign(rest.substr(0, n));
  const size_t own = line.Take(n);
  // The space that ends a control word is not text.
  if (word && line.View().starts_with(' ')) line.Take(1);
  return own;
}

bool ConvertRtf(std::string_view text, std::string_view options, std::string& html) {
  try {
    return Convert(text, options, html);
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
}

}  // namespace rtf2html
