/*
 * Wraps libxml2's HTML parser and tree with the operations the document model needs. Pages and
 * fragments are parsed, and each text node is rewritten as valid UTF-8 so that UTF-16 positions
 * stay consistent. Elements are sorted by lower-case tag name into layout kinds through tables
 * grouped by name length. Walkers move forward and backward through the page text in document
 * order, passing over the subtrees of hidden elements. Nodes are linked in by hand, which keeps
 * adjacent text nodes separate, and markup and attributes are read through libxml2 directly.
 */
#include "html_tree.h"

#include <libxml/HTMLtree.h>
#include <strings.h>

#include <cstring>

#include <string_view>

#include "simple_markup.h"
#include "win32/bstr.h"

namespace kt::browser::tree {
namespace {

// Recover from broken markup, stay silent about errors and warnings, and never fetch anything over
// the network.
constexpr int kParseOptions =
    HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET;

const char* Name(const xmlNode* node) { return reinterpret_cast<const char*>(node->name); }

// A depth-first, pre-order search over node and its following siblings, descending into elements
// and document nodes. The first match in document order wins.
xmlNode* FindElement(xmlNode* node, const char* name) {
  for (xmlNode* n = node; n; n = n->next) {
    if (IsElement(n, name)) return n;
    if (n->type == XML_ELEMENT_NODE || n->type == XML_DOCUMENT_NODE || n->type == XML_HTML_DOCUMENT_NODE) {
      if (xmlNode* found = FindElement(n->children, name)) return found;
    }
  }
  return nullptr;
}

std::string Dump(xmlNode* node, bool children_only) {
  // Unformatted: the markup comes out as the tree holds it, no line breaks added.
  xmlOutputBuffer* out = xmlAllocOutputBuffer(nullptr);
  // A failed buffer allocation yields empty markup.
  if (!out) return {};
  if (children_only) {
    // Dumping each child in turn gives the inner markup without the node's own tags.
    for (xmlNode* child = node->children; child; child = child->next) {
      htmlNodeDumpFormatOutput(out, node->doc, child, nullptr, 0);
    }
  } else {
    htmlNodeDumpFormatOutput(out, node->doc, node, nullptr, 0);
  }
  xmlOutputBufferFlush(out);
  std::string text(reinterpret_cast<const char*>(xmlOutputBufferGetContent(out)),
                   xmlOutputBufferGetSize(out));
  xmlOutputBufferClose(out);
  return text;
}

// The parser keeps bytes it could not decode as they came (a page that is not
// UTF-8 after all). Text positions count UTF-16 units of the decoded text, so
// every text node is made valid UTF-8 once, each bad byte becoming U+FFFD.
void MakeTextValid(xmlNode* node) {
  for (xmlNode* n = node; n; n = n->next) {
    if (n->type == XML_TEXT_NODE && n->content) {
      std::string_view bytes(reinterpret_cast<const char*>(n->content));
      // Round-tripping through UTF-16 replaces each undecodable byte. Content is rewritten only
      // when it changed, so valid nodes keep their buffers.
      std::string valid = kt::com::Utf8FromUtf16(kt::com::Utf16FromUtf8(bytes));
      if (valid != bytes) {
        xmlNodeSetContentLen(n, reinterpret_cast<const xmlChar*>(valid.data()),
                             static_cast<int>(valid.size()));
      }
    }
    // Children of an entity reference belong to the entity's declaration, so they are not
    // rewritten here.
    if (n->children && n->type != XML_ENTITY_REF_NODE) MakeTextValid(n->children);
  }
}

void SetTreeDoc(xmlNode* node, xmlDoc* doc) {
  // Skipped when the node already belongs to doc.
  if (node->doc != doc) xmlSetTreeDoc(node, doc);
}

}  // namespace

DocPtr ParsePage(std::string_view bytes, const std::string& url) {
  DocPtr doc(
      htmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), url.c_str(), nullptr, kParseOptions));
  if (doc) MakeTextValid(doc->children);
  return doc;
}

std::vector<xmlNode*> ParseFragment(xmlDoc* doc, std::string_view html) {
  std::vector<xmlNode*> nodes;
  ParseFragment(doc, html, &nodes);
  return nodes;
}

void ParseFragment(xmlDoc* doc, std::string_view html, std::vector<xmlNode*>* nodes) {
  nodes->clear();
  // The simple markup parser is tried first. The full parser runs only if it declines, and any
  // partial nodes it left are cleared first.
  if (ParseSimpleMarkup(doc, html, nodes)) return;
  nodes->clear();
  std::string page = "<html><body>";
  page.append(html);
  page += "</body></html>";
  // The encoding is forced to UTF-8 because callers pass fragment text that is already UTF-8.
  DocPtr parsed(htmlReadMemory(page.data(), static_cast<int>(page.size()), nullptr, "UTF-8", kParseOptions));
  xmlNode* body = parsed ? BodyOf(parsed.get()) : nullptr;
  if (!body) return;
  MakeTextValid(body->children);
  // Each top-level child is unlinked and moved into doc before parsed is freed at the end of the
  // scope; otherwise the nodes would be freed along with the temporary document.
  while (xmlNode* child = body->children) {
    xmlUnlinkNode(child);
    xmlSetTreeDoc(child, doc);
    nodes->push_back(child);
  }
}

bool IsElement(const xmlNode* node, const char* name) {
  return node && node->type == XML_ELEMENT_NODE && node->name && strcasecmp(Name(node), name) == 0;
}

// The search covers everything below the root element. A FRAMESET is returned only when there is
// no BODY at all.
xmlNode* BodyOf(xmlDoc* doc) {
  if (!doc) return nullptr;
  xmlNode* root = xmlDocGetRootElement(doc);
  if (!root) return nullptr;
  if (xmlNode* body = FindElement(root->children, "body")) return body;
  return FindElement(root->children, "frameset");
}

std::string TagName(const xmlNode* element) {
  // Only ASCII letters are raised, so "div" becomes "DIV". A null element, or one without a name,
  // gives "".
  std::string name = element && element->name ? Name(element) : "";
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return name;
}

namespace {

struct NamedKind {
  const char* name;
  Kind kind;
};

// By length, then by name; names as the parser gives them, in lower case.
constexpr NamedKind kKinds1[] = {{"p", Kind::kParagraph}};
constexpr NamedKind kKinds2[] = {{"dd", Kind::kBlock}, {"dl", Kind::kBlock}, {"dt", Kind::kBlock},
                                 {"h1", Kind::kBlock}, {"h2", Kind::kBlock}, {"h3", Kind::kBlock},
                                 {"h4", Kind::kBlock}, {"h5", Kind::kBlock}, {"h6", Kind::kBlock},
                                 {"hr", Kind::kBlock}, {"li", Kind::kBlock}, {"ol", Kind::kBlock},
                                 {"tr", Kind::kBlock}, {"ul", Kind::kBlock}, {"td", Kind::kCell},
                                 {"th", Kind::kCell},  {"br", Kind::kBreak}};
constexpr NamedKind kKinds3[] = {{"dir", Kind::kBlock},
                                 {"div", Kind::kBlock},
                                 {"nav", Kind::kBlock},
                                 {"pre", Kind::kPreformatted},
                                 {"xmp", Kind::kPreformatted}};
constexpr NamedKind kKinds4[] = {{"body", Kind::kBlock}, {"form", Kind::kBlock}, {"html", Kind::kBlock},
                                 {"main", Kind::kBlock}, {"menu", Kind::kBlock}, {"head", Kind::kHidden}};
constexpr NamedKind kKinds5[] = {{"aside", Kind::kBlock}, {"table", Kind::kBlock}, {"tbody", Kind::kBlock},
                                 {"tfoot", Kind::kBlock}, {"thead", Kind::kBlock}, {"style", Kind::kHidden},
                                 {"title", Kind::kHidden}};
constexpr NamedKind kKinds6[] = {
    {"center", Kind::kBlock},  {"dialog", Kind::kBlock},  {"figure", Kind::kBlock},
    {"footer", Kind::kBlock},  {"header", Kind::kBlock},  {"hgroup", Kind::kBlock},
    {"legend", Kind::kBlock},  {"iframe", Kind::kHidden}, {"object", Kind::kHidden},
    {"option", Kind::kHidden}, {"script", Kind::kHidden}, {"select", Kind::kHidden}};
constexpr NamedKind kKinds7[] = {{"address", Kind::kBlock},       {"article", Kind::kBlock},
                                 {"caption", Kind::kBlock},       {"details", Kind::kBlock},
                                 {"section", Kind::kBlock},       {"summary", Kind::kBlock},
                                 {"listing", Kind::kPreformatted}};
constexpr NamedKind kKinds8[] = {{"fieldset", Kind::kBlock},  {"frameset", Kind::kBlock},
                                 {"noframes", Kind::kBlock},  {"noscript", Kind::kHidden},
                                 {"template", Kind::kHidden}, {"textarea", Kind::kHidden}};
constexpr NamedKind kKinds9[] = {{"plaintext", Kind::kPreformatted}};
constexpr NamedKind kKinds10[] = {{"blockquote", Kind::kBlock}, {"figcaption", Kind::kBlock}};

// Each table holds names of exactly one length, so comparing length bytes compares the whole name.
// For example, "td" finds kCell in kKinds2, while "span" finds nothing in kKinds4 and is kInline.
template <size_t N>
Kind Lookup(const NamedKind (&kinds)[N], const char* name, size_t length) {
  for (const NamedKind& k : kinds) {
    if (memcmp(k.name, name, length) == 0) return k.kind;
  }
  return Kind::kInline;
}

}  // namespace

Kind KindOf(const xmlNode* element) {
  if (!element || element->type != XML_ELEMENT_NODE || !element->name) return Kind::kInline;
  // The parser gives names in lower case; others are folded here.
  char name[11];
  size_t length = 0;
  for (const char* c = Name(element); *c; ++c) {
    // A name that reaches sizeof name characters is too long for any table and is inline. Below
    // that, "TABLE" is folded to "table", length 5, and gives kBlock.
    if (length == sizeof name) return Kind::kInline;  // longer than any name above
    name[length++] = (*c >= 'A' && *c <= 'Z') ? static_cast<char>(*c - 'A' + 'a') : *c;
  }
  return KindOfName(std::string_view(name, length));
}

// The name must already be lower case. An empty name, or one longer than 10 characters, falls to
// the default and is inline.
Kind KindOfName(std::string_view lower) {
  const char* name = lower.data();
  const size_t length = lower.size();
  switch (length) {
    case 1:
      return Lookup(kKinds1, name, length);
    case 2:
      return Lookup(kKinds2, name, length);
    case 3:
      return Lookup(kKinds3, name, length);
    case 4:
      return Lookup(kKinds4, name, length);
    case 5:
      return Lookup(kKinds5, name, length);
    case 6:
      return Lookup(kKinds6, name, length);
    case 7:
      return Lookup(kKinds7, name, length);
    case 8:
      return Lookup(kKinds8, name, length);
    case 9:
      return Lookup(kKinds9, name, length);
    case 10:
      return Lookup(kKinds10, name, length);
    default:
      return Kind::kInline;
  }
}

bool HidesText(const xmlNode* element) { return KindOf(element) == Kind::kHidden; }

// Walks up the ancestors. A hiding ancestor gives false before root is checked, so a hidden root
// hides everything; a node that is not below root also gives false.
bool IsPageText(const xmlNode* node, const xmlNode* root) {
  if (!node || node->type != XML_TEXT_NODE) return false;
  for (const xmlNode* p = node->parent; p; p = p->parent) {
    if (HidesText(p)) return false;
    if (p == root) return true;
  }
  return false;
}

bool IsWithin(const xmlNode* node, const xmlNode* ancestor) {
  // The node itself counts as within.
  for (; node; node = node->parent) {
    if (node == ancestor) return true;
  }
  return false;
}

// Pre-order: the first child comes first, unless skipping or the node is not an element. After
// that comes the next sibling of the node or of its nearest ancestor that has one. Reaching root
// gives null, so nothing beyond root is returned.
xmlNode* NextInOrder(const xmlNode* node, const xmlNode* root, bool skip_children) {
  if (!skip_children && node->children && node->type == XML_ELEMENT_NODE) return node->children;
  for (const xmlNode* n = node; n && n != root; n = n->parent) {
    if (n->next) return n->next;
  }
  return nullptr;
}

xmlNode* NextText(const xmlNode* node, const xmlNode* root) {
  // From root, the walk starts at root's first child. Each hidden element met is passed over with
  // skip_children, so text inside it is never returned.
  xmlNode* n = node == root ? root->children : NextInOrder(node, root, HidesText(node));
  while (n && n->type != XML_TEXT_NODE) n = NextInOrder(n, root, HidesText(n));
  return n;
}

namespace {

// The last node of a subtree in document order, not entering hidden elements.
xmlNode* LastDescendant(xmlNode* n) {
  while (n->type == XML_ELEMENT_NODE && n->last && !HidesText(n)) n = n->last;
  return n;
}

// The node before `node` in document order below root; null at root.
xmlNode* PrevInOrder(const xmlNode* node, const xmlNode* root) {
  if (node->prev) return LastDescendant(node->prev);
  // Walking backward, a parent follows its first child, and reaching root ends the walk.
  return node->parent == root ? nullptr : node->parent;
}

}  // namespace

xmlNode* PrevText(const xmlNode* node, const xmlNode* root) {
  xmlNode* n = nullptr;
  if (node == root) {
    // From root, the walk starts at the last visible descendant; an empty root gives null.
    n = root->last ? LastDescendant(root->last) : nullptr;
  } else {
    n = PrevInOrder(node, root);
  }
  while (n && n->type != XML_TEXT_NODE) n = PrevInOrder(n, root);
  return n;
}

// Replaces the whole content; the UTF-16 value is stored as UTF-8.
void SetText(xmlNode* text, std::u16string_view value) {
  std::string utf8 = kt::com::Utf8FromUtf16(value);
  xmlNodeSetContentLen(text, reinterpret_cast<const xmlChar*>(utf8.data()), static_cast<int>(utf8.size()));
}

xmlNode* NewText(xmlDoc* doc, std::u16string_view value) {
  std::string utf8 = kt::com::Utf8FromUtf16(value);
  // The new node belongs to doc but is not linked anywhere yet.
  return xmlNewDocTextLen(doc, reinterpret_cast<const xmlChar*>(utf8.data()), static_cast<int>(utf8.size()));
}

// bytes must not exceed the content's length. For example, "hello" cut at 2 leaves "he".
void CutText(xmlNode* text, size_t bytes) {
  xmlChar* content = text->content;
  if (!content) return;
  // Content kept in the document's dictionary is shared: only a copy may change.
  bool owned = !(text->doc && text->doc->dict && xmlDictOwns(text->doc->dict, content)) &&
               content != reinterpret_cast<xmlChar*>(&text->properties);
  if (owned) {
    // A terminator truncates the string in place; the buffer keeps its old size.
    content[bytes] = 0;
  } else {
    std::string kept(reinterpret_cast<const char*>(content), bytes);
    xmlNodeSetContentLen(text, reinterpret_cast<const xmlChar*>(kept.data()), static_cast<int>(kept.size()));
  }
}

std::string OuterHtml(xmlNode* node) { return Dump(node, false); }
std::string InnerHtml(xmlNode* node) { return Dump(node, true); }

std::string PageHtml(xmlDoc* doc) {
  xmlChar* bytes = nullptr;
  int size = 0;
  // Format 0 dumps the whole document without added line breaks.
  htmlDocDumpMemoryFormat(doc, &bytes, &size, 0);
  // A failed dump gives empty markup, and xmlFree accepts the null pointer.
  std::string out(bytes ? reinterpret_cast<const char*>(bytes) : "", bytes ? size : 0);
  xmlFree(bytes);
  return out;
}

void LinkAfter(xmlNode* ref, xmlNode* node) {
  // The node is first moved into ref's document. Both neighbours are then rewired, and
  // parent->last is updated when ref was the last child.
  SetTreeDoc(node, ref->doc);
  node->parent = ref->parent;
  node->prev = ref;
  node->next = ref->next;
  if (ref->next) {
    ref->next->prev = node;
  } else if (ref->parent) {
    ref->parent->last = node;
  }
  ref->next = node;
}

void LinkBefore(xmlNode* ref, xmlNode* node) {
  // Mirrors LinkAfter: parent->children is updated when ref was the first child.
  SetTreeDoc(node, ref->doc);
  node->parent = ref->parent;
  node->next = ref;
  node->prev = ref->prev;
  if (ref->prev) {
    ref->prev->next = node;
  } else if (ref->parent) {
    ref->parent->children = node;
  }
  ref->prev = node;
}

void LinkLastChild(xmlNode* parent, xmlNode* node) {
  // With existing children, appending is a LinkAfter on the last one. Only an empty parent needs
  // children and last both set here.
  if (parent->last) {
    LinkAfter(parent->last, node);
    return;
  }
  SetTreeDoc(node, parent->doc);
  node->parent = parent;
  node->prev = node->next = nullptr;
  parent->children = parent->last = node;
}

bool GetAttribute(const xmlNode* element, std::string_view name, std::string* value) {
  if (!element || element->type != XML_ELEMENT_NODE) return false;
  for (xmlAttr* a = element->properties; a; a = a->next) {
    const char* an = reinterpret_cast<const char*>(a->name);
    // Checking the length first makes strncasecmp compare whole names, so "id" never matches
    // "idx"; name need not be null-terminated.
    if (an && name.size() == strlen(an) && strncasecmp(an, name.data(), name.size()) == 0) {
      // The value is built from the attribute's child nodes with entity references substituted.
      xmlChar* v = xmlNodeListGetString(element->doc, a->children, 1);
      *value = v ? reinterpret_cast<const char*>(v) : "";
      xmlFree(v);
      return true;
    }
  }
  return false;
}

}  // namespace kt::browser::tree
