/*
 * Splits a command line into arguments and joins arguments back into a line, using quoting rules
 * where backslashes matter only before a quote. SplitCommandLine reads the program name by simpler
 * rules, in which quotes only toggle, and hands the rest of the line to SplitArguments.
 * QuoteArgument and CommandLineFromArgs go the other way for argv[1] onward.
 */
#include "win32/process.h"

namespace kt::process {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::vector<std::string> SplitArguments(std::string_view text) {
  std::vector<std::string> args;
  std::size_t i = 0;
  const std::size_t n = text.size();
  for (;;) {
    while (i < n && IsBlank(text[i])) ++i;
    if (i >= n) break;
    std::string arg;
    bool quoted = false;
    while (i < n && (quoted || !IsBlank(text[i]))) {
      const char c = text[i];
      if (c == '\\') {
        std::size_t slashes = 0;
        while (i < n && text[i] == '\\') ++slashes, ++i;
        // For backslashes followed by a quote, half of them are kept, and an odd count escapes the
        // quote. Three backslashes then a quote give one backslash and a literal quote. Two give
        // one backslash, and the quote toggles quoting.
        if (i < n && text[i] == '"') {
          arg.append(slashes / 2, '\\');
          if (slashes % 2 == 1) {
            arg += '"';
            ++i;
          }
        } else {
          arg.append(slashes, '\\');
        }
      } else if (c == '"') {
        // Inside quotes, two quotes in a row give one literal quote, and the text stays quoted.
        if (quoted && i + 1 < n && text[i + 1] == '"') {
          arg += '"';
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else {
        arg += c;
        ++i;
      }
    }
    args.push_back(std::move(arg));
  }
  return args;
}

std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && IsBlank(line[i])) ++i;
  if (i >= line.size()) return {};
  // The program name: up to the closing quote, or up to the first blank; a
  // backslash has no special meaning in it.
  std::string program;
  bool quoted = false;
  for (; i < line.size() && (quoted || !IsBlank(line[i])); ++i) {
    if (line[i] == '"') {
      quoted = !quoted;
    } else {
      program += line[i];
    }
  }
  std::vector<std::string> argv{std::move(program)};
  for (auto& arg : SplitArguments(line.substr(i))) argv.push_back(std::move(arg));
  return argv;
}

std::string QuoteArgument(std::string_view arg) {
  // An empty argument is wrapped so that it survives as "" rather than vanishing when split again.
  const bool wrap = arg.empty() || arg.find_first_of(" \t\n\v") != std::string_view::npos;
  if (!wrap && arg.find('"') == std::string_view::npos) return std::string(arg);
  std::string out = wrap ? "\"" : "";
  std::size_t slashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++slashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote escaped.
    out.append(c == '"' ? 2 * slashes + 1 : slashes, '\\');
    slashes = 0;
    out += c;
  }
  if (wrap) {
    out.append(2 * slashes, '\\');  // before the closing quote
    out += '"';
  } else {
    out.append(slashes, '\\');
  }
  return out;
}

std::string CommandLineFromArgs(int argc, const char* const* argv) {
  std::string line;
  // argv[0] is left out; the line holds only the arguments, separated by one space each.
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += QuoteArgument(argv[i]);
  }
  return line;
}

}  // namespace kt::process
