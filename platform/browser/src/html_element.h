// An element of a page (IHTMLElement); a BODY also answers IHTMLBodyElement.
#pragma once

#include <libxml/tree.h>

#include "browser/html_document.h"

namespace kt::browser {

// Wraps one node of a document's tree. The reference in doc_ keeps the document, and with it the
// node, alive. The destructor reports the node to the document through ElementGone.
class HtmlElement : public kt::com::DispatchObject<IHTMLElement> {
 public:
  HtmlElement(ComPtr<HtmlDocument> doc, xmlNode* node);
  ~HtmlElement() override { doc_->ElementGone(node_); }

  // Valid for as long as doc_ lives, because nodes taken out of the tree are retired to the
  // document rather than freed.
  xmlNode* Node() const { return node_; }

  HRESULT get_tagName(BSTR* p) override;
  HRESULT get_id(BSTR* p) override;
  HRESULT getAttribute(BSTR strAttributeName, LONG lFlags, VARIANT* AttributeValue) override;
  HRESULT setAttribute(BSTR strAttributeName, VARIANT AttributeValue, LONG lFlags) override;
  HRESULT removeAttribute(BSTR strAttributeName, LONG lFlags, VARIANT_BOOL* pfSuccess) override;
  HRESULT get_innerHTML(BSTR* p) override;
  HRESULT put_innerHTML(BSTR v) override;
  HRESULT get_outerHTML(BSTR* p) override;
  HRESULT put_outerHTML(BSTR v) override;
  HRESULT get_innerText(BSTR* p) override;
  HRESULT put_innerText(BSTR v) override;
  HRESULT get_outerText(BSTR* p) override;
  HRESULT put_outerText(BSTR v) override;
  HRESULT get_parentElement(IHTMLElement** p) override;
  HRESULT get_children(IHTMLElementCollection** p) override;
  HRESULT click() override;

 protected:
  // Hook for interfaces beyond IHTMLElement; it answers null for any it does not add.
  void* FindInterface(REFIID riid) override;

 private:
  // The body's own interface, answered by BODY elements only; it shares the
  // element's reference count and identity.
  class Body : public IHTMLBodyElement {
   public:
    explicit Body(HtmlElement* owner) : owner_(owner) {}
    // Every IUnknown and IDispatch call goes to the owner, so a QueryInterface made through this
    // interface reaches the same object.
    HRESULT QueryInterface(REFIID riid, void** ppv) override { return owner_->QueryInterface(riid, ppv); }
    ULONG AddRef() override { return owner_->AddRef(); }
    ULONG Release() override { return owner_->Release(); }
    HRESULT GetTypeInfoCount(UINT* n) override { return owner_->GetTypeInfoCount(n); }
    HRESULT GetTypeInfo(UINT i, LCID l, ITypeInfo** t) override { return owner_->GetTypeInfo(i, l, t); }
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override {
      return owner_->GetIDsOfNames(riid, names, count, lcid, ids);
    }
    HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* info, UINT* arg) override {
      return owner_->Invoke(id, riid, lcid, flags, params, result, info, arg);
    }
    HRESULT createTextRange(IHTMLTxtRange** range) override;

   private:
    // Not owned. Body is a member of its owner, so it cannot outlive it.
    HtmlElement* owner_;
  };

  // Replaces this element's children (or, with whole, the element itself) by nodes.
  void ReplaceWith(const std::vector<xmlNode*>& nodes, bool whole);

  ComPtr<HtmlDocument> doc_;
  // Not owned; the document frees it together with its tree.
  xmlNode* node_;
  // Built with this during construction; it only stores the pointer, so the element need not be
  // fully built yet.
  Body body_{this};
};

// A fixed list of elements (IHTMLElementCollection).
class ElementCollection : public kt::com::DispatchObject<IHTMLElementCollection> {
 public:
  // The nodes should belong to doc, because each item is turned into an element through doc's
  // ElementFor.
  ElementCollection(ComPtr<HtmlDocument> doc, std::vector<xmlNode*> nodes)
      : doc_(std::move(doc)), nodes_(std::move(nodes)) {}

  HRESULT get_length(LONG* p) override;
  HRESULT item(VARIANT name, VARIANT index, IDispatch** pdisp) override;

 private:
  ComPtr<HtmlDocument> doc_;
  // Fixed when the collection is made; the order of the nodes gives the numeric indexes.
  std::vector<xmlNode*> nodes_;
};

}  // namespace kt::browser
