// The page scanner on sample pages: which numbers become dial links, how the
// links look, taking them away again, frames.
#include "PageScanner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "dom_test_util.h"
#include "kt_test_root.h"

using domtest::BodyHtml;
using domtest::Page;

namespace {

std::string Linked(IHTMLDocument2* doc, const DialLinkStyle& style = {}) {
  CPageScanner scanner;
  scanner.ScanDocument(doc, -1, style);
  return BodyHtml(doc);
}

std::string Link(const char* digits, const char* text) {
  return "<a id=\"qvfind\" href=\"qvc://" + std::string(digits) + "\">" + text + "</a>";
}

TEST(PageScanner, LinksTheCommonFormsInPlace) {
  struct Case {
    const char* body;
    std::string html;
  };
  const Case cases[] = {
      {"Call 212-555-1234.", "Call " + Link("2125551234", "212-555-1234") + "."},
      {"(212) 555-1234", Link("2125551234", "(212) 555-1234")},
      {"1-(212)-555-1234", Link("2125551234", "1-(212)-555-1234")},
      {"212.555.1234 or 212 555 1234",
       Link("2125551234", "212.555.1234") + " or " + Link("2125551234", "212 555 1234")},
      {"2125551234", Link("2125551234", "2125551234")},
      {"212/555-1234", Link("2125551234", "212/555-1234")},
      {"1-800-FLOWERS", Link("8003569377", "1-800-FLOWERS")},
      {"1-800-flowers", "1-800-flowers"},
      {"112-555-1234 and 212-155-1234", "112-555-1234 and 212-155-1234"},
      {"Due 2024-12-15, 12/15/2024, $1,234.56 or 1,234,567.89",
       "Due 2024-12-15, 12/15/2024, $1,234.56 or 1,234,567.89"},
      // A number found inside a longer word is never linked, and the same
      // number later in the page is linked where it is.
      {"ID2125550117 then 212-555-0117", "ID2125550117 then " + Link("2125550117", "212-555-0117")},
      {"id2125550117 and 2125550117", "id2125550117 and " + Link("2125550117", "2125550117")},
      {"212-555-1234, 212-555-1234",
       Link("2125551234", "212-555-1234") + ", " + Link("2125551234", "212-555-1234")},
  };
  for (const Case& c : cases) {
    auto doc = Page(std::string("<body>") + c.body + "</body>");
    EXPECT_EQ(c.html, Linked(doc.Get())) << c.body;
  }
}

// Numbers are found in the text as a browser reads it: never across a cell,
// block, list item or line break, and whole where white space or a line
// break in the markup only separates their parts. Linking changes the markup
// only where the links go; taking the links away gives the page back (a
// number written with runs of white space comes back as it reads).
TEST(PageScanner, FindsNumbersInTheTextAsABrowserReadsIt) {
  struct Case {
    const char* body;
    const char* text;
    std::string linked;
    const char* restored;  // null: the body as it was
  };
  const Case cases[] = {
      {"<table><tr><td>Main 312-555</td><td>-0112</td></tr><tr><td>x</td></tr></table>",
       "Main 312-555\t-0112\nx",
       "<table><tr><td>Main 312-555</td><td>-0112</td></tr><tr><td>x</td></tr></table>", nullptr},
      {"<div>Call 212-555</div><div>-0123 now</div>", "Call 212-555\n-0123 now",
       "<div>Call 212-555</div><div>-0123 now</div>", nullptr},
      {"<p>212-555-<br>0124</p>", "212-555-\n0124", "<p>212-555-<br>0124</p>", nullptr},
      {"<ul><li>212-555-</li><li>0125</li></ul>", "212-555-\n0125", "<ul><li>212-555-</li><li>0125</li></ul>",
       nullptr},
      {"<p>Desk\n  212   555   0161 (day)</p>", "Desk 212 555 0161 (day)",
       "<p>Desk\n  " + Link("2125550161", "212 555 0161") + " (day)</p>",
       "<p>Desk\n  212 555 0161 (day)</p>"},
      {"<p>Fax: (212)\n      555-0162.</p>", "Fax: (212) 555-0162.",
       "<p>Fax: " + Link("2125550162", "(212) 555-0162") + ".</p>", "<p>Fax: (212) 555-0162.</p>"},
      {"<table><tr>Main 312-555<td>-0114</td></tr></table>", "Main 312-555\t-0114",
       "<table><tr>Main 312-555<td>-0114</td></tr></table>", nullptr},
      {"<table><tr><td>3125550113</td><td>4 units</td></tr></table>", "3125550113\t4 units",
       "<table><tr><td>" + Link("3125550113", "3125550113") + "</td><td>4 units</td></tr></table>", nullptr},
      {"<pre>212  555 0163\n212 555 0164</pre>", "212  555 0163\n212 555 0164",
       "<pre>212  555 0163\n" + Link("2125550164", "212 555 0164") + "</pre>", nullptr},
      {"<p>\n  <b>212-555-0165</b><img src=\"x.png\">  &amp; more </p>", "212-555-0165 & more",
       "<p>\n  <b>" + Link("2125550165", "212-555-0165") + "</b><img src=\"x.png\">  &amp; more </p>",
       nullptr},
  };
  for (const Case& c : cases) {
    auto doc = Page(std::string("<body>") + c.body + "</body>");
    EXPECT_EQ(c.text, domtest::Text(domtest::BodyRange(doc.Get()).Get())) << c.body;
    const std::string before = BodyHtml(doc.Get());
    EXPECT_EQ(c.linked, Linked(doc.Get())) << c.body;
    CPageScanner scanner;
    scanner.RemovePageLinks(doc.Get());
    EXPECT_EQ(c.restored ? c.restored : before, BodyHtml(doc.Get())) << c.body;
  }
}

TEST(PageScanner, LeavesScriptsAttributesFieldsAndLinksAlone) {
  const std::string untouched =
      "<script>var n = '212-555-1234';</script>"
      "<a href=\"tel:2125551234\" title=\"303-555-1111\">Office 404-555-2222</a>"
      "<form><input value=\"505-555-3333\"><textarea>606-555-4444</textarea></form>"
      "<style>.x{}</style>"
      // A link of the page that holds part of a number: the middle, the start or the end.
      "<p>212-<a href=\"http://x\">555</a>-1234</p>"
      "<p><a href=\"http://y\">Call 212-</a>555-1235</p>"
      "<p>212-555-<a href=\"http://z\">1236 ext</a></p>"
      // A named place between two characters: the link would take it away.
      "<p>212-555<a name=\"m\"></a>-1237</p>";
  auto doc = Page("<body>" + untouched + "</body>");
  EXPECT_EQ(untouched, Linked(doc.Get()));
}

TEST(PageScanner, NumberSplitByMarkupBecomesOneLink) {
  auto doc = Page("<body><p>Tel 212-<b>555</b>-1234 now</p></body>");
  EXPECT_EQ("<p>Tel " + Link("2125551234", "212-555-1234") + " now</p>", Linked(doc.Get()));
}

TEST(PageScanner, RescanDoesNotNestLinks) {
  auto doc = Page("<body><p>212-555-1234</p></body>");
  std::string once = Linked(doc.Get());
  EXPECT_EQ(once, Linked(doc.Get()));
}

TEST(PageScanner, LinkStyleIsOneAttributeAndColourOnlySixHexDigits) {
  struct Case {
    DialLinkStyle style;
    const char* attributes;
  };
  const Case cases[] = {
      {{"", true}, ""},
      {{"00FF7f", true}, " style='color: #00FF7f'"},
      {{"", false}, " style='TEXT-DECORATION: NONE'"},
      {{"123456", false}, " style='color: #123456; TEXT-DECORATION: NONE'"},
      {{"red'><script>", true}, ""},
      {{"12345", true}, ""},
      {{"1234567", false}, " style='TEXT-DECORATION: NONE'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::string("<a id='qvfind' href='qvc://2125551234'") + c.attributes + ">212-555-1234</a>",
              CPageScanner::DialLinkHtml("2125551234", u"212-555-1234", c.style));
  }
  auto doc = Page("<body>212-555-1234</body>");
  EXPECT_EQ(
      "<a id=\"qvfind\" href=\"qvc://2125551234\" style=\"color: #123456; TEXT-DECORATION: NONE\">"
      "212-555-1234</a>",
      Linked(doc.Get(), {"123456", false}));
}

TEST(PageScanner, RemovingLinksGivesBackTheTextAsText) {
  const std::string body =
      "<p>Call 212-<b>555</b>-1234 or (303) 555-1111.</p>"
      "<a id=\"qvfind\" href=\"qvc://1\">&lt;img src=x onerror=alert(1)&gt;</a>"
      "<p>See <a id=\"qvfind\" href=\"qvc://2\">below </a>now</p>"
      "<div>Ask:<a id=\"qvfind\" href=\"qvc://3\"><div>Bob</div></a>now</div>";
  auto doc = Page("<body>" + body + "</body>");
  CPageScanner scanner;
  scanner.ScanDocument(doc.Get(), -1, {});
  scanner.RemovePageLinks(doc.Get());
  // The page's own look-alike anchor goes too, and its escaped markup stays text.
  // A look-alike's white space at its edge stays, and a block at its edge
  // leaves a line break, so its words stay apart.
  const std::string after =
      "<p>Call 212-555-1234 or (303) 555-1111.</p>&lt;img src=x onerror=alert(1)&gt;<p>See below now</p>"
      "<div>Ask:\nBob\nnow</div>";
  EXPECT_EQ(after, BodyHtml(doc.Get()));
  // Linking again after removing links the numbers anew.
  scanner.ScanDocument(doc.Get(), -1, {});
  EXPECT_EQ("<p>Call " + Link("2125551234", "212-555-1234") + " or " + Link("3035551111", "(303) 555-1111") +
                ".</p>&lt;img src=x onerror=alert(1)&gt;<p>See below now</p><div>Ask:\nBob\nnow</div>",
            BodyHtml(doc.Get()));
}

TEST(PageScanner, EmptyOrMissingDocumentsAreLeftAlone) {
  CPageScanner scanner;
  scanner.ScanDocument(nullptr, -1, {});
  scanner.RemovePageLinks(nullptr);
  auto doc = Page("<body></body>");
  EXPECT_EQ("", Linked(doc.Get()));
}

class ScannerFrames : public KtTestRoot {
 protected:
  void Write(const std::string& name, const std::string& html) { std::ofstream(root_ / name) << html; }
  std::string FrameBody(IHTMLDocument2* doc, int index) {
    ComPtr<IHTMLFramesCollection2> frames;
    doc->get_frames(frames.GetAddressOf());
    kt::com::Variant which(index), item;
    frames->item(&which, &item);
    ComPtr<IHTMLWindow2> window;
    item.pdispVal->QueryInterface(window.GetAddressOf());
    ComPtr<IHTMLDocument2> frame;
    window->get_document(frame.GetAddressOf());
    return BodyHtml(frame.Get());
  }
};

TEST_F(ScannerFrames, EachFrameIsLinkedInItsOwnDocument) {
  Write("set.html", "<html><frameset><frame src='a.html'><frame src='b.html'></frameset></html>");
  Write("top.html", "<body>top 404-555-2222<iframe src='a.html'></iframe></body>");
  Write("a.html", "<body>a 212-555-1234</body>");
  Write("b.html", "<body>b 303-555-1111</body>");
  for (const char* page : {"set.html", "top.html"}) {
    ComPtr<kt::browser::HtmlDocument> doc;
    ASSERT_EQ(S_OK, kt::browser::HtmlDocument::LoadFile((root_ / page).string(), &doc));
    CPageScanner scanner;
    scanner.ScanDocument(doc.Get(), -1, {});
    EXPECT_EQ("a " + Link("2125551234", "212-555-1234"), FrameBody(doc.Get(), 0)) << page;
    scanner.RemovePageLinks(doc.Get());
    EXPECT_EQ("a 212-555-1234", FrameBody(doc.Get(), 0)) << page;
  }
  ComPtr<kt::browser::HtmlDocument> set;
  kt::browser::HtmlDocument::LoadFile((root_ / "set.html").string(), &set);
  CPageScanner scanner;
  scanner.ScanDocument(set.Get(), -1, {});
  EXPECT_EQ("b " + Link("3035551111", "303-555-1111"), FrameBody(set.Get(), 1));
  EXPECT_EQ(1, scanner.FrameIndex());
}

}  // namespace
