#include "text_layout.h"

#include <algorithm>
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

}  // namespace

void TextLayout::Literal(State* s, char16_t c) {
  if (s->started) s->breaks.append(s->required, u'\n');
  s->required = 0;
  s->breaks += c;
  s->started = true;
  s->cell_ended = false;
  LineStart(s);
}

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

}  // namespace kt::browser
