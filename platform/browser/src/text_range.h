// A stretch of a document's page text (IHTMLTxtRange).
//
// Its end points are positions in text nodes of the page text: (node, offset
// in the node's units, TextLayout). A point at the end of one text node is
// kept as the start of the next, so that equal positions look equal and text
// pasted at a point never lands inside the element that ends there. The
// document knows its live ranges and moves their points when a paste or an
// element change takes text away under them.
#pragma once

#include <libxml/tree.h>

#include <string>
#include <string_view>
#include <vector>

#include "browser/html_document.h"
#include "text_layout.h"

namespace kt::browser {

struct TextPoint {
  xmlNode* node = nullptr;  // null: the text is empty
  size_t offset = 0;
};

class TextRange : public kt::com::DispatchObject<IHTMLTxtRange> {
 public:
  // What a range moves by.
  enum class Step { kCharacter, kWord, kTextedit, kNone };

  // A range over the whole page text below root.
  TextRange(ComPtr<HtmlDocument> doc, xmlNode* root);
  TextRange(const TextRange& other);

  TextPoint& Start() { return start_; }
  TextPoint& End() { return end_; }
  // Puts a point into its canonical form (see above); a point in a node that
  // has left the page goes to the start of the text.
  void Canonicalize(TextPoint* point) const;
  xmlNode* Root() const { return root_; }

  // IHTMLTxtRange
  HRESULT get_text(BSTR* p) override;
  HRESULT put_text(BSTR v) override;
  HRESULT parentElement(IHTMLElement** parent) override;
  HRESULT duplicate(IHTMLTxtRange** Duplicate) override;
  HRESULT isEqual(IHTMLTxtRange* Range, VARIANT_BOOL* IsEqual) override;
  HRESULT collapse(VARIANT_BOOL Start) override;
  HRESULT move(BSTR Unit, LONG Count, LONG* ActualCount) override;
  HRESULT moveStart(BSTR Unit, LONG Count, LONG* ActualCount) override;
  HRESULT moveEnd(BSTR Unit, LONG Count, LONG* ActualCount) override;
  HRESULT select() override;
  HRESULT pasteHTML(BSTR html) override;
  HRESULT compareEndPoints(BSTR how, IHTMLTxtRange* SourceRange, LONG* ret) override;
  HRESULT setEndPoint(BSTR how, IHTMLTxtRange* SourceRange) override;
  HRESULT findText(BSTR String, LONG count, LONG Flags, VARIANT_BOOL* Success) override;
  HRESULT get_htmlText(BSTR* p) override;  // text_range_markup.cpp

 protected:
  ~TextRange() override;
  void* FindInterface(REFIID riid) override;

 private:
  TextLayout& Layout() const { return doc_->Layout(root_); }
  size_t Units(const xmlNode* text) const { return Layout().Units(text); }
  std::u16string TextBetween(TextPoint from, TextPoint to) const;
  // Calls each(node, begin, end) for the units [begin, end) of each text
  // node from one point to a later one (end may be past the node's units).
  template <class Each>
  void ForEachPiece(TextPoint from, TextPoint to, Each each) const;
  int Compare(const TextPoint& a, const TextPoint& b) const;
  // Moves a point by count units; returns how many units it moved.
  LONG MovePoint(TextPoint* point, Step unit, LONG count) const;
  // Replaces the range's content by `nodes` (owned by the document, unlinked).
  void Replace(const std::vector<xmlNode*>& nodes);
  TextRange* Peer(IHTMLTxtRange* other) const;
  // The node holding the range's last unit (null for an empty range).
  xmlNode* LastNode() const;

  ComPtr<HtmlDocument> doc_;
  xmlNode* root_;
  TextPoint start_;
  TextPoint end_;
  // pasteHTML's markup and nodes.
  std::string markup_;
  std::vector<xmlNode*> pasted_;
  // get_text's pieces of text nodes; room for this many is kept.
  struct Piece {
    xmlNode* node;
    size_t begin;
    size_t end;
  };
  static constexpr size_t kKeptPieces = 64;
  std::vector<Piece> pieces_;
};

}  // namespace kt::browser
