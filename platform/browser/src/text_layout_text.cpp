// The reading of one text node: its bytes decoded and read by the rules
// for body text (text_layout.h), with where each unit of it lies.
#include "text_layout.h"

#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <string_view>

#include "html_tree.h"
#include "win32/utf8.h"

namespace kt::browser {
namespace {

using Kind = tree::Kind;
using State = TextLayout::State;

// White space: space, tab, line feed, carriage return, form feed.
constexpr std::array<bool, 256> kWhite = [] {
  std::array<bool, 256> white{};
  for (unsigned char c : {' ', '\t', '\n', '\r', '\f'}) white[c] = true;
  return white;
}();
bool IsWhite(unsigned char c) { return kWhite[c]; }

// How many of the `left` bytes at p, in whole groups of eight, are plain
// text that reads byte for byte after text: printable ASCII, never two spaces
// in a row, no group ending in a space.
size_t PlainBytes(const unsigned char* p, size_t left) {
  if constexpr (std::endian::native != std::endian::little) return 0;
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kHigh = 0x8080808080808080u;
  size_t plain = 0;
  for (; plain + 8 <= left; plain += 8) {
    uint64_t x;
    std::memcpy(&x, p + plain, sizeof x);
    if ((x & kHigh) != 0) break;                   // not ASCII
    if (((x - kOnes * 0x20) & kHigh) != 0) break;  // a control character, or white space other than a space
    // Spaces: bytes of x ^ spaces that are zero (no carry: every byte is below 0x80).
    const uint64_t spaces = ~((x ^ (kOnes * 0x20)) + kOnes * 0x7F) & kHigh;
    if ((spaces & (spaces << 8)) != 0 || (spaces >> 63) != 0) break;
  }
  return plain;
}

// Copies `count` bytes (a multiple of eight) as UTF-16 units.
void Widen(const unsigned char* from, size_t count, char16_t* to) {
  for (size_t k = 0; k < count; k += 8) {
    unsigned char bytes[8];
    std::memcpy(bytes, from + k, sizeof bytes);
    char16_t units[8];
    for (size_t u = 0; u < 8; ++u) units[u] = bytes[u];
    std::memcpy(to + k, units, sizeof units);
  }
}

bool InPreformatted(const xmlNode* text, const xmlNode* root) {
  for (const xmlNode* p = text->parent; p; p = p->parent) {
    if (tree::KindOf(p) == Kind::kPreformatted) return true;
    if (p == root) break;
  }
  return false;
}

// A line break right after the start tag of a preformatted block is not text.
bool OpensPreformatted(const xmlNode* text) {
  return !text->prev && text->parent && tree::KindOf(text->parent) == Kind::kPreformatted;
}

}  // namespace

void TextLayout::ReadText(const xmlNode* text, State* s, int preformatted) {
  Node& e = Entry(text);
  e.in = *s;
  e.lead.clear();
  e.unit_base = e.byte_base = e.raw_end = 0;
  e.has_run = e.trailing = false;
  e.preformatted = preformatted < 0 ? InPreformatted(text, root_) : preformatted > 0;
  e.stretch_at = static_cast<uint32_t>(stretch_pool_.size());
  const auto* p = text->content;
  const size_t length = p ? strlen(reinterpret_cast<const char*>(p)) : 0;
  // The tree's text is well-formed UTF-8 (the parser's); a stray sequence
  // would read as U+FFFD.
  const std::string_view text_bytes(reinterpret_cast<const char*>(p), length);
  // No byte reads as more than one unit: the pool grows once for the node,
  // and is cut back to what was read.
  const size_t base = text_pool_.size();
  e.text_at = static_cast<uint32_t>(base);
  text_pool_.resize(base + length);
  char16_t* const out = text_pool_.data() + base;
  size_t units = 0;
  size_t i = 0;
  size_t expected = std::numeric_limits<size_t>::max();
  auto emit = [&](char16_t unit, size_t at) {
    if (at != expected) stretch_pool_.emplace_back(static_cast<uint32_t>(units), static_cast<uint32_t>(at));
    out[units++] = unit;
    expected = at + 1;
  };
  auto emit_char = [&](size_t at) {
    const kt::text::Utf8Char c = kt::text::DecodeUtf8Char(text_bytes, at);
    char32_t cp = c.cp;
    if (cp > 0xFFFF) {
      cp -= 0x10000;
      emit(static_cast<char16_t>(0xD800 + (cp >> 10)), at);
      emit(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)), at);  // a cut never splits the pair
    } else {
      emit(static_cast<char16_t>(cp), at);
    }
    return c.length;
  };
  size_t run = 0;  // where this node's pending white space starts
  // Text is about to be read: what is owed before it comes first.
  auto before_text = [&] {
    if (s->cell_ended) Literal(s, u'\t');  // text of the row after a cell
    if (s->mode == State::kLineStart) {
      // Tabs and <br> breaks came before the block breaks still owed.
      e.lead = s->breaks;
      if (s->started) e.lead.append(s->required, u'\n');
      s->breaks.clear();
      s->required = 0;
      s->started = true;
    } else if (s->mode == State::kSpace) {
      if (s->space_owner == text) {
        emit(u' ', run);
      } else if (Node* owner = Find(s->space_owner)) {
        owner->trailing = true;
      }
    }
    s->mode = State::kAfterText;
    s->space_owner = nullptr;
  };
  auto finish = [&] {
    text_pool_.resize(base + units);
    e.text_length = static_cast<uint32_t>(units);
    e.stretch_count = static_cast<uint32_t>(stretch_pool_.size() - e.stretch_at);
  };
  if (e.preformatted) {
    if (OpensPreformatted(text) && length > 0 && (p[0] == '\n' || p[0] == '\r'))
      i = (p[0] == '\r' && length > 1 && p[1] == '\n') ? 2 : 1;
    e.raw_end = static_cast<uint32_t>(i);
    while (i < length) {
      before_text();
      if (p[i] == '\r') {
        emit(u'\n', i);
        i += (i + 1 < length && p[i + 1] == '\n') ? 2 : 1;
      } else {
        i += emit_char(i);
      }
      e.raw_end = static_cast<uint32_t>(i);
    }
    finish();
    return;
  }
  while (i < length) {
    if (s->mode == State::kAfterText && !s->cell_ended && i == expected) {
      // In the middle of the text: plain words with single spaces between
      // them read byte for byte, in the stretch that runs on.
      const size_t plain = PlainBytes(p + i, length - i);
      if (plain > 0) {
        Widen(p + i, plain, out + units);
        units += plain;
        i += plain;
        expected = i;
        e.raw_end = static_cast<uint32_t>(i);
        if (i == length) break;
      }
    }
    const unsigned char c = p[i];
    if (IsWhite(c)) {
      if (s->mode == State::kAfterText) {
        s->mode = State::kSpace;
        s->space_owner = text;
        run = i;
      }
      ++i;
      continue;
    }
    if (s->mode == State::kSpace && s->space_owner == text && !s->cell_ended) {
      // White space between words of this node: one space.
      emit(u' ', run);
      s->mode = State::kAfterText;
      s->space_owner = nullptr;
    } else if (s->mode != State::kAfterText) {
      before_text();
    }
    s->started = true;  // (an element's own reading may start after text)
    if (c < 0x80) {
      // A run of plain ASCII: one stretch, copied as it is found.
      if (i != expected) stretch_pool_.emplace_back(static_cast<uint32_t>(units), static_cast<uint32_t>(i));
      size_t end = i;
      for (unsigned char next = c; next < 0x80 && !IsWhite(next); next = end < length ? p[end] : 0x80) {
        out[units++] = next;
        ++end;
      }
      expected = end;
      i = end;
    } else {
      i += emit_char(i);
    }
    e.raw_end = static_cast<uint32_t>(i);
  }
  finish();
  e.has_run = s->mode == State::kSpace && s->space_owner == text;
}

}  // namespace kt::browser
