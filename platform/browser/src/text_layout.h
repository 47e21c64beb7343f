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
// - <br> reads as "\n"; a table cell that has another cell after it in its
//   row is followed by "\t";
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

#include <cstdint>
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
    bool started = false;   // text, a tab or a <br> line break has been read
    uint8_t required = 0;   // line breaks owed to block boundaries (merged)
    std::u16string breaks;  // tabs and line breaks owed, in order
    const xmlNode* space_owner = nullptr;
    bool operator==(const State&) const = default;
  };

  // The reading of one text node.
  struct Node {
    State in;
    bool preformatted = false;
    std::u16string lead;
    std::u16string text;
    bool has_run = false;   // the content ends in white space not yet read
    bool trailing = false;  // ... which reads as one space
    uint32_t raw_end = 0;   // byte offset just after the last character of text
    // (unit of text, byte offset): from that unit on, one byte per unit.
    std::vector<std::pair<uint32_t, uint32_t>> stretches;

    size_t Units() const { return lead.size() + text.size() + (trailing ? 1 : 0); }
    // Units that come from the node's own content (all but the lead).
    size_t TextUnits() const { return text.size() + (trailing ? 1 : 0); }
  };

  explicit TextLayout(xmlNode* root);
  TextLayout(const TextLayout&) = delete;
  TextLayout& operator=(const TextLayout&) = delete;

  xmlNode* Root() const { return root_; }
  // The reading of a text node of the page text (an empty one for any other node).
  const Node& Of(const xmlNode* text);
  size_t Units(const xmlNode* text) { return Of(text).Units(); }
  // Appends units [from, to) of a node.
  void Append(const xmlNode* text, size_t from, size_t to, std::u16string* out);
  // The byte offset in the node's content where unit `unit` begins: for a
  // unit of the lead, where the node's text begins; past its text, the end of
  // the text or, past the trailing space, of the content.
  size_t ByteAt(const xmlNode* text, size_t unit);

  // After the content of `head` was cut at ByteAt(head, unit) and nodes may
  // have been put after it: reads again from head on. Nodes whose content
  // changed otherwise must have been forgotten first.
  void AfterCut(xmlNode* head, size_t unit);
  // After nodes were replaced somewhere after the page-text node `before`
  // (null: at the start of the text): reads again from there.
  void AfterChange(const xmlNode* before);
  void Forget(const xmlNode* text) { nodes_.erase(text); }
  void Rebuild();

  // The page text below an element (its inner text), read on its own.
  static std::u16string Read(const xmlNode* element);

 private:
  void Walk(const xmlNode* from, bool visit, State state, bool converge);
  bool Converged(const xmlNode* text, const State& state);
  void Enter(const xmlNode* element, State* s);
  void Leave(const xmlNode* element, State* s);
  void ReadText(const xmlNode* text, State* s);
  // The state after a node, its trailing white space not yet read.
  State After(const xmlNode* text);
  // Where the reading stood before a node, its effects on earlier nodes undone.
  State Before(const xmlNode* text);

  xmlNode* root_;
  std::unordered_map<const xmlNode*, Node> nodes_;
};

}  // namespace kt::browser
