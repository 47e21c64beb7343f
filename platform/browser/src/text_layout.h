// The page text of a body as a browser reads it, and where each piece of it
// lies in the tree.
//
// Text nodes keep the page's own bytes; what is read from them follows the
// browser's rules for body text:
// - outside preformatted blocks (<pre>, <listing>, <xmp>, <plaintext>) each
//   run of white space reads as one space, and none is read at the start or
//   end of a line or after another space; inside them white space is kept
//   (a line break right after the start tag is not text, CR LF reads as LF);
// - a block element starts and ends a line ("\n"); a paragraph has an empty
//   line before and after it ("\n\n"); the breaks of neighbouring blocks
//   merge, and none are read before the first text or after the last;
// - <br> reads as "\n"; a table cell that has another cell (or text) after
//   it in its row is followed by "\t", and so is text of the row before a cell;
// - elements that hide their text (tree::HidesText) are not read.
//
// Each text node of the page text has its units: the line breaks and tabs
// read before its own text (its lead), its text, and one space more when its
// trailing white space is followed by text on the same line. Text range
// positions count these units, so that positions and the text read agree.
//
// A layout is built once for a body and kept up to date as the page changes:
// a change re-reads the changed nodes and the ones after them only until the
// reading is the same as before.
#pragma once

#include <libxml/tree.h>

#include "html_tree.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kt::browser {

class TextLayout {
 public:
  // Where the reading stands between two nodes.
  struct State {
    enum Mode : uint8_t {
      kLineStart,  // white space here is not read
      kAfterText,  // white space here reads as a space if text follows on the line
      kSpace,      // such white space was seen (in space_owner); text on the line reads it
    };
    Mode mode = kLineStart;
    bool started = false;                  // text, a tab or a <br> line break has been read
    uint8_t required = 0;                  // line breaks owed to block boundaries (merged)
    std::u16string breaks;                 // tabs and line breaks owed, in order
    bool cell_ended = false;               // a table cell ended: what follows in its row is a tab away
    const xmlNode* space_owner = nullptr;  // null unless kSpace
    bool operator==(const State&) const = default;
  };

  // The reading of one text node. Its text, and where each unit of it lies
  // in the node's bytes, are kept in the layout's pools.
  struct Node {
    const xmlNode* node = nullptr;  // null: forgotten
    State in;
    std::u16string lead;
    uint32_t text_at = 0;  // the text: text_length units of the text pool
    uint32_t text_length = 0;
    // Stretches (unit, byte): from that unit on, one byte per unit. They
    // count from unit_base and byte_base: a node that took over the end of
    // another shares that one's stretches.
    uint32_t stretch_at = 0;
    uint32_t stretch_count = 0;
    uint32_t unit_base = 0;
    uint32_t byte_base = 0;
    uint32_t raw_end = 0;  // byte offset just after the last character of text
    bool preformatted = false;
    bool has_run = false;   // the content ends in white space not yet read
    bool trailing = false;  // ... which reads as one space

    size_t Units() const { return lead.size() + text_length + (trailing ? 1 : 0); }
    // Units that come from the node's own content (all but the lead).
    size_t TextUnits() const { return text_length + (trailing ? 1 : 0); }
  };

  // A kept layout (the document's) marks each text node with its reading
  // (xmlNode::_private), so that looking it up costs nothing; there is at
  // most one per document.
  TextLayout(xmlNode* root, bool kept);
  ~TextLayout();
  TextLayout(const TextLayout&) = delete;
  TextLayout& operator=(const TextLayout&) = delete;

  xmlNode* Root() const { return root_; }
  // The reading of a text node of the page text (an empty one for any other node).
  const Node& Of(const xmlNode* text);
  size_t Units(const xmlNode* text) { return Of(text).Units(); }
  // Appends units [from, to) of a node.
  void Append(const xmlNode* text, size_t from, size_t to, std::u16string* out);
  // Copies units [from, to) of a node (to past its end: up to its end) to
  // `out`, and returns the end of what it wrote.
  char16_t* Copy(const xmlNode* text, size_t from, size_t to, char16_t* out);
  // How many units Copy writes.
  size_t Count(const xmlNode* text, size_t from, size_t to) {
    const size_t units = Units(text);
    return std::min(to, units) - std::min(from, std::min(to, units));
  }
  // The byte offset in the node's content where unit `unit` begins: for a
  // unit of the lead, where the node's text begins; past its text, the end of
  // the text or, past the trailing space, of the content.
  size_t ByteAt(const xmlNode* text, size_t unit);

  // After a paste: `head`'s content was cut at ByteAt(head, from), nodes may
  // have been put after it, and `tail` (a new node, or null) took head's
  // content from ByteAt(head, to) on. Reads again from head on; nodes whose
  // content changed otherwise must have been forgotten first.
  void AfterCut(xmlNode* head, size_t from, const xmlNode* tail, size_t to);
  // The same when the content put after `head` is one inline element whose
  // only child, `middle`, holds the very bytes that were cut out of head's
  // text from unit `from` to unit `to`: the middle and the tail take over
  // head's reading, and nothing else reads otherwise. False (and nothing
  // changed) where that does not hold; AfterCut then reads again.
  bool AfterSplice(xmlNode* head, size_t from, const xmlNode* middle, const xmlNode* tail, size_t to);
  // After nodes were replaced somewhere after the page-text node `before`
  // (null: at the start of the text): reads again from there.
  void AfterChange(const xmlNode* before);
  void Forget(const xmlNode* text);
  // Forgets the text nodes of a subtree that left the page.
  void ForgetBelow(const xmlNode* node);
  // Whether a node is a text node of the page text.
  bool Knows(const xmlNode* text) { return Find(text) != nullptr; }
  void Rebuild();

  // The page text below an element (its inner text), read on its own. An
  // inline element keeps white space at its edges as one space, and a block
  // at its edge as a line break: in its line either parts it from its
  // neighbours (a look-alike link taken away keeps its words apart).
  static std::u16string Read(const xmlNode* element);

 private:
  using Stretch = std::pair<uint32_t, uint32_t>;

  // Returns the state at the end of the walk. `preformatted`: how many
  // preformatted blocks hold `from` (-1: not known, counted here).
  State Walk(const xmlNode* from, bool visit, State state, bool converge, int preformatted = -1);
  bool Converged(const xmlNode* text, const State& state, bool preformatted);
  // The element's effect on the reading, when the walk enters (leaves) it.
  static void Enter(tree::Kind kind, State* s);
  static void Leave(tree::Kind kind, State* s);
  // A tab or a <br> line break: owed as it is, after the block breaks before it.
  static void Literal(State* s, char16_t c);
  // Reads a text node; `preformatted`: below a preformatted block (-1: not known).
  void ReadText(const xmlNode* text, State* s, int preformatted = -1);
  // The state after a node, its trailing white space not yet read.
  State After(const xmlNode* text);
  // Where the reading stood before a node, its effects on earlier nodes undone.
  State Before(const xmlNode* text);
  Node& Entry(const xmlNode* text);
  Node* Find(const xmlNode* text);
  // A new, empty reading; its address never changes while the layout lives.
  Node& NewNode();
  void Unmark();
  // Byte offset of unit j of a node's text (j up to its length).
  uint32_t RawText(const Node& e, size_t j) const;
  // Stretches of a node's text that start before its unit j.
  uint32_t StretchesBefore(const Node& e, size_t j) const;

  xmlNode* root_;
  bool kept_;
  State end_;  // where the reading stood after the last node (as last built)
  std::u16string text_pool_;
  std::vector<Stretch> stretch_pool_;
  // The readings, in chunks that never move (a kept layout's text nodes
  // point at theirs). Every chunk but the last is full; the last holds
  // last_used_ of its ChunkSize.
  std::vector<std::unique_ptr<Node[]>> chunks_;
  size_t last_used_ = 0;
  std::unordered_map<const xmlNode*, Node*> index_;  // for a layout not kept
  // While AfterCut reads again: the reading its tail takes over, used when
  // the text before the tail ends as it did.
  const xmlNode* slice_node_ = nullptr;
  Node slice_;
};

}  // namespace kt::browser
