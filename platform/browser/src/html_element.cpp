/*
 * Exposes one libxml2 element node of a page through IHTMLElement, and a fixed list of element
 * nodes through IHTMLElementCollection. Getters read the node through the tree helpers and convert
 * between the tree's UTF-8 and BSTRs. Setters parse or build new nodes and hand them to
 * ReplaceWith, which links them in, retires the removed nodes to the document and tells it where
 * the page text changed. Element objects for related nodes, such as the parent and collection
 * items, come from the document through ElementFor. A BODY element also answers IHTMLBodyElement
 * through its embedded Body object.
 */
#include "html_element.h"

#include <libxml/uri.h>
#include <strings.h>

#include "com/variant_value.h"
#include "html_tree.h"
#include "text_layout.h"
#include "text_range.h"

namespace kt::browser {
namespace {

// SysAllocStringLen copies exactly text.size() UTF-16 units. A null allocation is reported as out
// of memory.
HRESULT ReturnText(std::u16string_view text, BSTR* p) {
  if (!p) return E_POINTER;
  *p = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *p ? S_OK : E_OUTOFMEMORY;
}

// Same contract as ReturnText for UTF-8 input: any null result from BstrFromUtf8 becomes
// E_OUTOFMEMORY.
HRESULT ReturnUtf8(const std::string& text, BSTR* p) {
  if (!p) return E_POINTER;
  *p = kt::com::BstrFromUtf8(text);
  return *p ? S_OK : E_OUTOFMEMORY;
}

std::string Utf8Of(BSTR text) { return kt::com::Utf8FromUtf16(kt::com::BstrView(text)); }

// The attribute of that name, found without regard to case.
xmlAttr* FindAttribute(xmlNode* node, const std::string& name) {
  // Attributes without a name are skipped, and the first match in list order wins.
  for (xmlAttr* a = node->properties; a; a = a->next) {
    if (a->name && strcasecmp(reinterpret_cast<const char*>(a->name), name.c_str()) == 0) return a;
  }
  return nullptr;
}

}  // namespace

// The element holds a reference on the document for its whole lifetime; node_ is a plain pointer
// into that document's tree.
HtmlElement::HtmlElement(ComPtr<HtmlDocument> doc, xmlNode* node) : doc_(std::move(doc)), node_(node) {}

void* HtmlElement::FindInterface(REFIID riid) {
  // Only IHTMLBodyElement is added here, and only for a body node. The pointer is the embedded
  // body_, whose reference counting forwards to this element. Any other IID gives null here.
  if (riid == IID_IHTMLBodyElement && tree::IsElement(node_, "body"))
    return static_cast<IHTMLBodyElement*>(&body_);
  return nullptr;
}

HRESULT HtmlElement::Body::createTextRange(IHTMLTxtRange** range) {
  if (!range) return E_POINTER;
  *range = kt::com::Make<TextRange>(owner_->doc_, owner_->node_).Detach();
  return S_OK;
}

HRESULT HtmlElement::get_tagName(BSTR* p) { return ReturnUtf8(tree::TagName(node_), p); }

// An element without an id yields a null BSTR and S_OK, not an error.
HRESULT HtmlElement::get_id(BSTR* p) {
  if (!p) return E_POINTER;
  std::string id;
  if (!tree::GetAttribute(node_, "id", &id)) {
    *p = nullptr;
    return S_OK;
  }
  return ReturnUtf8(id, p);
}

HRESULT HtmlElement::getAttribute(BSTR strAttributeName, LONG, VARIANT* AttributeValue) {
  if (!AttributeValue) return E_POINTER;
  // The out variant is initialised first so that it is well defined on every return path. lFlags
  // is ignored.
  VariantInit(AttributeValue);
  std::string value;
  if (!tree::GetAttribute(node_, Utf8Of(strAttributeName), &value)) {
    AttributeValue->vt = VT_NULL;
    return S_OK;
  }
  AttributeValue->vt = VT_BSTR;
  return ReturnUtf8(value, &AttributeValue->bstrVal);
}

// lFlags is ignored. Any variant that converts to a string is accepted; for example, VT_I4 5 is
// stored as "5".
HRESULT HtmlElement::setAttribute(BSTR strAttributeName, VARIANT AttributeValue, LONG) {
  std::string name = Utf8Of(strAttributeName);
  if (name.empty()) return E_INVALIDARG;
  kt::com::Variant text;
  if (FAILED(VariantChangeType(&text, &AttributeValue, 0, VT_BSTR))) return DISP_E_TYPEMISMATCH;
  std::string value = Utf8Of(text.bstrVal);
  // Reusing the existing attribute's own spelling makes xmlSetProp, which matches names exactly,
  // update it. Setting "ID" on an element that has "id" keeps the single attribute "id" rather
  // than adding a second one.
  xmlAttr* existing = FindAttribute(node_, name);
  const xmlChar* key = existing ? existing->name : reinterpret_cast<const xmlChar*>(name.c_str());
  return xmlSetProp(node_, key, reinterpret_cast<const xmlChar*>(value.c_str())) ? S_OK : E_FAIL;
}

// Always returns S_OK; whether anything was removed is reported only through pfSuccess.
// xmlRemoveProp returns 0 on success.
HRESULT HtmlElement::removeAttribute(BSTR strAttributeName, LONG, VARIANT_BOOL* pfSuccess) {
  xmlAttr* existing = FindAttribute(node_, Utf8Of(strAttributeName));
  bool removed = existing && xmlRemoveProp(existing) == 0;
  if (pfSuccess) *pfSuccess = removed ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

HRESULT HtmlElement::get_innerHTML(BSTR* p) { return ReturnUtf8(tree::InnerHtml(node_), p); }
HRESULT HtmlElement::get_outerHTML(BSTR* p) { return ReturnUtf8(tree::OuterHtml(node_), p); }

HRESULT HtmlElement::put_innerHTML(BSTR v) {
  // If the fragment parses to no nodes, the element is simply left empty.
  ReplaceWith(tree::ParseFragment(doc_->Tree(), Utf8Of(v)), false);
  return S_OK;
}

HRESULT HtmlElement::put_outerHTML(BSTR v) {
  // The new nodes need an element parent to be linked into. The body itself, and nodes hanging
  // directly off the document, are refused.
  if (!node_->parent || node_->parent->type != XML_ELEMENT_NODE || node_ == doc_->Body()) return E_INVALIDARG;
  ReplaceWith(tree::ParseFragment(doc_->Tree(), Utf8Of(v)), true);
  return S_OK;
}

HRESULT HtmlElement::get_innerText(BSTR* p) { return ReturnText(TextLayout::Read(node_), p); }
// Both read the same text through TextLayout::Read.
HRESULT HtmlElement::get_outerText(BSTR* p) { return get_innerText(p); }

HRESULT HtmlElement::put_innerText(BSTR v) {
  std::vector<xmlNode*> nodes;
  // An empty string removes every child and adds no text node, unlike put_outerText.
  if (SysStringLen(v) > 0) nodes.push_back(tree::NewText(doc_->Tree(), kt::com::BstrView(v)));
  ReplaceWith(nodes, false);
  return S_OK;
}

HRESULT HtmlElement::put_outerText(BSTR v) {
  if (!node_->parent || node_->parent->type != XML_ELEMENT_NODE || node_ == doc_->Body()) return E_INVALIDARG;
  // Always one text node, even for an empty text, so the place stays marked.
  ReplaceWith({tree::NewText(doc_->Tree(), kt::com::BstrView(v))}, true);
  return S_OK;
}

void HtmlElement::ReplaceWith(const std::vector<xmlNode*>& nodes, bool whole) {
  xmlNode* root = doc_->Body();
  // The page text is read again from the text before this element on; an
  // element that holds the whole body changes all of it.
  const bool inside = root && node_ != root && tree::IsWithin(node_, root);
  // Found before anything changes: it lies before the element, so it stays in the tree and marks
  // where rereading starts.
  xmlNode* text_before = inside ? tree::PrevText(node_, root) : nullptr;
  xmlNode* first = nullptr;
  if (whole) {
    // Each new node goes in before the element in turn, so the nodes keep their order. The element
    // is then retired, together with its subtree.
    for (xmlNode* node : nodes) tree::LinkBefore(node_, node);
    xmlNode* after = node_->next;
    doc_->Retire(node_);
    // With no new nodes, the change starts at the old next sibling, which may be null.
    first = !nodes.empty() ? nodes.front() : after;
  } else {
    while (xmlNode* child = node_->children) doc_->Retire(child);
    for (xmlNode* node : nodes) tree::LinkLastChild(node_, node);
    // With no new nodes, the change starts at whatever follows the now-empty element in document
    // order.
    first = !nodes.empty() ? nodes.front() : (root ? tree::NextInOrder(node_, root, true) : nullptr);
  }
  doc_->ContentReplaced(text_before, first);
}

HRESULT HtmlElement::get_parentElement(IHTMLElement** p) {
  if (!p) return E_POINTER;
  *p = nullptr;
  // A parent that is the document node rather than an element gives null with S_OK.
  if (node_->parent && node_->parent->type == XML_ELEMENT_NODE) *p = doc_->ElementFor(node_->parent).Detach();
  return S_OK;
}

HRESULT HtmlElement::get_children(IHTMLElementCollection** p) {
  if (!p) return E_POINTER;
  std::vector<xmlNode*> children;
  // Only direct element children are collected; text and comment nodes are skipped. The collection
  // is a snapshot, so later tree changes are not reflected in it.
  for (xmlNode* c = node_->children; c; c = c->next) {
    if (c->type == XML_ELEMENT_NODE) children.push_back(c);
  }
  *p = kt::com::Make<ElementCollection>(doc_, std::move(children)).Detach();
  return S_OK;
}

HRESULT HtmlElement::click() {
  std::string href;
  // Anything other than an A that has an href is a successful no-op.
  if (!tree::IsElement(node_, "a") || !tree::GetAttribute(node_, "href", &href)) return S_OK;
  // The browser is asked for the address the link names, taken relative to the page.
  xmlChar* absolute = xmlBuildURI(reinterpret_cast<const xmlChar*>(href.c_str()),
                                  reinterpret_cast<const xmlChar*>(doc_->Url().c_str()));
  // A relative href is resolved against doc_->Url(). If resolving fails, the href is used as
  // written.
  if (absolute) {
    href = reinterpret_cast<const char*>(absolute);
    xmlFree(absolute);
  }
  doc_->Navigate(kt::com::Utf16FromUtf8(href));
  return S_OK;
}

HRESULT ElementCollection::get_length(LONG* p) {
  if (!p) return E_POINTER;
  *p = static_cast<LONG>(nodes_.size());
  return S_OK;
}

HRESULT ElementCollection::item(VARIANT name, VARIANT index, IDispatch** pdisp) {
  if (!pdisp) return E_POINTER;
  *pdisp = nullptr;
  xmlNode* found = nullptr;
  // Lookup by string matches the id or name attribute exactly, with case. index then picks the nth
  // match counting from 0, and an index that does not convert counts as 0.
  if (name.vt == VT_BSTR) {
    std::string key = Utf8Of(name.bstrVal);
    kt::com::Variant n;
    long wanted = SUCCEEDED(VariantChangeType(&n, &index, 0, VT_I4)) ? n.lVal : 0;
    for (xmlNode* node : nodes_) {
      std::string id, nm;
      bool hit = (tree::GetAttribute(node, "id", &id) && id == key) ||
                 (tree::GetAttribute(node, "name", &nm) && nm == key);
      // The post-decrement counts matches down. With wanted 1, the first hit makes it 0 without
      // matching and the second hit is returned; a negative value never matches.
      if (hit && wanted-- == 0) {
        found = node;
        break;
      }
    }
  } else {
    kt::com::Variant n;
    if (FAILED(VariantChangeType(&n, &name, 0, VT_I4))) return E_INVALIDARG;
    // An index out of range, including a negative one, leaves found null, so the call returns S_OK
    // with a null result.
    if (n.lVal >= 0 && static_cast<size_t>(n.lVal) < nodes_.size()) found = nodes_[n.lVal];
  }
  if (found) *pdisp = doc_->ElementFor(found).Detach();
  return S_OK;
}

}  // namespace kt::browser
