#include "PageScanner.h"

#include <algorithm>
#include <cstring>

#include "DialNumberText.h"
#include "com/variant_value.h"

const char* const CPageScanner::kPhonePattern =
    R"re((1?-?\([2-9]\d{2}\) ?[2-9]\d{2}-\d{4}|1?-?\([2-9]\d{2}\)-?[2-9]\d{2}-\d{4}|1?-?[2-9]\d{2}-[2-9]\d{2}-\d{4}|1?-?[2-9]\d{2} \d{3}-\d{4}|[2-9]\d{2}/\d{3}-\d{4}|[2-9]\d{2} [2-9]\d{2} \d{4}(?!\d)|\<[2-9]\d\d[2-9]\d\d\d\d\d\d(?!\d)|1?-?[2-9]\d{2}-\d{3}-\u{4}|1?-?[2-9]\d{2}-\u{3}-\u{4}|1?-?[2-9]\d{2}-\u{7}|1?-?[2-9]\d{2}-\u{4}-\u{3}|\([2-9]\d{2}\) \d{3}-\u{4}|\([2-9]\d{2}\) \u{3}-\u{4}|\([2-9]\d{2}\) \u{4}-\u{3}|\([2-9]\d{2}\) \d{3}-\u{4}|1?-?[2-9]\d{2}-\d{3}-\d\u{3}|1?-?([2-9]\d{2}) \d{3}-\u{4}|1?-?[2-9]\d{2} \d{3}-\u{4}|1?-?8\d{2} \u{2} \u{5}|1?-?8\d{2} \u{3} \u{4}|[2-9]\d{2}\.[2-9]\d{2}\.\d{4}))re";

namespace {

// The id every dial link carries.
constexpr char16_t kDialLinkId[] = u"qvfind";

class Bstr {
 public:
  explicit Bstr(std::u16string_view text)
      : b_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
  Bstr() = default;
  ~Bstr() { SysFreeString(b_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  BSTR* Out() { return &b_; }
  BSTR Get() const { return b_; }
  std::u16string_view View() const { return kt::com::BstrView(b_); }

 private:
  BSTR b_ = nullptr;
};

bool IsSixHexDigits(const std::string& color) {
  if (color.size() != 6) return false;
  for (char c : color) {
    bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

// How text placed inside a tag is escaped: the reference for a character,
// or nothing for one that stands as it is.
inline std::u16string_view EscapeOf(char16_t c) {
  if (c > u'>') return {};
  switch (c) {
    case u'&':
      return u"&amp;";
    case u'<':
      return u"&lt;";
    case u'>':
      return u"&gt;";
    case u'\'':
      return u"&#39;";
    case u'"':
      return u"&quot;";
    default:
      return {};
  }
}

// The dial link's markup from the address's digits on: "'", the style, ">".
std::u16string LinkTail(const DialLinkStyle& style) {
  std::string css;
  if (IsSixHexDigits(style.linkColor)) css = "color: #" + style.linkColor;
  if (!style.showUnderline) css += (css.empty() ? "" : "; ") + std::string("TEXT-DECORATION: NONE");
  std::string tail = "'";
  if (!css.empty()) tail += " style='" + css + "'";
  tail += ">";
  return std::u16string(tail.begin(), tail.end());  // ASCII
}

constexpr std::u16string_view kLinkHead = u"<a id='qvfind' href='qvc://";
constexpr std::u16string_view kLinkEnd = u"</a>";

// A dial link: the head, the digits, the tail of the scan's style, the
// text escaped, the end. Measured, then written.
size_t DialLinkSize(std::string_view digits, std::u16string_view tail, std::u16string_view text) {
  size_t size = kLinkHead.size() + digits.size() + tail.size() + kLinkEnd.size();
  for (char16_t c : text) size += std::max<size_t>(1, EscapeOf(c).size());
  return size;
}

char16_t* WriteDialLink(std::string_view digits, std::u16string_view tail, std::u16string_view text,
                        char16_t* out) {
  out = std::copy(kLinkHead.begin(), kLinkHead.end(), out);
  out = std::transform(digits.begin(), digits.end(), out,
                       [](char c) { return static_cast<char16_t>(static_cast<unsigned char>(c)); });
  out = std::copy(tail.begin(), tail.end(), out);
  for (char16_t c : text) {
    const std::u16string_view escaped = EscapeOf(c);
    if (escaped.empty()) {
      *out++ = c;
    } else {
      out = std::copy(escaped.begin(), escaped.end(), out);
    }
  }
  return std::copy(kLinkEnd.begin(), kLinkEnd.end(), out);
}

// The page text as single-byte text (Windows-1252), one byte for each UTF-16
// unit, so that match offsets are offsets in the page text. Pages are mostly ASCII: that is
// copied eight units at a time.
std::string SingleByte(std::u16string_view text) {
  std::string out(text.size(), '?');
  auto one = [&](size_t i) {
    char16_t c = text[i];
    if (c < 0x80) {
      out[i] = static_cast<char>(c);
    } else if (c < 0xD800 || c > 0xDFFF) {
      char converted = '?';
      if (WideCharToMultiByte(1252, 0, &c, 1, &converted, 1, nullptr, nullptr) == 1) out[i] = converted;
    }
  };
  const char16_t* in = text.data();
  char* to = out.data();
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    char16_t block[8];
    std::memcpy(block, in + i, sizeof block);
    char16_t any = 0;
    for (char16_t c : block) any |= c;
    if (any < 0x80) {
      char bytes[8];
      for (size_t k = 0; k < 8; ++k) bytes[k] = static_cast<char>(block[k]);
      std::memcpy(to + i, bytes, sizeof bytes);
    } else {
      for (size_t k = 0; k < 8; ++k) one(i + k);
    }
  }
  for (; i < text.size(); ++i) one(i);
  return out;
}

// Whether page text reads as the single-byte text of a match.
bool SameText(std::u16string_view text, std::string_view match) {
  if (text.size() != match.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] >= 0x80) return SingleByte(text) == match;
    if (text[i] != static_cast<unsigned char>(match[i])) return false;
  }
  return true;
}

ComPtr<IHTMLDocument2> FrameDocument(IHTMLFramesCollection2* frames, long index) {
  kt::com::Variant which(static_cast<int>(index));
  kt::com::Variant item;
  if (FAILED(frames->item(&which, &item)) || item.vt != VT_DISPATCH || !item.pdispVal) return nullptr;
  ComPtr<IHTMLWindow2> window;
  if (FAILED(item.pdispVal->QueryInterface(window.GetAddressOf()))) return nullptr;
  ComPtr<IHTMLDocument2> document;
  if (FAILED(window->get_document(document.GetAddressOf()))) return nullptr;
  return document;
}

template <class Each>
void ForEachFrame(IHTMLDocument2* document, Each each) {
  ComPtr<IHTMLFramesCollection2> frames;
  LONG count = 0;
  if (FAILED(document->get_frames(frames.GetAddressOf())) || !frames || FAILED(frames->get_length(&count)))
    return;
  for (LONG i = 0; i < count; ++i) {
    if (ComPtr<IHTMLDocument2> frame = FrameDocument(frames.Get(), i)) each(frame.Get(), static_cast<int>(i));
  }
}

}  // namespace

CPageScanner::CPageScanner() {
  matcher_.SetMatchCallback(
      [this](CRegexMatcher* matcher, std::vector<RegexSubMatch>& entries, unsigned line, int line_offset,
             bool* keep_going) { OnMatch(matcher, entries, line, line_offset, keep_going); });
}

std::string CPageScanner::DialLinkHtml(const std::string& digits, const std::u16string& text,
                                       const DialLinkStyle& style) {
  const std::u16string tail = LinkTail(style);
  std::u16string html(DialLinkSize(digits, tail, text), u'\0');
  WriteDialLink(digits, tail, text, html.data());
  return kt::com::Utf8FromUtf16(html);
}

void CPageScanner::ScanDocument(IHTMLDocument2* document, int frame_index, const DialLinkStyle& style) {
  if (!document) return;
  cursor_ = nullptr;
  link_tail_ = LinkTail(style);
  ComPtr<IHTMLElement> body;
  if (FAILED(document->get_body(body.GetAddressOf())) || !body) return;
  ComPtr<IHTMLBodyElement> body_element;
  ComPtr<IHTMLTxtRange> range;
  Bstr text;
  if (SUCCEEDED(body->QueryInterface(body_element.GetAddressOf())) &&
      SUCCEEDED(body_element->createTextRange(range.GetAddressOf())) && range &&
      SUCCEEDED(range->get_text(text.Out()))) {
    for (int option : {0, 1, 2, 12, 8}) matcher_.SetOption(option);
    matcher_.SetPattern(kPhonePattern);
    if (matcher_.Compile() == 0 && !text.View().empty()) {
      matcher_.SetText(SingleByte(text.View()));
      range->collapse(VARIANT_TRUE);
      cursor_ = range;
      cursor_offset_ = 0;
      page_text_ = text.View();
      Bstr character(u"character");
      character_ = character.Get();
      frame_index_ = frame_index;
      matcher_.Run();
      unlinked_.fill(nullptr);
      cursor_ = nullptr;
      page_text_ = {};
      character_ = nullptr;
    }
  }
  ForEachFrame(document, [&](IHTMLDocument2* frame, int i) { ScanDocument(frame, i, style); });
}

void CPageScanner::OnMatch(CRegexMatcher*, std::vector<RegexSubMatch>& entries, unsigned, int, bool*) {
  if (!entries.empty() && entries[0].position >= 0) LinkPhoneMatch(entries[0]);
}

namespace {

// Whether markup holds an A tag.
bool HoldsLinkTag(std::u16string_view markup) {
  for (size_t at = markup.find(u'<'); at != std::u16string_view::npos; at = markup.find(u'<', at + 1)) {
    if (at + 2 < markup.size() && (markup[at + 1] == u'a' || markup[at + 1] == u'A') &&
        (markup[at + 2] == u' ' || markup[at + 2] == u'>' || markup[at + 2] == u'/' ||
         markup[at + 2] == u'\t' || markup[at + 2] == u'\n' || markup[at + 2] == u'\r'))
      return true;
  }
  return false;
}

}  // namespace

bool CPageScanner::LinkAbove(IHTMLElement* from) {
  auto known = [this](IHTMLElement* e) {
    return std::any_of(unlinked_.begin(), unlinked_.end(),
                       [e](const ComPtr<IHTMLElement>& k) { return k.Get() == e; });
  };
  std::array<ComPtr<IHTMLElement>, kUnlinkedKept> passed;
  size_t count = 0;
  ComPtr<IHTMLElement> element(from);
  while (element && !known(element.Get())) {
    Bstr tag;
    if (FAILED(element->get_tagName(tag.Out())) || tag.View() == u"BODY") break;
    if (tag.View() == u"A") return true;
    if (count < passed.size()) passed[count++] = element;
    ComPtr<IHTMLElement> parent;
    if (FAILED(element->get_parentElement(parent.GetAddressOf()))) break;
    element = parent;
  }
  // Numbers in these elements need not look again (while they are among
  // the last few remembered).
  for (size_t k = 0; k < count; ++k) {
    unlinked_[unlinked_next_] = std::move(passed[k]);
    unlinked_next_ = (unlinked_next_ + 1) % unlinked_.size();
  }
  return false;
}

bool CPageScanner::InsideLink(IHTMLTxtRange* range, std::u16string_view markup) {
  // A link of the page may hold all of the number, its start or end, or a
  // part in the middle (which pasting the dial link over the number would
  // take out of the page). One holding all of it is above the element that
  // holds the number; any other has its tag in the range's markup.
  ComPtr<IHTMLElement> holder;
  return FAILED(range->parentElement(holder.GetAddressOf())) || !holder || LinkAbove(holder.Get()) ||
         HoldsLinkTag(markup);
}

void CPageScanner::LinkPhoneMatch(const RegexSubMatch& match) {
  if (!cursor_ || match.position < cursor_offset_) return;
  LONG moved = 0;
  long forward = match.position - cursor_offset_;
  if (FAILED(cursor_->move(character_, forward, &moved)) || moved != forward) {
    cursor_ = nullptr;  // the page changed under the scan: stop linking it
    return;
  }
  cursor_offset_ = match.position;
  long length = static_cast<long>(match.text.size());
  Bstr markup;
  bool same = SUCCEEDED(cursor_->moveEnd(character_, length, &moved)) && moved == length &&
              SUCCEEDED(cursor_->get_htmlText(markup.Out()));
  // Markup that reads as the number is the number's own text (a number has
  // no characters that markup escapes, and only single blanks); other markup
  // may still read as it, through white space or tags.
  if (same && !SameText(markup.View(), match.text)) {
    Bstr found;
    same = SUCCEEDED(cursor_->get_text(found.Out())) && SameText(found.View(), match.text);
  }
  // The check takes a bounded copy; a match longer than a number never passes it.
  char digits[kDialNumberBuffer] = {};
  bool fits = match.text.size() < sizeof digits;
  if (fits) match.text.copy(digits, match.text.size());
  if (same && fits && !InsideLink(cursor_.Get(), markup.View()) &&
      NormalizeDialNumber(digits, sizeof digits) == kDialNumberValid) {
    // The link holds the number's text as the page reads it, which is what
    // the page text holds there.
    const std::u16string_view number =
        page_text_.substr(static_cast<size_t>(match.position), static_cast<size_t>(length));
    const std::string_view ten(digits);
    Bstr link;
    *link.Out() = SysAllocStringLen(nullptr, static_cast<UINT>(DialLinkSize(ten, link_tail_, number)));
    if (link.Get()) WriteDialLink(ten, link_tail_, number, link.Get());
    if (link.Get() && SUCCEEDED(cursor_->pasteHTML(link.Get()))) {
      // The paste leaves the cursor after the link, which reads as the number did.
      cursor_offset_ += length;
      return;
    }
  }
  cursor_->collapse(VARIANT_TRUE);
}

void CPageScanner::RemovePageLinks(IHTMLDocument2* document) {
  if (!document) return;
  ComPtr<IHTMLElement> body;
  if (FAILED(document->get_body(body.GetAddressOf())) || !body) return;
  ComPtr<IHTMLBodyElement> body_element;
  ComPtr<IHTMLElementCollection> all;
  LONG count = 0;
  if (SUCCEEDED(body->QueryInterface(body_element.GetAddressOf())) &&
      SUCCEEDED(document->get_all(all.GetAddressOf())) && all && SUCCEEDED(all->get_length(&count))) {
    for (LONG i = 0; i < count; ++i) {
      kt::com::Variant index(static_cast<int>(i));
      kt::com::Variant none;
      ComPtr<IDispatch> item;
      ComPtr<IHTMLElement> element;
      if (FAILED(all->item(index, none, item.GetAddressOf())) || !item ||
          FAILED(item->QueryInterface(element.GetAddressOf()))) {
        continue;
      }
      Bstr id, tag, text;
      if (FAILED(element->get_id(id.Out())) || !id.Get() || id.View() != kDialLinkId) continue;
      if (FAILED(element->get_tagName(tag.Out())) || tag.View() != u"A") continue;
      // The text goes back as a text node: never parsed as markup again.
      if (SUCCEEDED(element->get_innerText(text.Out()))) element->put_outerText(text.Get());
    }
  }
  ForEachFrame(document, [this](IHTMLDocument2* frame, int) { RemovePageLinks(frame); });
}
