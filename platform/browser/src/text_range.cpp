/*
 * Implements a range over a document's page text. Its two end points are (text node, unit offset)
 * pairs measured in the units of the document's TextLayout for root_. Most public methods first
 * canonicalize the points, then compare them, move them through MovePoint, or read the text
 * between them by walking the nodes with ForEachPiece. Replace, behind put_text and pasteHTML,
 * cuts the tree between the points and tells the layout what changed. It then moves the points of
 * every other live range the document lists, so all ranges of a document share that state.
 */
#include "text_range.h"

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <limits>
#include <vector>

#include "html_tree.h"

namespace kt::browser {
namespace {

// Answered only by this model's own ranges, so that a range handed in by a
// caller can be recognised as one.
constexpr IID kTextRangeImpl = kt::com::Guid("{5F8AFEE5-35E3-44AF-BC5C-0AC96509FF05}");

std::u16string Lower(std::u16string_view text) {
  // Each unit is lowered on its own, so the result is as long as the input; findText relies on
  // this to map a match in the lowered text back to the same position.
  std::u16string out(text);
  for (char16_t& c : out) c = static_cast<char16_t>(std::towlower(static_cast<wint_t>(c)));
  return out;
}

// Case-insensitive equality, without copies: units and end-point names are
// compared on every move of a range.
bool Equals(std::u16string_view a, std::u16string_view b) {
  // Texts of different lengths differ; equal units skip towlower, which is only called where two
  // units differ.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i])))
      return false;
  }
  return true;
}

// The units a range moves by; the name as callers write it is looked at
// once per call.
TextRange::Step StepOf(std::u16string_view name) {
  // Exact match first with memcmp; the case-insensitive tests below catch spellings such as
  // "Character".
  constexpr std::u16string_view kCharacter = u"character";  // as callers mostly write it
  if (name.size() == kCharacter.size() &&
      std::memcmp(name.data(), kCharacter.data(), kCharacter.size() * sizeof(char16_t)) == 0)
    return TextRange::Step::kCharacter;
  if (Equals(name, u"character")) return TextRange::Step::kCharacter;
  if (Equals(name, u"word")) return TextRange::Step::kWord;
  if (Equals(name, u"textedit")) return TextRange::Step::kTextedit;
  // kNone makes move, moveStart and moveEnd return E_INVALIDARG.
  return TextRange::Step::kNone;
}

// Word units are alphanumeric per towlower's locale, plus underscore; word moves and
// FINDTEXT_WHOLEWORD share this test.
bool IsWordChar(char16_t c) { return std::iswalnum(static_cast<wint_t>(c)) || c == u'_'; }

size_t Depth(const xmlNode* n) {
  // Counts the node itself and every ancestor, so a node without a parent has depth 1.
  size_t depth = 0;
  for (; n; n = n->parent) ++depth;
  return depth;
}

// Document order of two nodes below the same root: -1, 0 or 1.
int CompareNodes(const xmlNode* a, const xmlNode* b) {
  if (a == b) return 0;
  // Both nodes are lifted to the same depth: a at depth 5 and b at depth 3 lift a twice.
  size_t da = Depth(a), db = Depth(b);
  const xmlNode* ua = a;
  const xmlNode* ub = b;
  while (da > db) ua = ua->parent, --da;
  while (db > da) ub = ub->parent, --db;
  // The lifted node equals the other node only when one holds the other, and the holder comes
  // first in document order.
  if (ua == ub) return a == ua ? -1 : 1;  // one holds the other
  while (ua->parent != ub->parent) ua = ua->parent, ub = ub->parent;
  // Siblings: look both ways at once, so the cost is their distance.
  const xmlNode* ahead = ua->next;
  const xmlNode* behind = ua->prev;
  // Walking both directions at once stops as soon as ub is met on either side.
  while (ahead || behind) {
    if (ahead == ub) return -1;
    if (behind == ub) return 1;
    if (ahead) ahead = ahead->next;
    if (behind) behind = behind->prev;
  }
  return 1;
}

void Utf8Of(std::u16string_view text, std::string* out) {
  // Markup is mostly ASCII: that needs no encoding.
  out->resize(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] >= 0x80) {
      *out = kt::com::Utf8FromUtf16(text);
      return;
    }
    (*out)[i] = static_cast<char>(text[i]);
  }
}

}  // namespace

TextRange::TextRange(ComPtr<HtmlDocument> doc, xmlNode* root) : doc_(std::move(doc)), root_(root) {
  // Registration lets Replace in other ranges move this range's points; both points start as the
  // first and last unit of the whole text, and with no text both stay null.
  doc_->AddRange(this);
  start_ = {tree::NextText(root_, root_), 0};
  Canonicalize(&start_);
  xmlNode* last = tree::PrevText(root_, root_);
  end_ = last ? TextPoint{last, Units(last)} : TextPoint{};
  Canonicalize(&end_);
}

// The points are copied as they stand, not canonicalized, and the copy registers with the document
// separately.
TextRange::TextRange(const TextRange& other)
    : kt::com::DispatchObject<IHTMLTxtRange>(),
      doc_(other.doc_),
      root_(other.root_),
      start_(other.start_),
      end_(other.end_) {
  doc_->AddRange(this);
}

// Unregistering keeps later Replace calls from touching this range's points.
TextRange::~TextRange() { doc_->RemoveRange(this); }

void* TextRange::FindInterface(REFIID riid) {
  // Peer asks for this identifier through QueryInterface to tell this model's ranges from others.
  return riid == kTextRangeImpl ? static_cast<IHTMLTxtRange*>(this) : nullptr;
}

void TextRange::Canonicalize(TextPoint* point) const {
  // The layout knows the text nodes of the page text, and forgets those
  // that leave it.
  if (!point->node || !Layout().Knows(point->node)) {
    *point = {tree::NextText(root_, root_), 0};
  }
  // An offset at or past a node's end moves to offset 0 of the next text node, repeatedly, so
  // empty nodes are skipped. With A of 5 units, (A,5) becomes (B,0); if A is the last node, (A,7)
  // is clamped to (A,5).
  while (point->node) {
    size_t length = Units(point->node);
    if (point->offset < length) return;
    xmlNode* next = tree::NextText(point->node, root_);
    if (!next) {
      point->offset = length;
      return;
    }
    *point = {next, 0};
  }
}

int TextRange::Compare(const TextPoint& a, const TextPoint& b) const {
  // A null point sorts before any real point, and two nulls are equal.
  if (!a.node || !b.node) return (a.node ? 1 : 0) - (b.node ? 1 : 0);
  if (a.node == b.node) return a.offset < b.offset ? -1 : (a.offset > b.offset ? 1 : 0);
  // Across different nodes only document order counts; canonical points make offsets irrelevant
  // there.
  return CompareNodes(a.node, b.node);
}

template <class Each>
void TextRange::ForEachPiece(TextPoint from, TextPoint to, Each each) const {
  // Nodes before to.node get an end of SIZE_MAX, meaning up to their last unit; callers check that
  // from is before to first.
  for (xmlNode* n = from.node; n; n = tree::NextText(n, root_)) {
    size_t begin = n == from.node ? from.offset : 0;
    size_t end = n == to.node ? to.offset : std::numeric_limits<size_t>::max();
    each(n, begin, end);
    if (n == to.node) break;
  }
}

std::u16string TextRange::TextBetween(TextPoint from, TextPoint to) const {
  std::u16string out;
  // An empty text or a from that is not before to yields an empty string.
  if (!from.node || Compare(from, to) >= 0) return out;
  TextLayout& layout = Layout();
  ForEachPiece(from, to, [&](xmlNode* n, size_t begin, size_t end) { layout.Append(n, begin, end, &out); });
  return out;
}

LONG TextRange::MovePoint(TextPoint* point, Step unit, LONG count) const {
  if (!point->node || count == 0) return 0;
  // A textedit move jumps to the first or last unit of the whole text and reports ±1, or 0 when
  // the point was already there.
  if (unit == Step::kTextedit) {
    TextPoint before = *point;
    if (count < 0) {
      *point = {tree::NextText(root_, root_), 0};
    } else {
      xmlNode* last = tree::PrevText(root_, root_);
      *point = {last, last ? Units(last) : 0};
    }
    Canonicalize(point);
    return Compare(before, *point) == 0 ? 0 : (count < 0 ? -1 : 1);
  }
  if (unit == Step::kCharacter) {
    LONG moved = 0;
    // Each node's remaining room is used up before jumping to the next node. From (A,3) with A of
    // 5 units, count 4 steps 2 to (A,5), then to (B,0) and 2 more to (B,2). At the end of the text
    // it stops short and returns fewer.
    if (count > 0) {
      while (moved < count) {
        size_t length = Units(point->node);
        // std::min keeps room at zero if the offset lies past the node's units.
        size_t room = length - std::min(point->offset, length);
        size_t step = std::min<size_t>(room, static_cast<size_t>(count - moved));
        point->offset += step;
        moved += static_cast<LONG>(step);
        if (moved == count) break;
        xmlNode* next = tree::NextText(point->node, root_);
        if (!next) break;
        *point = {next, 0};
      }
    } else {
      // Backward moves mirror this, jumping to the end of the previous node, (prev, Units(prev)).
      while (moved > count) {
        size_t step = std::min<size_t>(point->offset, static_cast<size_t>(moved - count));
        point->offset -= step;
        moved -= static_cast<LONG>(step);
        if (moved == count) break;
        xmlNode* prev = tree::PrevText(point->node, root_);
        if (!prev) break;
        *point = {prev, Units(prev)};
      }
    }
    // A forward move ending at a node's end becomes the start of the next node.
    Canonicalize(point);
    return moved;
  }
  if (unit == Step::kWord) {
    // A word move goes to the start of the next (previous) word.
    LONG moved = 0;
    int direction = count > 0 ? 1 : -1;
    // Each word step reads all the text from the point to the end of the text (or from the start
    // to the point). A step that finds no text stops the loop, and only completed steps are
    // counted.
    for (LONG i = 0; i != count; i += direction) {
      TextPoint probe = *point;
      std::u16string ahead;
      if (direction > 0) {
        TextPoint end = probe;
        MovePoint(&end, Step::kTextedit, 1);
        ahead = TextBetween(probe, end);
        // Forward skips the rest of the current word, then the non-word units after it: for "ab,
        // cd" k is 4, landing on 'c'.
        size_t k = 0;
        while (k < ahead.size() && IsWordChar(ahead[k])) ++k;
        while (k < ahead.size() && !IsWordChar(ahead[k])) ++k;
        if (k == 0) break;
        MovePoint(point, Step::kCharacter, static_cast<LONG>(k));
      } else {
        TextPoint begin = probe;
        MovePoint(&begin, Step::kTextedit, -1);
        ahead = TextBetween(begin, probe);
        // Backward skips trailing non-word units, then a word: for "ab cd " k goes 6, 5, 3, so the
        // point moves back 3 units to 'c'.
        size_t k = ahead.size();
        while (k > 0 && !IsWordChar(ahead[k - 1])) --k;
        while (k > 0 && IsWordChar(ahead[k - 1])) --k;
        if (k == ahead.size()) break;
        MovePoint(point, Step::kCharacter, -static_cast<LONG>(ahead.size() - k));
      }
      moved += direction;
    }
    return moved;
  }
  return 0;
}

HRESULT TextRange::get_text(BSTR* p) {
  if (!p) return E_POINTER;
  Canonicalize(&start_);
  Canonicalize(&end_);
  // Measured first, then copied straight into the result.
  TextLayout& layout = Layout();
  // An empty range returns an allocated empty BSTR, not null.
  if (!start_.node || Compare(start_, end_) >= 0) {
    *p = SysAllocStringLen(nullptr, 0);
    return *p ? S_OK : E_OUTOFMEMORY;
  }
  // The nodes are walked once: their pieces are kept while they are measured.
  size_t length = 0;
  pieces_.clear();
  // Count sums the piece lengths so the BSTR is allocated once at its exact size; Copy then fills
  // it from the stored pieces.
  ForEachPiece(start_, end_, [&](xmlNode* n, size_t begin, size_t end) {
    length += layout.Count(n, begin, end);
    pieces_.push_back({n, begin, end});
  });
  *p = SysAllocStringLen(nullptr, static_cast<UINT>(length));
  if (!*p) return E_OUTOFMEMORY;
  char16_t* out = *p;
  for (const Piece& piece : pieces_) out = layout.Copy(piece.node, piece.begin, piece.end, out);
  // A whole page's worth of pieces is not kept.
  if (pieces_.capacity() > kKeptPieces) std::vector<Piece>().swap(pieces_);
  return S_OK;
}

HRESULT TextRange::put_text(BSTR v) {
  std::u16string_view text = kt::com::BstrView(v);
  std::vector<xmlNode*> nodes;
  // An empty string passes no nodes, so Replace only deletes the range's text.
  if (!text.empty()) nodes.push_back(tree::NewText(doc_->Tree(), text));
  Replace(nodes);
  return S_OK;
}

HRESULT TextRange::pasteHTML(BSTR html) {
  // Pasting is often repeated on one range: its buffers keep their room.
  Utf8Of(kt::com::BstrView(html), &markup_);
  // markup_ and pasted_ are members so their capacity survives repeated pastes.
  tree::ParseFragment(doc_->Tree(), markup_, &pasted_);
  Replace(pasted_);
  // The parsed nodes are now linked into the tree; only the vector is emptied.
  pasted_.clear();
  return S_OK;
}

void TextRange::Replace(const std::vector<xmlNode*>& nodes) {
  Canonicalize(&start_);
  Canonicalize(&end_);
  // An end before the start is collapsed onto the start.
  if (Compare(end_, start_) < 0) end_ = start_;
  TextLayout& layout = Layout();
  xmlNode* s_node = start_.node;
  // With no text under the root, the nodes are appended as its last children and the layout is
  // rebuilt whole.
  if (!s_node) {
    // No text at all: the content goes to the end of the root.
    for (xmlNode* node : nodes) tree::LinkLastChild(root_, node);
    layout.Rebuild();
    return;
  }
  // The page's bytes under the range: from its first unit of text to its
  // last. Line breaks and tabs at either end stand for element boundaries,
  // which stay where they are.
  size_t s_units = std::max(start_.offset, layout.Of(s_node).lead.size());
  xmlNode* e_node = end_.node;
  size_t e_units = end_.offset;
  // An end inside or at the end of its node's lead holds no text of that node, so the end backs up
  // to the last unit of the previous node that has text units.
  if (e_units <= layout.Of(e_node).lead.size()) {
    do {
      e_node = tree::PrevText(e_node, root_);
    } while (e_node && layout.Of(e_node).TextUnits() == 0);
    e_units = e_node ? layout.Units(e_node) : 0;
  }
  // When no text lies between the adjusted points, the content is inserted at the start.
  if (!e_node || Compare({e_node, e_units}, {s_node, s_units}) <= 0) {
    e_node = s_node;  // no text under the range: the content goes in at its start
    e_units = s_units;
  }
  const size_t s_total = layout.Units(s_node), e_total = layout.Units(e_node);
  // ByteAt turns unit offsets into byte offsets within the nodes' UTF-8 content.
  const size_t s_bytes = layout.ByteAt(s_node, s_units);
  const size_t e_bytes = layout.ByteAt(e_node, e_units);
  const char* e_text = e_node->content ? reinterpret_cast<const char*>(e_node->content) : "";
  const std::string_view tail(e_text + e_bytes);
  // An inline element holding just the bytes it replaces (a link over the
  // text it links) leaves the reading as it was.
  xmlNode* middle = nullptr;
  // For example, a range over "here" in "click here now" replaced by an inline element whose only
  // child is the text "here".
  if (s_node == e_node && nodes.size() == 1 && nodes[0]->type == XML_ELEMENT_NODE &&
      tree::KindOf(nodes[0]) == tree::Kind::kInline && nodes[0]->children &&
      nodes[0]->children == nodes[0]->last && nodes[0]->children->type == XML_TEXT_NODE &&
      nodes[0]->children->content && e_bytes > s_bytes &&
      std::string_view(reinterpret_cast<const char*>(nodes[0]->children->content)) ==
          std::string_view(e_text + s_bytes, e_bytes - s_bytes)) {
    middle = nodes[0]->children;
  }
  xmlNode* after = nullptr;  // where the text after the range now starts
  if (s_node == e_node) {
    // With one node, its tail becomes a new text node; after CutText below, "click here now"
    // becomes "click ", the new nodes, then " now".
    after = xmlNewDocTextLen(doc_->Tree(), reinterpret_cast<const xmlChar*>(tail.data()),
                             static_cast<int>(tail.size()));
    tree::LinkAfter(s_node, after);
  } else {
    // The node's content is freed before the new one is copied in.
    const std::string kept(tail);
    xmlNodeSetContentLen(e_node, reinterpret_cast<const xmlChar*>(kept.data()),
                         static_cast<int>(kept.size()));
    // Everything between the two text nodes leaves the page, except the
    // elements that hold the end node (those are only partly in the range).
    xmlNode* n = tree::NextInOrder(s_node, root_, true);
    while (n && n != e_node) {
      // An element holding e_node is entered, not removed, and its children are visited instead.
      if (tree::IsWithin(e_node, n)) {
        n = n->children;
        continue;
      }
      xmlNode* next = tree::NextInOrder(n, root_, true);
      doc_->Retire(n);
      n = next;
    }
    after = e_node;
    // e_node's content was replaced, so the layout drops its old reading.
    layout.Forget(e_node);
  }
  tree::CutText(s_node, s_bytes);
  xmlNode* ref = s_node;
  // Each node is linked after the one before it, so the nodes keep their order and sit before
  // after.
  for (xmlNode* node : nodes) {
    tree::LinkAfter(ref, node);
    ref = node;
  }
  // The splice path is tried only for the inline case above; AfterCut runs if it is not taken or
  // returns false.
  if (!middle || !layout.AfterSplice(s_node, s_units, middle, after, e_units))
    layout.AfterCut(s_node, s_units, s_node == e_node ? after : nullptr, e_units);
  TextPoint collapsed{after, 0};
  // Points of other ranges that lay in the text taken away move to the end
  // of what was pasted; points after it keep their distance from the end of
  // their node.
  auto from_end = [&](xmlNode* node, size_t distance) {
    size_t units = layout.Units(node);
    return TextPoint{node, units > distance ? units - distance : 0};
  };
  for (TextRange* range : doc_->Ranges()) {
    if (range == this) continue;
    for (TextPoint* p : {&range->start_, &range->end_}) {
      // Only points strictly after the range's start in the start node are moved.
      if (p->node == s_node && p->offset > s_units) {
        if (s_node == e_node && p->offset >= e_units) {
          *p = from_end(after, s_total - std::min(p->offset, s_total));
        } else {
          *p = collapsed;
        }
      } else if (p->node == e_node && s_node != e_node) {
        *p = p->offset >= e_units ? from_end(e_node, e_total - std::min(p->offset, e_total)) : collapsed;
      } else if (p->node && !tree::IsWithin(p->node, root_)) {
        *p = collapsed;
      }
      range->Canonicalize(p);
    }
  }
  // This range collapses onto the first unit after the pasted content; canonicalizing moves on if
  // the after node is empty.
  start_ = end_ = collapsed;
  Canonicalize(&start_);
  end_ = start_;
}

xmlNode* TextRange::LastNode() const {
  xmlNode* last = end_.node;
  // An end at offset 0 holds nothing of its node, so the last unit lies in the previous text node
  // that has units.
  if (last && end_.offset == 0) {
    do {
      last = tree::PrevText(last, root_);
    } while (last && Units(last) == 0);
  }
  return last;
}

HRESULT TextRange::parentElement(IHTMLElement** parent) {
  if (!parent) return E_POINTER;
  *parent = nullptr;
  Canonicalize(&start_);
  Canonicalize(&end_);
  // An empty range uses the end node itself; a non-empty one uses the node of its last unit.
  xmlNode* last = Compare(start_, end_) < 0 ? LastNode() : end_.node;
  xmlNode* common = start_.node ? start_.node->parent : root_;
  if (last) {
    while (common && !tree::IsWithin(last, common)) common = common->parent;
  }
  if (!common) common = root_;
  ComPtr<IHTMLElement> element = doc_->ElementFor(common);
  *parent = element.Detach();
  return *parent ? S_OK : E_FAIL;
}

HRESULT TextRange::duplicate(IHTMLTxtRange** Duplicate) {
  if (!Duplicate) return E_POINTER;
  *Duplicate = kt::com::Make<TextRange>(*this).Detach();
  return S_OK;
}

TextRange* TextRange::Peer(IHTMLTxtRange* other) const {
  if (!other) return nullptr;
  void* raw = nullptr;
  // A range from another model does not answer kTextRangeImpl and yields null.
  if (FAILED(other->QueryInterface(kTextRangeImpl, &raw))) return nullptr;
  auto* peer = static_cast<TextRange*>(static_cast<IHTMLTxtRange*>(raw));
  // The QueryInterface reference is dropped at once; the caller's reference keeps the peer alive.
  peer->Release();  // the caller holds other
  // A range of another document or root cannot be compared and is rejected.
  return peer->doc_.Get() == doc_.Get() && peer->root_ == root_ ? peer : nullptr;
}

HRESULT TextRange::isEqual(IHTMLTxtRange* Range, VARIANT_BOOL* IsEqual) {
  if (!IsEqual) return E_POINTER;
  TextRange* peer = Peer(Range);
  if (!peer) return E_INVALIDARG;
  Canonicalize(&start_);
  Canonicalize(&end_);
  peer->Canonicalize(&peer->start_);
  peer->Canonicalize(&peer->end_);
  *IsEqual =
      Compare(start_, peer->start_) == 0 && Compare(end_, peer->end_) == 0 ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT TextRange::collapse(VARIANT_BOOL Start) {
  // Any nonzero value counts as true; the points are not canonicalized here.
  if (Start) {
    end_ = start_;
  } else {
    start_ = end_;
  }
  return S_OK;
}

HRESULT TextRange::move(BSTR Unit, LONG Count, LONG* ActualCount) {
  const Step unit = StepOf(kt::com::BstrView(Unit));
  if (unit == Step::kNone) return E_INVALIDARG;
  LONG moved = MovePoint(&start_, unit, Count);
  // move collapses the range onto the moved start: move("word", 1) on a selection ends as an empty
  // range at the next word start.
  end_ = start_;
  if (ActualCount) *ActualCount = moved;
  return S_OK;
}

HRESULT TextRange::moveStart(BSTR Unit, LONG Count, LONG* ActualCount) {
  const Step unit = StepOf(kt::com::BstrView(Unit));
  if (unit == Step::kNone) return E_INVALIDARG;
  LONG moved = MovePoint(&start_, unit, Count);
  // A start moved past the end drags the end with it, and moveEnd below does the reverse.
  if (Compare(start_, end_) > 0) end_ = start_;
  if (ActualCount) *ActualCount = moved;
  return S_OK;
}

HRESULT TextRange::moveEnd(BSTR Unit, LONG Count, LONG* ActualCount) {
  const Step unit = StepOf(kt::com::BstrView(Unit));
  if (unit == Step::kNone) return E_INVALIDARG;
  LONG moved = MovePoint(&end_, unit, Count);
  if (Compare(end_, start_) < 0) start_ = end_;
  if (ActualCount) *ActualCount = moved;
  return S_OK;
}

// Reports success and does nothing.
HRESULT TextRange::select() { return S_OK; }

HRESULT TextRange::compareEndPoints(BSTR how, IHTMLTxtRange* SourceRange, LONG* ret) {
  if (!ret) return E_POINTER;
  TextRange* peer = Peer(SourceRange);
  if (!peer) return E_INVALIDARG;
  std::u16string_view h = kt::com::BstrView(how);
  TextPoint* mine = nullptr;
  TextPoint* theirs = nullptr;
  // End-point names are matched case-insensitively; the result is Compare's -1, 0 or 1.
  if (Equals(h, u"StartToStart")) {
    mine = &start_, theirs = &peer->start_;
  } else if (Equals(h, u"StartToEnd")) {
    mine = &start_, theirs = &peer->end_;
  } else if (Equals(h, u"EndToStart")) {
    mine = &end_, theirs = &peer->start_;
  } else if (Equals(h, u"EndToEnd")) {
    mine = &end_, theirs = &peer->end_;
  } else {
    return E_INVALIDARG;
  }
  Canonicalize(mine);
  peer->Canonicalize(theirs);
  *ret = Compare(*mine, *theirs);
  return S_OK;
}

HRESULT TextRange::setEndPoint(BSTR how, IHTMLTxtRange* SourceRange) {
  TextRange* peer = Peer(SourceRange);
  if (!peer) return E_INVALIDARG;
  std::u16string_view h = kt::com::BstrView(how);
  // The named point is copied from the peer, and both points are canonicalized before ordering.
  if (Equals(h, u"StartToStart")) {
    start_ = peer->start_;
  } else if (Equals(h, u"StartToEnd")) {
    start_ = peer->end_;
  } else if (Equals(h, u"EndToStart")) {
    end_ = peer->start_;
  } else if (Equals(h, u"EndToEnd")) {
    end_ = peer->end_;
  } else {
    return E_INVALIDARG;
  }
  Canonicalize(&start_);
  Canonicalize(&end_);
  if (Compare(start_, end_) > 0) {
    // If the points crossed, the point that was not set follows the one that was: after
    // "StartTo..." the end moves to the start.
    if (Equals(h.substr(0, 5), u"Start")) {
      end_ = start_;
    } else {
      start_ = end_;
    }
  }
  return S_OK;
}

HRESULT TextRange::findText(BSTR String, LONG count, LONG Flags, VARIANT_BOOL* Success) {
  if (!Success) return E_POINTER;
  *Success = VARIANT_FALSE;
  std::u16string needle(kt::com::BstrView(String));
  // An empty needle succeeds with VARIANT_FALSE.
  if (needle.empty()) return S_OK;
  Canonicalize(&start_);
  Canonicalize(&end_);
  std::u16string hay = TextBetween(start_, end_);
  size_t from = 0, to = hay.size();
  // A positive count searches only the first count units, a negative one only the last -count
  // units, and zero searches the whole range.
  if (count > 0) to = std::min(hay.size(), static_cast<size_t>(count));
  // Negating in 64 bits keeps LONG_MIN from overflowing.
  if (count < 0) from = hay.size() - std::min(hay.size(), static_cast<size_t>(-static_cast<int64_t>(count)));
  std::u16string window = hay.substr(from, to - from);
  bool match_case = (Flags & FINDTEXT_MATCHCASE) != 0;
  std::u16string h = match_case ? window : Lower(window);
  std::u16string n = match_case ? needle : Lower(needle);
  auto whole = [&](size_t at) {
    if (!(Flags & FINDTEXT_WHOLEWORD)) return true;
    bool left = at == 0 || !IsWordChar(h[at - 1]);
    // A match that ends at the window's end has a word boundary on its right.
    bool right = at + n.size() >= h.size() || !IsWordChar(h[at + n.size()]);
    return left && right;
  };
  size_t at = std::u16string::npos;
  if (count < 0) {
    for (size_t pos = h.rfind(n); pos != std::u16string::npos;
         pos = pos ? h.rfind(n, pos - 1) : std::u16string::npos) {
      if (whole(pos)) {
        at = pos;
        break;
      }
    }
  } else {
    for (size_t pos = h.find(n); pos != std::u16string::npos; pos = h.find(n, pos + 1)) {
      if (whole(pos)) {
        at = pos;
        break;
      }
    }
  }
  if (at == std::u16string::npos) return S_OK;
  TextPoint begin = start_;
  // The window position is turned back into points by character moves from start_: first from +
  // at, then the needle's length.
  MovePoint(&begin, Step::kCharacter, static_cast<LONG>(from + at));
  TextPoint end = begin;
  MovePoint(&end, Step::kCharacter, static_cast<LONG>(n.size()));
  start_ = begin;
  end_ = end;
  *Success = VARIANT_TRUE;
  return S_OK;
}

}  // namespace kt::browser
