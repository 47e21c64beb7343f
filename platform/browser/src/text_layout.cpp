#include "text_layout.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>

#include "html_tree.h"

namespace kt::browser {
namespace {

using Kind = tree::Kind;
using State = TextLayout::State;

// Entries in chunk c of the readings: from a few for an element's own
// reading, doubling, up to many for a page.
constexpr size_t kFirstChunk = 8;
constexpr size_t kMaxChunk = 256;
size_t ChunkSize(size_t c) { return c < 5 ? std::min(kFirstChunk << c, kMaxChunk) : kMaxChunk; }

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

// One character of UTF-8 at p (left > 0 bytes): its code point and length.
// The tree's text is valid UTF-8; a stray byte reads as U+FFFD.
size_t Decode(const unsigned char* p, size_t left, char32_t* cp) {
  unsigned char lead = p[0];
  size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || length > left) {
    *cp = 0xFFFD;
    return 1;
  }
  char32_t value = length == 1 ? lead : lead & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    if ((p[k] & 0xC0) != 0x80) {
      *cp = 0xFFFD;
      return 1;
    }
    value = (value << 6) | (p[k] & 0x3F);
  }
  *cp = value;
  return length;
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

// Block boundaries: a line start, and line breaks owed to the next text.
void LineStart(State* s) {
  s->mode = State::kLineStart;
  s->space_owner = nullptr;  // its white space stays unread
}

void Required(State* s, uint8_t count) {
  LineStart(s);
  s->required = std::max(s->required, count);
  s->cell_ended = false;  // the row ends: no tab after its last cell
}

// A tab or a <br> line break: owed as it is, after the block breaks before it.
void Literal(State* s, char16_t c) {
  if (s->started) s->breaks.append(s->required, u'\n');
  s->required = 0;
  s->breaks += c;
  s->started = true;
  s->cell_ended = false;
  LineStart(s);
}

}  // namespace

TextLayout::TextLayout(xmlNode* root, bool kept) : root_(root), kept_(kept) { Rebuild(); }

TextLayout::~TextLayout() { Unmark(); }

void TextLayout::Unmark() {
  if (!kept_) return;
  for (size_t c = 0; c < chunks_.size(); ++c) {
    const size_t used = c + 1 == chunks_.size() ? last_used_ : ChunkSize(c);
    for (size_t k = 0; k < used; ++k) {
      const Node& e = chunks_[c][k];
      if (e.node) const_cast<xmlNode*>(e.node)->_private = nullptr;
    }
  }
}

void TextLayout::Rebuild() {
  Unmark();
  chunks_.clear();
  last_used_ = 0;
  index_.clear();
  text_pool_.clear();
  stretch_pool_.clear();
  if (root_) end_ = Walk(root_, true, State{}, false);
}

// Entries keep their addresses while the layout grows, so a node's mark
// stays valid until the layout goes.
TextLayout::Node& TextLayout::NewNode() {
  if (chunks_.empty() || last_used_ == ChunkSize(chunks_.size() - 1)) {
    chunks_.push_back(std::make_unique<Node[]>(ChunkSize(chunks_.size())));
    last_used_ = 0;
  }
  return chunks_.back()[last_used_++];
}

TextLayout::Node* TextLayout::Find(const xmlNode* text) {
  if (kept_) return static_cast<Node*>(text->_private);
  auto it = index_.find(text);
  return it == index_.end() ? nullptr : it->second;
}

TextLayout::Node& TextLayout::Entry(const xmlNode* text) {
  if (Node* known = Find(text)) return *known;
  Node& e = NewNode();
  e.node = text;
  if (kept_) {
    const_cast<xmlNode*>(text)->_private = &e;
  } else {
    index_[text] = &e;
  }
  return e;
}

void TextLayout::Forget(const xmlNode* text) {
  Node* e = Find(text);
  if (!e) return;
  e->node = nullptr;
  if (kept_) {
    const_cast<xmlNode*>(text)->_private = nullptr;
  } else {
    index_.erase(text);
  }
}

void TextLayout::ForgetBelow(const xmlNode* node) {
  if (node->type == XML_TEXT_NODE) {
    Forget(node);
    return;
  }
  if (node->type != XML_ELEMENT_NODE) return;
  for (const xmlNode* child = node->children; child; child = child->next) ForgetBelow(child);
}

const TextLayout::Node& TextLayout::Of(const xmlNode* text) {
  static const Node kNone;
  const Node* e = Find(text);
  return e ? *e : kNone;
}

uint32_t TextLayout::StretchesBefore(const Node& e, size_t j) const {
  auto first = stretch_pool_.begin() + e.stretch_at;
  auto last = first + e.stretch_count;
  const uint64_t unit = static_cast<uint64_t>(j) + e.unit_base;
  return static_cast<uint32_t>(
      std::lower_bound(first, last, unit, [](const Stretch& s, uint64_t u) { return s.first < u; }) - first);
}

uint32_t TextLayout::RawText(const Node& e, size_t j) const {
  if (j >= e.text_length) return e.raw_end;
  const uint64_t unit = static_cast<uint64_t>(j) + e.unit_base;
  auto first = stretch_pool_.begin() + e.stretch_at;
  auto it = std::upper_bound(first, first + e.stretch_count, unit,
                             [](uint64_t u, const Stretch& s) { return u < s.first; });
  --it;  // some stretch holds each unit of the text
  return static_cast<uint32_t>(it->second + (unit - it->first) - e.byte_base);
}

void TextLayout::Append(const xmlNode* text, size_t from, size_t to, std::u16string* out) {
  const size_t count = Count(text, from, to);
  if (count == 0) return;
  const size_t size = out->size();
  out->resize(size + count);
  Copy(text, from, to, out->data() + size);
}

char16_t* TextLayout::Copy(const xmlNode* text, size_t from, size_t to, char16_t* out) {
  const Node& e = Of(text);
  const size_t lead = e.lead.size(), own = lead + e.text_length;
  to = std::min(to, e.Units());
  if (from >= to) return out;
  if (from < lead) out = std::copy(e.lead.begin() + from, e.lead.begin() + std::min(to, lead), out);
  size_t begin = std::max(from, lead), end = std::min(to, own);
  if (end > begin) {
    const char16_t* pool = text_pool_.data() + e.text_at;
    out = std::copy(pool + (begin - lead), pool + (end - lead), out);
  }
  if (to > own) *out++ = u' ';
  return out;
}

size_t TextLayout::ByteAt(const xmlNode* text, size_t unit) {
  const Node& e = Of(text);
  const size_t lead = e.lead.size();
  if (unit <= lead) return RawText(e, 0);
  if (unit <= lead + e.text_length) return RawText(e, unit - lead);
  return text->content ? strlen(reinterpret_cast<const char*>(text->content)) : 0;
}

State TextLayout::Before(const xmlNode* text) {
  State s = Find(text)->in;
  // The owner's white space is read again from here: text after it reads it.
  if (s.mode == State::kSpace) {
    if (Node* owner = Find(s.space_owner)) owner->trailing = false;
  }
  return s;
}

State TextLayout::After(const xmlNode* text) {
  Node& e = *Find(text);
  if (e.text_length == 0) {
    // Only white space: what it does depends on the state before it.
    State s = Before(text);
    ReadText(text, &s);
    return s;
  }
  State s;
  s.started = true;
  s.mode = State::kAfterText;
  if (e.has_run) {
    e.trailing = false;
    s.mode = State::kSpace;
    s.space_owner = text;
  }
  return s;
}

void TextLayout::AfterCut(xmlNode* head, size_t from, const xmlNode* tail, size_t to) {
  Node* found = Find(head);
  if (!found) {
    Rebuild();
    return;
  }
  Node& e = *found;
  const size_t lead = e.lead.size();
  const char16_t* text = text_pool_.data() + e.text_at;
  // The tail reads as the head's text did from `to` on when what comes
  // before it ends in text, as the head's text before `to` did.
  slice_node_ = nullptr;
  if (tail && to > lead && to <= lead + e.text_length && (e.preformatted || text[to - lead - 1] != u' ')) {
    const size_t j = to - lead;
    const uint32_t cut = RawText(e, j);
    const uint32_t first = j < e.text_length ? StretchesBefore(e, j + 1) - 1 : e.stretch_count;
    slice_ = Node{};
    slice_.node = tail;
    slice_.in.started = true;
    slice_.in.mode = State::kAfterText;
    slice_.text_at = e.text_at + static_cast<uint32_t>(j);
    slice_.text_length = e.text_length - static_cast<uint32_t>(j);
    slice_.stretch_at = e.stretch_at + first;
    slice_.stretch_count = e.stretch_count - first;
    slice_.unit_base = e.unit_base + static_cast<uint32_t>(j);
    slice_.byte_base = e.byte_base + cut;
    slice_.raw_end = e.raw_end - cut;
    slice_.preformatted = e.preformatted;
    slice_.has_run = e.has_run;
    slice_node_ = tail;
  }
  State s;
  if (from > lead && from <= lead + e.text_length) {
    // The head keeps the text before the cut; a space just before it came
    // from white space that now ends the node.
    size_t j = from - lead;
    e.has_run = !e.preformatted && text[j - 1] == u' ';
    if (e.has_run) --j;
    e.raw_end = RawText(e, j);
    e.stretch_count = StretchesBefore(e, j);
    e.text_length = static_cast<uint32_t>(j);
    e.trailing = false;
    s = After(head);
  } else if (from > lead) {
    s = After(head);  // the whole content stayed
  } else {
    s = Before(head);  // only white space before the text stayed
    ReadText(head, &s);
  }
  Walk(head, false, s, true, e.preformatted ? -1 : 0);
  slice_node_ = nullptr;
}

bool TextLayout::AfterSplice(xmlNode* head, size_t from, const xmlNode* middle, const xmlNode* tail,
                             size_t to) {
  Node* found = Find(head);
  if (!found || Find(middle) || Find(tail)) return false;
  Node& e = *found;
  const size_t lead = e.lead.size();
  if (e.preformatted || from < lead || to <= from || to > lead + e.text_length) return false;
  const size_t first = from - lead, end = to - lead;
  const char16_t* text = text_pool_.data() + e.text_at;
  // White space at the middle's edges would read otherwise on its own.
  if (text[first] == u' ' || text[end - 1] == u' ') return false;
  // A reading that takes over units [j, k) of the head's text (and the
  // content bytes under them), after text on the same line.
  auto take = [&](const xmlNode* node, size_t j, size_t k) -> Node& {
    Node& n = Entry(node);
    const uint32_t cut = RawText(e, j);
    const uint32_t from_stretch = j < e.text_length ? StretchesBefore(e, j + 1) - 1 : e.stretch_count;
    n.in = State{};
    n.in.started = true;
    n.in.mode = State::kAfterText;
    n.text_at = e.text_at + static_cast<uint32_t>(j);
    n.text_length = static_cast<uint32_t>(k - j);
    n.stretch_at = e.stretch_at + from_stretch;
    n.stretch_count = StretchesBefore(e, k) - from_stretch;
    n.unit_base = e.unit_base + static_cast<uint32_t>(j);
    n.byte_base = e.byte_base + cut;
    n.raw_end = RawText(e, k) - cut;
    return n;
  };
  Node& mid = take(middle, first, end);
  Node& rest = take(tail, end, e.text_length);
  // The tail ends as the head did.
  rest.has_run = e.has_run;
  rest.trailing = e.trailing;
  const bool had_run = e.has_run;
  if (first == 0) {
    // The head keeps white space it did not read: the middle reads from
    // where the head did, its lead included.
    mid.in = e.in;
    mid.lead = e.lead;
    e.lead.clear();
    e.text_length = e.stretch_count = e.raw_end = 0;
    e.has_run = e.trailing = false;
  } else {
    // The head keeps its text before the cut; a space just before it came
    // from white space that now ends the head, and the middle's text reads it.
    size_t j = first;
    e.has_run = text[j - 1] == u' ';
    if (e.has_run) --j;
    e.raw_end = RawText(e, j);
    e.stretch_count = StretchesBefore(e, j);
    e.text_length = static_cast<uint32_t>(j);
    e.trailing = e.has_run;
    if (e.has_run) {
      mid.in.mode = State::kSpace;
      mid.in.space_owner = head;
    }
  }
  // White space that ended the head now ends the tail: the text that read
  // it reads the tail's.
  if (had_run) {
    for (const xmlNode* n = tree::NextText(tail, root_); n; n = tree::NextText(n, root_)) {
      Node* next = Find(n);
      if (!next || next->in.mode != State::kSpace || next->in.space_owner != head) break;
      next->in.space_owner = tail;
    }
  }
  return true;
}

void TextLayout::AfterChange(const xmlNode* before) {
  if (!before || !Find(before)) {
    Rebuild();
    return;
  }
  Walk(before, false, After(before), true, Find(before)->preformatted ? -1 : 0);
}

std::u16string TextLayout::Read(const xmlNode* element) {
  std::u16string out;
  if (!element || element->type != XML_ELEMENT_NODE) return out;
  TextLayout layout(nullptr, false);
  layout.root_ = const_cast<xmlNode*>(element);
  State start;
  const bool inline_element = tree::KindOf(element) == Kind::kInline;
  if (inline_element) {
    // Leading white space reads as a space, and a block at its start as the
    // line break before the block: in its line, either parts the element
    // from what stands before it.
    start.mode = State::kAfterText;
    start.started = true;
  }
  layout.end_ = layout.Walk(element, true, start, false);
  for (xmlNode* n = tree::NextText(element, element); n; n = tree::NextText(n, element)) {
    layout.Append(n, 0, std::numeric_limits<size_t>::max(), &out);
  }
  if (inline_element && layout.end_.mode == State::kSpace) out += u' ';
  // Likewise a block that ends the element parts it from what follows.
  if (inline_element && layout.end_.mode == State::kLineStart && layout.end_.required > 0 && !out.empty())
    out += u'\n';
  return out;
}

// Reads the text nodes in document order: from `from` itself (visit) or from
// the node after it, to the end of the root, or (converge) to the first node
// whose reading would be the same as it was.
State TextLayout::Walk(const xmlNode* n, bool visit, State s, bool converge, int preformatted) {
  // Preformatted blocks open around the current node.
  if (preformatted < 0) {
    preformatted = 0;
    for (const xmlNode* p = n == root_ ? nullptr : n->parent; p; p = p->parent) {
      if (tree::KindOf(p) == Kind::kPreformatted) ++preformatted;
      if (p == root_) break;
    }
  }
  for (;;) {
    if (visit) {
      if (n->type == XML_TEXT_NODE) {
        if (converge && Converged(n, s, preformatted > 0)) return s;
        if (n == slice_node_ && s.mode == State::kAfterText) {
          Entry(n) = slice_;
          s = After(n);
        } else {
          ReadText(n, &s, preformatted > 0);
        }
      } else if (n->type == XML_ELEMENT_NODE) {
        const Kind kind = tree::KindOf(n);
        if (kind != Kind::kHidden) {
          Enter(kind, &s);
          if (kind == Kind::kPreformatted) ++preformatted;
          if (n->children) {
            n = n->children;
            continue;
          }
          Leave(kind, &s);
          if (kind == Kind::kPreformatted) --preformatted;
        }
      }
    }
    visit = true;
    if (n == root_) return s;
    while (!n->next) {
      n = n->parent;
      if (!n || n == root_) return s;
      const Kind kind = tree::KindOf(n);
      Leave(kind, &s);
      if (kind == Kind::kPreformatted) --preformatted;
    }
    n = n->next;
  }
}

bool TextLayout::Converged(const xmlNode* text, const State& s, bool preformatted) {
  // Pending white space is read by the text after it: go on to that text.
  if (s.mode == State::kSpace) return false;
  const Node* e = Find(text);
  return e && e->in == s && e->preformatted == preformatted;
}

void TextLayout::Enter(Kind kind, State* s) {
  switch (kind) {
    case Kind::kBlock:
    case Kind::kPreformatted:
      Required(s, 1);
      break;
    case Kind::kParagraph:
      Required(s, 2);
      break;
    case Kind::kCell:
      // After another cell or text of its row, a cell is a tab away.
      if (s->cell_ended || s->mode != State::kLineStart) Literal(s, u'\t');
      LineStart(s);
      break;
    case Kind::kBreak:
      Literal(s, u'\n');
      break;
    case Kind::kInline:
    case Kind::kHidden:
      break;
  }
}

void TextLayout::Leave(Kind kind, State* s) {
  switch (kind) {
    case Kind::kBlock:
    case Kind::kPreformatted:
      Required(s, 1);
      break;
    case Kind::kParagraph:
      Required(s, 2);
      break;
    case Kind::kCell:
      LineStart(s);
      s->cell_ended = true;
      break;
    case Kind::kBreak:
    case Kind::kInline:
    case Kind::kHidden:
      break;
  }
}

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
    char32_t cp = p[at];
    size_t bytes = cp < 0x80 ? 1 : Decode(p + at, length - at, &cp);
    if (cp > 0xFFFF) {
      cp -= 0x10000;
      emit(static_cast<char16_t>(0xD800 + (cp >> 10)), at);
      emit(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)), at);  // a cut never splits the pair
    } else {
      emit(static_cast<char16_t>(cp), at);
    }
    return bytes;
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
