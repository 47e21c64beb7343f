// IHTMLTxtRange::get_htmlText: a range as markup.
#include <string>
#include <vector>

#include "html_tree.h"
#include "text_range.h"

namespace kt::browser {
namespace {

// Escapes only &, < and >, which is enough for text between tags but not for attribute values; for
// example "a < b" becomes "a &lt; b".
void AppendEscaped(std::string_view text, std::string* out) {
  for (char c : text) {
    switch (c) {
      case '&':
        *out += "&amp;";
        break;
      case '<':
        *out += "&lt;";
        break;
      case '>':
        *out += "&gt;";
        break;
      default:
        out->push_back(c);
    }
  }
}

// Always writes each attribute as name="value", with " and & escaped inside the value; a null
// value from xmlNodeListGetString is written as an empty value.
void AppendStartTag(const xmlNode* element, std::string* out) {
  *out += '<';
  *out += reinterpret_cast<const char*>(element->name);
  for (const xmlAttr* a = element->properties; a; a = a->next) {
    *out += ' ';
    *out += reinterpret_cast<const char*>(a->name);
    xmlChar* value = xmlNodeListGetString(element->doc, a->children, 1);
    *out += "=\"";
    for (const char* c = value ? reinterpret_cast<const char*>(value) : ""; *c; ++c) {
      if (*c == '"') {
        *out += "&quot;";
      } else if (*c == '&') {
        *out += "&amp;";
      } else {
        out->push_back(*c);
      }
    }
    *out += '"';
    xmlFree(value);
  }
  *out += '>';
}

void AppendEndTag(const xmlNode* element, std::string* out) {
  *out += "</";
  *out += reinterpret_cast<const char*>(element->name);
  *out += '>';
}

// Nodes with no content, such as elements, read as an empty view, so the substr calls below stay
// in bounds.
std::string_view Content(const xmlNode* text) {
  return text->content ? std::string_view(reinterpret_cast<const char*>(text->content)) : std::string_view();
}

}  // namespace

// Both ends are canonicalized before they are compared; a collapsed or reversed range leaves last
// null and yields an empty string with S_OK.
HRESULT TextRange::get_htmlText(BSTR* p) {
  if (!p) return E_POINTER;
  Canonicalize(&start_);
  Canonicalize(&end_);
  std::string out;
  xmlNode* first = start_.node;
  xmlNode* last = Compare(start_, end_) < 0 ? LastNode() : nullptr;
  if (first && last) {
    TextLayout& layout = Layout();
    // from and to are byte offsets into the content of first and last; when the end lies beyond
    // last, to covers all of last's units.
    const size_t from = layout.ByteAt(first, start_.offset);
    const size_t to = last == end_.node ? layout.ByteAt(last, end_.offset) : layout.ByteAt(last, Units(last));
    if (first == last) {
      if (to > from) AppendEscaped(Content(first).substr(from, to - from), &out);
    } else {
      // The elements below the common one that hold the start are open
      // when the range begins.
      xmlNode* common = first->parent;
      while (common && !tree::IsWithin(last, common)) common = common->parent;
      // Ancestors of first below common, ordered outermost first by inserting at the front, so
      // their start tags open in document order.
      std::vector<const xmlNode*> open;
      for (const xmlNode* e = first->parent; e && e != common; e = e->parent) open.insert(open.begin(), e);
      for (const xmlNode* e : open) AppendStartTag(e, &out);
      // from is clamped to the content size so substr cannot throw when the start sits at the very
      // end of first.
      AppendEscaped(Content(first).substr(std::min(from, Content(first).size())), &out);
      const xmlNode* n = first;
      for (;;) {
        // Climbing out of a subtree closes each element left, keeping open in step with the tags
        // written; the climb stops at common.
        while (!n->next) {
          n = n->parent;
          if (!n || n == common) break;
          AppendEndTag(n, &out);
          open.pop_back();
        }
        if (!n || n == common) break;
        n = n->next;
        // Elements that hold the end are only partly in the range.
        while (n != last && n->type == XML_ELEMENT_NODE && tree::IsWithin(last, n)) {
          AppendStartTag(n, &out);
          open.push_back(n);
          n = n->children;
        }
        if (n == last) {
          AppendEscaped(Content(last).substr(0, to), &out);
          break;
        }
        if (n->type == XML_TEXT_NODE) {
          AppendEscaped(Content(n), &out);
        } else {
          // Nodes wholly inside the range, such as scripts, comments and elements, are copied with
          // their own markup.
          out += tree::OuterHtml(const_cast<xmlNode*>(n));
        }
      }
      // Elements still open are closed innermost first.
      for (auto it = open.rbegin(); it != open.rend(); ++it) AppendEndTag(*it, &out);
    }
  }
  *p = kt::com::BstrFromUtf8(out);
  // A null string from the conversion is reported as E_OUTOFMEMORY.
  return *p ? S_OK : E_OUTOFMEMORY;
}

}  // namespace kt::browser
