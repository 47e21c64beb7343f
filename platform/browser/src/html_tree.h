// The page's tree: libxml2's HTML parser and tree, with the few operations the
// document model needs on top of it.
//
// Text nodes are never merged or freed while a document lives: a text range
// or element object may still point at them. Nodes taken out of the tree are
// kept by the document (HtmlDocument::Retire) and freed with it, which is why
// every insertion here links nodes itself instead of using libxml2's adders
// (those merge adjacent text nodes and free one of them).
#pragma once

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kt::browser::tree {

struct DocDeleter {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
using DocPtr = std::unique_ptr<xmlDoc, DocDeleter>;

// Parses a whole page; never fails for odd markup (libxml2 recovers), only
// for a parser that cannot start (null). The tree is always UTF-8.
DocPtr ParsePage(std::string_view bytes, const std::string& url);

// Parses markup as the content of a body and returns its top-level nodes,
// owned by `doc` and not yet linked anywhere.
std::vector<xmlNode*> ParseFragment(xmlDoc* doc, std::string_view html);
// The same into `nodes` (cleared first), whose room a caller may keep.
void ParseFragment(xmlDoc* doc, std::string_view html, std::vector<xmlNode*>* nodes);

// Element names compare without regard to case.
bool IsElement(const xmlNode* node, const char* name);
// The BODY, or the FRAMESET of a frameset page; null when there is neither.
xmlNode* BodyOf(xmlDoc* doc);
// The tag name in upper case.
std::string TagName(const xmlNode* element);

// How an element takes part in the page text.
enum class Kind {
  kInline,        // its text runs on with the text around it
  kBlock,         // starts and ends a line
  kParagraph,     // a block with an empty line before and after it
  kPreformatted,  // a block whose white space is kept as written
  kCell,          // a table cell: a tab between it and what follows it in its row
  kBreak,         // <br>: a line break
  kHidden,        // not page text: scripts, style sheets, form fields, the head
};
Kind KindOf(const xmlNode* element);
// The kind of an element of that name (in lower case).
Kind KindOfName(std::string_view name);

// Elements whose text content is not page text: scripts, style sheets, form
// fields, the head.
bool HidesText(const xmlNode* element);
// A text node that is part of the page text below `root`.
bool IsPageText(const xmlNode* node, const xmlNode* root);
// The next (previous) text node of the page text below root, in document
// order, after (before) `node`; null at the end. `node` may be any node
// below root, or root itself for the first (last) one.
xmlNode* NextText(const xmlNode* node, const xmlNode* root);
xmlNode* PrevText(const xmlNode* node, const xmlNode* root);

// A node below root (root included) in document order after `node`; with
// skip_children the node's own subtree is passed over.
xmlNode* NextInOrder(const xmlNode* node, const xmlNode* root, bool skip_children);
// True when `node` lies below `ancestor` (or is it).
bool IsWithin(const xmlNode* node, const xmlNode* ancestor);

void SetText(xmlNode* text, std::u16string_view value);
xmlNode* NewText(xmlDoc* doc, std::u16string_view value);
// Keeps the first `bytes` bytes of a text node's content (at a character
// boundary); in place where the node owns its content.
void CutText(xmlNode* text, size_t bytes);

// Markup of a node (outer) or of its children (inner), UTF-8.
std::string OuterHtml(xmlNode* node);
std::string InnerHtml(xmlNode* node);
std::string PageHtml(xmlDoc* doc);

// Linking without merging text nodes. `node` must be unlinked.
void LinkAfter(xmlNode* ref, xmlNode* node);
void LinkBefore(xmlNode* ref, xmlNode* node);
void LinkLastChild(xmlNode* parent, xmlNode* node);

// The value of an attribute (found without regard to case); false when absent.
bool GetAttribute(const xmlNode* element, std::string_view name, std::string* value);

}  // namespace kt::browser::tree
