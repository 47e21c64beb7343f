#include "simple_markup.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "html_tree.h"
#include "win32/utf8.h"

namespace kt::browser::tree {
namespace {

constexpr std::array<std::string_view, 8> kInline = {"a", "b", "i", "em", "strong", "span", "font", "u"};

bool IsLower(char c) { return c >= 'a' && c <= 'z'; }

// Well-formed UTF-8: shortest forms, no surrogates, nothing past U+10FFFF.
bool IsUtf8(std::string_view in) {
  for (size_t i = 0; i < in.size();) {
    // ASCII eight bytes at a time.
    uint64_t eight;
    if (i + sizeof eight <= in.size()) {
      std::memcpy(&eight, in.data() + i, sizeof eight);
      if ((eight & 0x8080808080808080u) == 0) {
        i += sizeof eight;
        continue;
      }
    }
    const kt::text::Utf8Char c = kt::text::DecodeUtf8Char(in, i);
    if (!c.ok) return false;
    i += c.length;
  }
  return true;
}
bool IsPrintable(unsigned char c) { return c >= 0x20 && c != 0x7F; }

// What a piece of markup holds, read before any node is made: the text
// runs (references decoded) and attribute names and values, each ended by a
// NUL, in one buffer; at most kMaxParts parts and kMaxAttributes attributes
// in all (more is left to the parser).
constexpr size_t kMaxParts = 16;
constexpr size_t kMaxAttributes = 16;

// (Plain records, set where they are taken into use: the reading's tables
// are not cleared beforehand.)
struct Span {
  uint32_t at;
  uint32_t size;
};

struct Part {
  const char* name;  // an element's (NUL-ended, from kInline); null: a text run
  Span text;
  uint32_t first_attribute;
  uint32_t attributes;
};

struct Attribute {
  std::string_view name;  // in the markup, to compare
  Span name_copy;
  Span value;
};

// Markup longer than this is left to the parser.
constexpr size_t kMaxMarkup = 4096;

// A buffer of fixed room, which every text run and attribute of the markup,
// and a NUL after each, fit in (no reference is shorter than what it stands
// for); adding past its end fails.
class Buffer {
 public:
  size_t size() const { return size_; }
  const char* data() const { return bytes_.data(); }
  bool push_back(char c) {
    if (size_ == bytes_.size()) return false;
    bytes_[size_++] = c;
    return true;
  }
  bool append(std::string_view s) {
    if (bytes_.size() - size_ < s.size()) return false;
    std::copy(s.begin(), s.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(size_));
    size_ += s.size();
    return true;
  }

 private:
  std::array<char, 2 * kMaxMarkup> bytes_;
  size_t size_ = 0;
};

struct Reading {
  Buffer buffer;
  std::array<Part, kMaxParts> parts;
  size_t part_count = 0;
  std::array<Attribute, kMaxAttributes> attributes;
  size_t attribute_count = 0;

  const char* At(Span span) const { return buffer.data() + span.at; }
  // Copies bytes into the buffer, NUL-ended.
  bool Keep(std::string_view bytes, Span* span) {
    *span = {static_cast<uint32_t>(buffer.size()), static_cast<uint32_t>(bytes.size())};
    return buffer.append(bytes) && buffer.push_back('\0');
  }
};

// An attribute value the parser takes as it stands: printable ASCII without
// references or '<'; eight bytes at a time.
bool IsPlainValue(std::string_view value) {
  size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kOnes = 0x0101010101010101u;
    constexpr uint64_t kHigh = 0x8080808080808080u;
    // Bytes that are zero in x: high bit set (x's bytes all below 0x80).
    auto zero_bytes = [](uint64_t x) { return ~(x + kOnes * 0x7F) & kHigh; };
    for (; i + 8 <= value.size(); i += 8) {
      uint64_t x;
      std::memcpy(&x, value.data() + i, sizeof x);
      if ((x & kHigh) != 0 || ((x - kOnes * 0x20) & kHigh) != 0) return false;  // not printable ASCII
      if (zero_bytes(x ^ (kOnes * 0x7F)) | zero_bytes(x ^ (kOnes * '&')) | zero_bytes(x ^ (kOnes * '<')))
        return false;
    }
  }
  for (; i < value.size(); ++i) {
    const auto byte = static_cast<unsigned char>(value[i]);
    if (!IsPrintable(byte) || byte >= 0x80 || byte == '&' || byte == '<') return false;
  }
  return true;
}

// A text run up to the next '<', references decoded into the buffer.
bool ParseText(std::string_view in, size_t* i, Reading* r, Span* span) {
  span->at = static_cast<uint32_t>(r->buffer.size());
  bool visible = false;
  while (*i < in.size() && in[*i] != '<') {
    const unsigned char c = static_cast<unsigned char>(in[*i]);
    if (!IsPrintable(c)) return false;
    if (c != '&') {
      // A stretch without references, copied at once.
      size_t end = *i + 1;
      while (end < in.size() && in[end] != '<' && in[end] != '&' &&
             IsPrintable(static_cast<unsigned char>(in[end])))
        ++end;
      std::string_view run = in.substr(*i, end - *i);
      visible = visible || run.find_first_not_of(' ') != std::string_view::npos;
      if (!r->buffer.append(run)) return false;
      *i = end;
      continue;
    }
    // A reference.
    size_t semi = in.find(';', *i);
    if (semi == std::string_view::npos || semi - *i > 5) return false;
    std::string_view ref = in.substr(*i + 1, semi - *i - 1);
    char out = 0;
    if (ref == "amp") {
      out = '&';
    } else if (ref == "lt") {
      out = '<';
    } else if (ref == "gt") {
      out = '>';
    } else if (ref == "quot") {
      out = '"';
    } else if (ref.size() >= 2 && ref.size() <= 4 && ref[0] == '#' &&
               std::all_of(ref.begin() + 1, ref.end(), [](char d) { return d >= '0' && d <= '9'; })) {
      int value = 0;
      for (char d : ref.substr(1)) value = value * 10 + (d - '0');
      if (value < 0x20 || value > 0x7E) return false;
      out = static_cast<char>(value);
    } else {
      return false;
    }
    *i = semi + 1;
    visible = visible || out != ' ';
    if (!r->buffer.push_back(out)) return false;
  }
  span->size = static_cast<uint32_t>(r->buffer.size() - span->at);
  // The parser may drop a run of white space alone.
  return r->buffer.push_back('\0') && visible;
}

bool ParseName(std::string_view in, size_t* i, std::string_view* name) {
  size_t start = *i;
  while (*i < in.size() &&
         (IsLower(in[*i]) || (*i > start && (in[*i] == '-' || (in[*i] >= '0' && in[*i] <= '9')))))
    ++*i;
  *name = in.substr(start, *i - start);
  return !name->empty();
}

// <name attr='value' attr="value">text</name>
bool ParseElement(std::string_view in, size_t* i, Reading* r, Part* part) {
  ++*i;  // '<'
  std::string_view name;
  if (!ParseName(in, i, &name)) return false;
  auto kind = std::find(kInline.begin(), kInline.end(), name);
  if (kind == kInline.end()) return false;
  part->name = kind->data();
  part->first_attribute = static_cast<uint32_t>(r->attribute_count);
  for (;;) {
    if (*i < in.size() && in[*i] == '>') break;
    if (*i >= in.size() || in[*i] != ' ') return false;
    while (*i < in.size() && in[*i] == ' ') ++*i;
    if (*i < in.size() && in[*i] == '>') break;
    std::string_view attribute;
    if (!ParseName(in, i, &attribute) || *i + 1 >= in.size() || in[*i] != '=') return false;
    const char quote = in[*i + 1];
    if (quote != '\'' && quote != '"') return false;
    size_t end = in.find(quote, *i + 2);
    if (end == std::string_view::npos) return false;
    std::string_view value = in.substr(*i + 2, end - *i - 2);
    if (!IsPlainValue(value)) return false;
    for (size_t a = part->first_attribute; a < r->attribute_count; ++a) {
      if (r->attributes[a].name == attribute) return false;  // the parser keeps one of the two
    }
    if (r->attribute_count == kMaxAttributes) return false;
    Attribute& kept = r->attributes[r->attribute_count++];
    kept.name = attribute;
    if (!r->Keep(attribute, &kept.name_copy) || !r->Keep(value, &kept.value)) return false;
    *i = end + 1;
  }
  part->attributes = static_cast<uint32_t>(r->attribute_count) - part->first_attribute;
  ++*i;  // '>'
  if (!ParseText(in, i, r, &part->text)) return false;
  // </name>
  if (in.size() - *i < name.size() + 3 || in[*i] != '<' || in[*i + 1] != '/' ||
      in.substr(*i + 2, name.size()) != name || in[*i + 2 + name.size()] != '>')
    return false;
  *i += name.size() + 3;
  return true;
}

const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

// Adds an attribute after the element's others. Made and linked here rather
// than by xmlNewProp, which also enters an id in the document's table of ids
// at more cost than the attribute itself: nothing reads that table, and the
// ids of a fragment the parser reads are not entered either.
void AddAttribute(xmlNode* element, const char* name, const char* value, size_t value_size) {
  xmlAttr* attribute = xmlNewDocProp(element->doc, X(name), nullptr);
  if (!attribute) return;
  xmlNode* text = xmlNewDocTextLen(element->doc, X(value), static_cast<int>(value_size));
  if (text) {
    text->parent = reinterpret_cast<xmlNode*>(attribute);
    attribute->children = attribute->last = text;
  }
  attribute->parent = element;
  if (!element->properties) {
    element->properties = attribute;
    return;
  }
  xmlAttr* last = element->properties;
  while (last->next) last = last->next;
  last->next = attribute;
  attribute->prev = last;
}

}  // namespace

bool ParseSimpleMarkup(xmlDoc* doc, std::string_view html, std::vector<xmlNode*>* nodes) {
  if (html.empty() || html.size() > kMaxMarkup) return false;
  // Bytes that are not UTF-8 make the parser read the markup another way.
  if (!IsUtf8(html)) return false;
  // All of the markup is read before any node is made.
  Reading r;
  size_t i = 0;
  while (i < html.size()) {
    if (r.part_count == kMaxParts) return false;
    Part& part = r.parts[r.part_count++];
    part = Part{};
    if (html[i] == '<') {
      if (!ParseElement(html, &i, &r, &part)) return false;
    } else if (!ParseText(html, &i, &r, &part.text)) {
      return false;
    }
  }
  for (size_t k = 0; k < r.part_count; ++k) {
    const Part& part = r.parts[k];
    xmlNode* text = xmlNewDocTextLen(doc, X(r.At(part.text)), static_cast<int>(part.text.size));
    if (!part.name) {
      nodes->push_back(text);
      continue;
    }
    xmlNode* node = xmlNewDocNode(doc, nullptr, X(part.name), nullptr);
    for (uint32_t a = part.first_attribute; a < part.first_attribute + part.attributes; ++a) {
      const Attribute& attribute = r.attributes[a];
      AddAttribute(node, r.At(attribute.name_copy), r.At(attribute.value), attribute.value.size);
    }
    LinkLastChild(node, text);
    nodes->push_back(node);
  }
  return true;
}

}  // namespace kt::browser::tree
