// The page scanner over arbitrary markup: linking and then removing the links
// must not crash, must end, and must give back the page text it found.
#include <cstddef>
#include <cstdint>
#include <string>

#include "PageScanner.h"
#include "browser/html_document.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024) return 0;
  std::string html(reinterpret_cast<const char*>(data), size);
  ComPtr<kt::browser::HtmlDocument> doc;
  if (FAILED(kt::browser::HtmlDocument::LoadHtml(html, "file:///fuzz.html", "", &doc))) return 0;
  std::u16string before = BodyText(doc.Get());
  CPageScanner scanner;
  scanner.ScanDocument(doc.Get(), -1, DialLinkStyle{"00FF00", false});
  // Linking changes markup, never the text a reader sees.
  if (BodyText(doc.Get()) != before) __builtin_trap();
  scanner.RemovePageLinks(doc.Get());
  scanner.ScanDocument(doc.Get(), -1, DialLinkStyle{});
  (void)doc->Html();
  return 0;
}
