// The page scanner over arbitrary markup: linking and then removing the links
// must not crash, must end, and must give back the page text it found.
#include <cstddef>
#include <cstdint>
#include <string>

#include "PageScanner.h"
#include "browser/html_document.h"
#include "com/variant_value.h"

namespace {

std::u16string BodyText(IHTMLDocument2* doc) {
  ComPtr<IHTMLElement> body;
  ComPtr<IHTMLBodyElement> element;
  ComPtr<IHTMLTxtRange> range;
  if (FAILED(doc->get_body(body.GetAddressOf())) || !body ||
      FAILED(body->QueryInterface(element.GetAddressOf())) ||
      FAILED(element->createTextRange(range.GetAddressOf()))) {
    return u"";
  }
  BSTR text = nullptr;
  range->get_text(&text);
  std::u16string out(kt::com::BstrView(text));
  SysFreeString(text);
  return out;
}

// The page's own links that hold text (a dial link's id is "qvfind").
int PageLinks(IHTMLDocument2* doc) {
  ComPtr<IHTMLElementCollection> all;
  LONG count = 0;
  if (FAILED(doc->get_all(all.GetAddressOf())) || !all || FAILED(all->get_length(&count))) return 0;
  int links = 0;
  for (LONG i = 0; i < count; ++i) {
    kt::com::Variant index(static_cast<int>(i)), none;
    ComPtr<IDispatch> item;
    ComPtr<IHTMLElement> element;
    if (FAILED(all->item(index, none, item.GetAddressOf())) || !item ||
        FAILED(item->QueryInterface(element.GetAddressOf())))
      continue;
    BSTR tag = nullptr, id = nullptr, text = nullptr;
    element->get_tagName(&tag);
    element->get_id(&id);
    element->get_innerText(&text);
    if (kt::com::BstrView(tag) == u"A" && kt::com::BstrView(id) != u"qvfind" && SysStringLen(text) > 0)
      ++links;
    SysFreeString(tag);
    SysFreeString(id);
    SysFreeString(text);
  }
  return links;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  std::string html(reinterpret_cast<const char*>(data), size);
  ComPtr<kt::browser::HtmlDocument> doc;
  if (FAILED(kt::browser::HtmlDocument::LoadHtml(html, "file:///fuzz.html", "", &doc))) return 0;
  std::u16string before = BodyText(doc.Get());
  const int links = PageLinks(doc.Get());
  CPageScanner scanner;
  scanner.ScanDocument(doc.Get(), -1, DialLinkStyle{"00FF00", false});
  // Linking changes markup, never the text a reader sees, and keeps the page's own links.
  if (BodyText(doc.Get()) != before || PageLinks(doc.Get()) != links) __builtin_trap();
  scanner.RemovePageLinks(doc.Get());
  scanner.ScanDocument(doc.Get(), -1, DialLinkStyle{});
  (void)doc->Html();
  return 0;
}
