// The page scanner's checks over one page, shared by its fuzz targets.
#include "page_scanner_checks.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "PageScanner.h"
#include "browser/html_document.h"
#include "com/variant_value.h"
#include "html_tree.h"

namespace {

std::u16string Take(BSTR b) {
  std::u16string out(kt::com::BstrView(b));
  SysFreeString(b);
  return out;
}

ComPtr<IHTMLTxtRange> BodyRange(IHTMLDocument2* doc) {
  ComPtr<IHTMLElement> body;
  ComPtr<IHTMLBodyElement> element;
  ComPtr<IHTMLTxtRange> range;
  if (FAILED(doc->get_body(body.GetAddressOf())) || !body ||
      FAILED(body->QueryInterface(element.GetAddressOf())) ||
      FAILED(element->createTextRange(range.GetAddressOf()))) {
    return nullptr;
  }
  return range;
}

std::u16string RangeText(IHTMLTxtRange* range) {
  BSTR text = nullptr;
  if (!range || FAILED(range->get_text(&text))) return u"";
  return Take(text);
}

// The body's text read afresh, on its own (innerText); a page without a BODY
// (a frameset) has none.
std::u16string FreshText(IHTMLDocument2* doc) {
  ComPtr<IHTMLElement> body;
  ComPtr<IHTMLBodyElement> element;
  BSTR text = nullptr;
  if (FAILED(doc->get_body(body.GetAddressOf())) || !body ||
      FAILED(body->QueryInterface(element.GetAddressOf())) || FAILED(body->get_innerText(&text))) {
    return u"";
  }
  return Take(text);
}

// Text with each run of white space as one space.
std::u16string Words(const std::u16string& text) {
  std::u16string out;
  for (char16_t c : text) {
    bool white = c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
    if (!white) {
      out += c;
    } else if (!out.empty() && out.back() != u' ') {
      out += u' ';
    }
  }
  if (!out.empty() && out.back() == u' ') out.pop_back();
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

// Markup without the tags of inline elements. A number that runs into an
// inline element loses its part inside it, and the element (with the rest
// of its content) then stands after the dial link: such tags move.
std::string WithoutInlineTags(std::string_view html) {
  std::string out;
  for (size_t i = 0; i < html.size();) {
    size_t name = i + 1 < html.size() && html[i + 1] == '/' ? i + 2 : i + 1;
    // The markup's text has its '<' written as "&lt;": a '<' starts a tag,
    // whatever name the parser gave the element ("<:>", "<55>"), or a
    // comment or declaration ("<!", "<?"), which are kept.
    if (html[i] != '<' || name >= html.size() || std::isspace(static_cast<unsigned char>(html[name])) ||
        html[name] == '>' || html[name] == '/' || html[name] == '!' || html[name] == '?') {
      out += html[i++];
      continue;
    }
    size_t end = name;
    while (end < html.size() && !std::isspace(static_cast<unsigned char>(html[end])) && html[end] != '>' &&
           html[end] != '/')
      ++end;
    std::string lower(html.substr(name, end - name));
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    char quote = 0;
    size_t close = end;
    for (; close < html.size() && (quote || html[close] != '>'); ++close) {
      if (html[close] == '"' || html[close] == '\'')
        quote = quote == html[close] ? 0 : (quote ? quote : html[close]);
    }
    if (kt::browser::tree::KindOfName(lower) != kt::browser::tree::Kind::kInline)
      out.append(html.substr(i, close + 1 - i));
    i = close + 1;
  }
  return out;
}

// Where the next dial link starts in linked markup, from `from` on: its start,
// the number's digits and the address's closing quote, with an end of a link
// after it. Anything less is the page's own text (a script's, say).
size_t NextDialLink(const std::string& html, size_t from) {
  const std::string open = "<a id=\"qvfind\" href=\"qvc://";
  for (size_t link = html.find(open, from); link != std::string::npos; link = html.find(open, link + 1)) {
    size_t digits = link + open.size(), end = digits;
    while (end < html.size() && std::isdigit(static_cast<unsigned char>(html[end]))) ++end;
    if (end > digits && end < html.size() && html[end] == '"' && html.find("</a>", end) != std::string::npos)
      return link;
  }
  return std::string::npos;
}

// The linked page's markup outside its dial links, piece by piece, is found
// in the page as it was, in order (the dial links stand where numbers were),
// but for the tags of inline elements.
bool KeepsBytesOutsideLinks(const std::string& before, const std::string& after) {
  const std::string was = WithoutInlineTags(before);
  size_t at = 0, from = 0;
  for (;;) {
    size_t link = NextDialLink(after, from);
    std::string piece = WithoutInlineTags(
        std::string_view(after).substr(from, link == std::string::npos ? std::string::npos : link - from));
    size_t found = was.find(piece, at);
    if (found == std::string::npos) return false;
    at = found + piece.size();
    if (link == std::string::npos) return true;
    from = after.find("</a>", link) + 4;
  }
}

void Trap(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

void CheckPageScan(const std::string& html, bool all_checks) {
  ComPtr<kt::browser::HtmlDocument> doc;
  if (FAILED(kt::browser::HtmlDocument::LoadHtml(html, "file:///fuzz.html", "", &doc))) return;
  const std::u16string before = FreshText(doc.Get());
  const std::string markup = doc->Html();
  const int links = all_checks ? PageLinks(doc.Get()) : 0;
  // A range held through the scan keeps the page's reading alive, so that
  // what the scan changed is followed, not read afresh.
  ComPtr<IHTMLTxtRange> kept = BodyRange(doc.Get());
  Trap(RangeText(kept.Get()) == before);
  CPageScanner scanner;
  scanner.ScanDocument(doc.Get(), -1, DialLinkStyle{"00FF00", false});
  // Linking changes markup, never the text a reader sees, and keeps the page's own links.
  Trap(RangeText(BodyRange(doc.Get()).Get()) == before);
  if (!all_checks) return;
  Trap(FreshText(doc.Get()) == before);
  {
    Trap(PageLinks(doc.Get()) == links);
    Trap(KeepsBytesOutsideLinks(markup, doc->Html()));
    // Positions count the text read: a character at a time, here and there.
    BSTR character = SysAllocString(u"character");
    const size_t step = before.size() / 16 + 1;
    for (size_t i = 0; i < before.size(); i += step) {
      ComPtr<IHTMLTxtRange> one = BodyRange(doc.Get());
      LONG moved = 0;
      one->move(character, static_cast<LONG>(i), &moved);
      one->moveEnd(character, 1, &moved);
      Trap(RangeText(one.Get()) == before.substr(i, 1));
    }
    SysFreeString(character);
  }
  // Taking the links away gives their text back as text: a look-alike the
  // page has itself may hold blocks, whose breaks then stand as white space.
  scanner.RemovePageLinks(doc.Get());
  Trap(Words(FreshText(doc.Get())) == Words(before));
  Trap(RangeText(BodyRange(doc.Get()).Get()) == FreshText(doc.Get()));
  scanner.ScanDocument(doc.Get(), -1, DialLinkStyle{});
  (void)doc->Html();
}
