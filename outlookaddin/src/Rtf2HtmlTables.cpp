// The document's colour and font tables, read out of their groups.
//
//   {\colortbl;\red255\green0\blue0;}          colour 1 is "FF0000"
//   {\fonttbl{\f0\fswiss\fcharset0 Arial;}}    font 0 is "Arial"
//   {\f1\froman{\*\panose 02020603050405020304}Times New Roman;}
//                                              the panose group is passed over
#include <cstdio>

#include "Rtf2HtmlDriver.h"

namespace rtf2html {
namespace {

// Face names are a few dozen characters at most. A longer "face" is no font
// (a table that lost its ";", or a document made to be large): it is left
// out, as it would otherwise be copied into every font tag of the output.
constexpr size_t kMaxFaceLength = 255;

// A colour value: the character at `at`, which must be a digit, and each of
// the next two that is one.
bool ColorValue(std::string_view group, size_t at, int* value) {
  if (at >= group.size() || !IsDigit(group[at])) return false;
  int v = group[at] - '0';
  for (size_t i = at + 1; i <= at + 2 && i < group.size(); ++i) {
    if (IsDigit(group[i])) v = v * 10 + (group[i] - '0');
  }
  *value = v;
  return true;
}

void AppendHex(std::string& out, int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", value);
  out += text;
}

}  // namespace

bool ParseColorTable(std::string_view group, CodeEngine& engine) {
  engine.colorTable.assign(1, std::string());
  const size_t p = group.find("\\colortbl");
  const size_t s0 = p == std::string_view::npos ? p : group.find(';', p);
  if (s0 == std::string_view::npos) return true;
  const size_t e = group.find(";}", s0);
  if (e == std::string_view::npos) return true;
  for (size_t s = s0;;) {
    const size_t r = group.find("\\red", s);
    if (r == std::string_view::npos || r > e) break;
    int red = 0, green = 0, blue = 0;
    if (!ColorValue(group, r + 4, &red)) return false;
    const size_t g = group.find("\\green", r);
    if (g == std::string_view::npos || !ColorValue(group, g + 6, &green)) return false;
    const size_t b = group.find("\\blue", g);
    if (b == std::string_view::npos || !ColorValue(group, b + 5, &blue)) return false;
    std::string entry;
    AppendHex(entry, red);
    AppendHex(entry, green);
    AppendHex(entry, blue);
    engine.colorTable.push_back(std::move(entry));
    s = b;
  }
  return true;
}

bool ParseFontTable(std::string group, CodeEngine& engine) {
  // The faces point into the group, which the engine keeps.
  engine.fontGroup = std::move(group);
  const std::string_view text = engine.fontGroup;
  engine.fontTable.assign(1, std::string_view());
  const size_t p = text.find("\\fonttbl");
  const size_t e = p == std::string_view::npos ? p : text.find(";}}", p);
  if (e == std::string_view::npos) return true;
  size_t semicolon = std::string_view::npos;  // the first ";" at or after the last face's start
  size_t s = text.find("\\f0", p);
  for (size_t i = 0; s != std::string_view::npos && s <= e; ++i) {
    // The face follows the space (or the closing brace of an inner group)
    // that ends the entry's control words.
    int level = 0;
    size_t k = s;
    for (; k < text.size(); ++k) {
      const char c = text[k];
      if (c == '{') ++level;
      if (c == '}' && --level == 0) break;
      if ((c == ' ' || k > e) && level <= 0) break;
    }
    const size_t from = k + 1;
    if (from > text.size()) return false;
    if (semicolon == std::string_view::npos || semicolon < from) semicolon = text.find(';', from);
    if (semicolon == std::string_view::npos) return false;
    std::string_view face = text.substr(from, semicolon - from);
    if (face.size() > kMaxFaceLength) face = {};
    if (i < engine.fontTable.size()) {
      engine.fontTable[i] = face;
    } else {
      engine.fontTable.push_back(face);
    }
    s = text.find("\\f" + std::to_string(i + 1), from);
  }
  return true;
}

}  // namespace rtf2html
