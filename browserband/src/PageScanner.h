// The toolbar's page scanner: finds North-American telephone numbers in the
// text of a page and its frames and turns each into a dial link, the anchor
//   <a id='qvfind' href='qvc://<ten digits>' [style='...']>number as written</a>
// whose click the band intercepts; or takes the dial links away again.
//
// The toolbar (CZoralToolbarCtrl) owns one scanner and calls it from its
// RescanPage(link): with the browser's document,
//   link && EnableLinking ? ScanDocument(document, -1, style) : RemovePageLinks(document).
//
// Each number is linked at its match's own place in the page text; a number
// inside a link the page already has, and text of scripts, style sheets,
// attributes and form fields, are left alone. Frames are scanned each in
// its own document.
//
// The matcher reports the numbers in page order; each is checked and linked
// as it comes. A dial link reads as the number it replaces, so linking moves
// no text that is still to be searched.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "DialNumberText.h"
#include "RegexMatcher.h"
#include "win32/comptr.h"
#include "win32/mshtml.h"

// How dial links look: LinkColor (used only when it is six hex digits) and
// ShowUnderline.
struct DialLinkStyle {
  std::string linkColor;
  bool showUnderline = true;
};

class CPageScanner {
 public:
  CPageScanner();

  // Links the numbers of a document, then of each of its frames.
  void ScanDocument(IHTMLDocument2* document, int frame_index, const DialLinkStyle& style);
  // Replaces every dial link of a document and its frames by a text node of its text.
  void RemovePageLinks(IHTMLDocument2* document);

  // The index of the frame scanned last (-1: the top document).
  int FrameIndex() const { return frame_index_; }
  // The dial link for a found number (its text as the page holds it) and its ten digits.
  static std::string DialLinkHtml(const std::string& digits, const std::u16string& text,
                                  const DialLinkStyle& style);

  // The telephone-number pattern.
  static const char* const kPhonePattern;

 private:
  // The matcher's callback: links entry 0, the whole match.
  void OnMatch(CRegexMatcher* matcher, std::vector<RegexSubMatch>& entries, unsigned line, int line_offset,
               bool* keep_going);
  // Checks a number at its place and links it there.
  void LinkPhoneMatch(const RegexSubMatch& match);
  // Whether a link of the page holds any character of the range (whose
  // markup is given), or lies between two of them.
  bool InsideLink(IHTMLTxtRange* range, std::u16string_view markup);
  // Whether the element, or one above it below the body, is a link.
  bool LinkAbove(IHTMLElement* element);

  CRegexMatcher matcher_;
  int frame_index_ = -1;
  // The dial link's markup after the digits, for the style of the scan.
  std::u16string link_tail_;
  // While one document is scanned: its page text, as the matcher searches
  // it, and the unit ranges move by.
  std::u16string_view page_text_;
  BSTR character_ = nullptr;
  // While one document is scanned: a collapsed range at text offset cursor_offset_.
  ComPtr<IHTMLTxtRange> cursor_;
  long cursor_offset_ = 0;
  // While the numbers are checked: the last elements found to have no link
  // at or above them (numbers come in page order, so the ones that hold the
  // next number are mostly among them), the oldest replaced first.
  static constexpr size_t kUnlinkedKept = 16;
  std::array<ComPtr<IHTMLElement>, kUnlinkedKept> unlinked_;
  size_t unlinked_next_ = 0;
};
