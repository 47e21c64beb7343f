#include "simple_markup.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "html_tree.h"

namespace kt::browser::tree {
namespace {

constexpr std::array<std::string_view, 8> kInline = {"a", "b", "i", "em", "strong", "span", "font", "u"};

bool IsLower(char c) { return c >= 'a' && c <= 'z'; }

// Well-formed UTF-8: shortest forms, no surrogates, nothing past U+10FFFF.
bool IsUtf8(std::string_view in) {
  for (size_t i = 0; i < in.size();) {
    const auto lead = static_cast<unsigned char>(in[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || lead > 0xF4 || i + length > in.size()) return false;
    uint32_t cp = lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(in[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (next & 0x3F);
    }
    if ((length == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
        (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    i += length;
  }
  return true;
}
bool IsPrintable(unsigned char c) { return c >= 0x20 && c != 0x7F; }

// A text run up to the next '<', references decoded.
bool ParseText(std::string_view in, size_t* i, std::string* out) {
  while (*i < in.size() && in[*i] != '<') {
    const unsigned char c = static_cast<unsigned char>(in[*i]);
    if (!IsPrintable(c)) return false;
    if (c != '&') {
      out->push_back(static_cast<char>(c));
      ++*i;
      continue;
    }
    size_t semi = in.find(';', *i);
    if (semi == std::string_view::npos || semi - *i > 5) return false;
    std::string_view ref = in.substr(*i + 1, semi - *i - 1);
    if (ref == "amp") {
      out->push_back('&');
    } else if (ref == "lt") {
      out->push_back('<');
    } else if (ref == "gt") {
      out->push_back('>');
    } else if (ref == "quot") {
      out->push_back('"');
    } else if (ref.size() >= 2 && ref[0] == '#' &&
               std::all_of(ref.begin() + 1, ref.end(), [](char d) { return d >= '0' && d <= '9'; })) {
      int value = std::stoi(std::string(ref.substr(1)));
      if (value < 0x20 || value > 0x7E) return false;
      out->push_back(static_cast<char>(value));
    } else {
      return false;
    }
    *i = semi + 1;
  }
  // The parser may drop a run of white space alone.
  return out->find_first_not_of(' ') != std::string::npos;
}

bool ParseName(std::string_view in, size_t* i, std::string_view* name) {
  size_t start = *i;
  while (*i < in.size() &&
         (IsLower(in[*i]) || (*i > start && (in[*i] == '-' || (in[*i] >= '0' && in[*i] <= '9')))))
    ++*i;
  *name = in.substr(start, *i - start);
  return !name->empty();
}

struct Element {
  std::string_view name;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::string text;
};

// <name attr='value' attr="value">text</name>
bool ParseElement(std::string_view in, size_t* i, Element* element) {
  ++*i;  // '<'
  if (!ParseName(in, i, &element->name)) return false;
  if (std::find(kInline.begin(), kInline.end(), element->name) == kInline.end()) return false;
  for (;;) {
    if (*i < in.size() && in[*i] == '>') break;
    if (*i >= in.size() || in[*i] != ' ') return false;
    while (*i < in.size() && in[*i] == ' ') ++*i;
    if (*i < in.size() && in[*i] == '>') break;
    std::string_view name;
    if (!ParseName(in, i, &name) || *i + 1 >= in.size() || in[*i] != '=') return false;
    const char quote = in[*i + 1];
    if (quote != '\'' && quote != '"') return false;
    size_t end = in.find(quote, *i + 2);
    if (end == std::string_view::npos) return false;
    std::string_view value = in.substr(*i + 2, end - *i - 2);
    for (char c : value) {
      auto byte = static_cast<unsigned char>(c);
      if (!IsPrintable(byte) || byte >= 0x80 || c == '&' || c == '<') return false;
    }
    for (const auto& attribute : element->attributes) {
      if (attribute.first == name) return false;  // the parser keeps one of the two
    }
    element->attributes.emplace_back(std::string(name), std::string(value));
    *i = end + 1;
  }
  ++*i;  // '>'
  if (!ParseText(in, i, &element->text)) return false;
  std::string close = "</" + std::string(element->name) + ">";
  if (in.substr(*i, close.size()) != close) return false;
  *i += close.size();
  return true;
}

const xmlChar* X(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

xmlNode* NewText(xmlDoc* doc, const std::string& text) {
  return xmlNewDocTextLen(doc, X(text), static_cast<int>(text.size()));
}

}  // namespace

bool ParseSimpleMarkup(xmlDoc* doc, std::string_view html, std::vector<xmlNode*>* nodes) {
  if (html.empty() || html.size() > 4096) return false;
  // Bytes that are not UTF-8 make the parser read the markup another way.
  if (!IsUtf8(html)) return false;
  std::vector<std::pair<std::string, Element>> parts;  // a text run or an element
  size_t i = 0;
  while (i < html.size()) {
    parts.emplace_back();
    if (html[i] == '<') {
      if (!ParseElement(html, &i, &parts.back().second)) return false;
    } else if (!ParseText(html, &i, &parts.back().first)) {
      return false;
    }
  }
  for (const auto& [text, element] : parts) {
    if (element.name.empty()) {
      nodes->push_back(NewText(doc, text));
      continue;
    }
    xmlNode* node = xmlNewDocNode(doc, nullptr, X(std::string(element.name)), nullptr);
    for (const auto& [name, value] : element.attributes) xmlNewProp(node, X(name), X(value));
    LinkLastChild(node, NewText(doc, element.text));
    nodes->push_back(node);
  }
  return true;
}

}  // namespace kt::browser::tree
