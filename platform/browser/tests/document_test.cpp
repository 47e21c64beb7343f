// The document model: page text, elements, text ranges and frames.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "dom_test_util.h"
#include "kt_test_root.h"

using domtest::BodyHtml;
using domtest::BodyRange;
using domtest::Page;
using domtest::Str;
using domtest::Take;
using domtest::Text;

namespace {

BSTR B(const char16_t* text) { return SysAllocString(text); }

struct Freed {
  BSTR b;
  ~Freed() { SysFreeString(b); }
  operator BSTR() const { return b; }  // NOLINT: passes as the BSTR it holds
};

ComPtr<IHTMLElement> Element(IHTMLDocument2* doc, const char* id) {
  ComPtr<IHTMLElementCollection> all;
  EXPECT_EQ(S_OK, doc->get_all(all.GetAddressOf()));
  ComPtr<IDispatch> item;
  EXPECT_EQ(S_OK, all->item(Str(id), kt::com::Variant(0), item.GetAddressOf()));
  ComPtr<IHTMLElement> element;
  if (item) item->QueryInterface(element.GetAddressOf());
  return element;
}

TEST(PageText, HoldsOnlyWhatAReaderSees) {
  struct Case {
    const char* body;
    const char* text;
  };
  const Case cases[] = {
      {"<p>Call 212-555-1234 now</p>", "Call 212-555-1234 now"},
      {"<p>a<script>var n='212-555-1234';</script>b</p>", "ab"},
      {"<style>p{}</style><p>x</p><!-- 212-555-1234 -->", "x"},
      {"<form><input value='212-555-1234'><textarea>303-555-1111</textarea>"
       "<select><option>404</option></select>ok</form>",
       "ok"},
      {"<a href='tel:2125551234' title='212-555-1234'>x</a>", "x"},
      {"212-<b>555</b>-1234 &amp; &lt;b&gt;", "212-555-1234 & <b>"},
      {"", ""},
      // Blocks start and end lines, paragraphs leave an empty line; no break
      // before the first text or after the last, neighbouring breaks merge.
      {"<div>a</div><div>b</div>", "a\nb"},
      {"<p>a</p>\n  <p>b</p>", "a\n\nb"},
      {"<div><div><p>a</p></div></div><h1>b</h1><hr><div></div>c<p></p>", "a\n\nb\nc"},
      {"a<br>b<br><br>c<br>", "a\nb\n\nc"},
      {"<ul><li>one</li>\n<li>two <ol><li>2a</li></ol></li></ul>", "one\ntwo\n2a"},
      // A tab after each cell that has another after it in its row, a line after each row.
      {"<table>\n<tr><td>a</td>\n<td> b </td></tr>\n<tr><th>c</th><td></td><td>d</td></tr></table>",
       "a\tb\nc\t\td"},
      {"<table><tr><td>3125550113</td><td>4 units</td></tr></table>", "3125550113\t4 units"},
      // Text standing in a row outside its cells is a cell of its own.
      {"<table><tr>a<td>b</td>c</tr><tr><td>d</td>\n</tr></table>", "a\tb\tc\nd"},
      // White space: one space for each run, none at the ends of a line, none after a space.
      {"  a   b \n\t c  ", "a b c"},
      {"(212)\n   555-0162", "(212) 555-0162"},
      {"a <b> b</b> <i> </i>c <span></span>d", "a b c d"},
      {"<div> a </div> <span> b </span>", "a\nb"},
      {"a&nbsp; b", "a\xc2\xa0 b"},
      // Preformatted text keeps it, without the line break after the start tag.
      {"<pre>\n a  b\r\n\tc\n</pre>x", " a  b\n\tc\n\nx"},
      {"<p>a</p><pre>b  c</pre>", "a\n\nb  c"},
  };
  for (const Case& c : cases) {
    auto doc = Page(std::string("<html><body>") + c.body + "</body></html>");
    EXPECT_EQ(c.text, Text(BodyRange(doc.Get()).Get())) << c.body;
    ComPtr<IHTMLElement> body;
    doc->get_body(body.GetAddressOf());
    BSTR inner = nullptr;
    body->get_innerText(&inner);
    EXPECT_EQ(c.text, Take(inner)) << c.body;
  }
  // An inline element keeps the white space at its edges, and a block at its
  // edges as a line break, which parts it from its neighbours in its line; a
  // block keeps neither.
  auto doc = Page("<body><p>See<a id='a'>  below\n</a>now<span id='s'> <div> x </div> </span></p></body>");
  BSTR inner = nullptr;
  Element(doc.Get(), "a")->get_innerText(&inner);
  EXPECT_EQ(" below ", Take(inner));
  Element(doc.Get(), "s")->get_innerText(&inner);
  EXPECT_EQ("\nx\n", Take(inner));
}

// Every position of a range is a unit of the text it reads: a range of one
// character at each offset reads that character, across breaks, tabs and
// collapsed white space.
// The page text in pieces: each run of text outside links is one piece
// (whatever inline elements it crosses), each link with an address another,
// its style with it; hidden text and anchors without an address are no
// link; the reading stops at the limit.
TEST(PageText, ReadsInPiecesEachInOneLinkOrNone) {
  auto doc = domtest::Page(
      "<p>Call <b>Cy</b> at <a href='qvc://2125550102' style='color: #1234AB'><i>212</i>-555-0102</a> "
      "now.</p>"
      "<script>var a = '<a href=x>hidden</a>';</script>"
      "<p><a name='top'>Top</a> or <a href='other.html'>other</a></p>");
  ASSERT_TRUE(doc);
  const std::vector<kt::browser::PagePiece> pieces = doc->ReadPieces(1000);
  ASSERT_EQ(4u, pieces.size());
  const char16_t* texts[] = {u"Call Cy at ", u"212-555-0102", u" now.\n\nTop or ", u"other"};
  for (std::size_t i = 0; i < pieces.size(); ++i) EXPECT_EQ(texts[i], pieces[i].text) << i;
  EXPECT_FALSE(pieces[0].link);
  EXPECT_FALSE(pieces[2].link);
  ASSERT_TRUE(pieces[1].link);
  ASSERT_TRUE(pieces[3].link);
  EXPECT_NE(pieces[1].link_node, pieces[3].link_node);
  EXPECT_EQ("color: #1234AB", pieces[1].link_style);
  EXPECT_EQ("", pieces[3].link_style);
  // The same element object as the page's own for that link.
  EXPECT_EQ(doc->FindLink(u"other", 0).Get(), pieces[3].link.Get());
  // Read again, the pieces are the same links.
  EXPECT_EQ(pieces[1].link_node, doc->ReadPieces(1000)[1].link_node);

  const std::vector<kt::browser::PagePiece> first = doc->ReadPieces(5);
  ASSERT_EQ(1u, first.size());
  EXPECT_EQ(u"Call ", first[0].text);
  EXPECT_TRUE(domtest::Page("<html><head><title>t</title></head></html>")->ReadPieces(1000).empty());
}

TEST(PageText, PositionsCountTheTextRead) {
  auto doc = Page(
      "<body>\n <h1> Title </h1><p>Call\n (212)   555-0162<br>or <b> 303</b>-555-1111 \xf0\x9f\x98\x80</p>"
      "<table><tr><td> a </td><td>b</td></tr><tr><td>c</td></tr></table><pre>\n x  y\r\nz</pre> end </body>");
  auto whole = BodyRange(doc.Get());
  auto text_of = [](IHTMLTxtRange* range) {
    BSTR b = nullptr;
    range->get_text(&b);
    std::u16string out(kt::com::BstrView(b));
    SysFreeString(b);
    return out;
  };
  const std::u16string text = text_of(whole.Get());
  EXPECT_EQ(u"Title\n\nCall (212) 555-0162\nor 303-555-1111 \U0001F600\n\na\tb\nc\n x  y\nz\nend", text);
  Freed ch{B(u"character")};
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    auto range = BodyRange(doc.Get());
    LONG moved = 0;
    range->move(ch, static_cast<LONG>(i), &moved);
    ASSERT_EQ(static_cast<LONG>(i), moved);
    range->moveEnd(ch, 2, &moved);
    ASSERT_EQ(2, moved);
    EXPECT_EQ(text.substr(i, 2), text_of(range.Get())) << i;
  }
  LONG moved = 0;
  whole->collapse(VARIANT_TRUE);
  whole->moveEnd(ch, 1000, &moved);
  EXPECT_EQ(static_cast<LONG>(text.size()), moved);
}

TEST(TextRange, MovesFindsAndCompares) {
  auto doc = Page("<body><p>one <b>two</b> three</p><p>Two</p></body>");
  auto range = BodyRange(doc.Get());
  LONG moved = 0;
  Freed ch{B(u"character")}, word{B(u"word")}, all{B(u"textedit")};
  EXPECT_EQ(S_OK, range->moveStart(ch, 4, &moved));
  EXPECT_EQ(4, moved);
  EXPECT_EQ(S_OK, range->moveEnd(ch, -11, &moved));
  EXPECT_EQ("two", Text(range.Get()));
  ComPtr<IHTMLElement> parent;
  ASSERT_EQ(S_OK, range->parentElement(parent.GetAddressOf()));
  BSTR tag = nullptr;
  parent->get_tagName(&tag);
  EXPECT_EQ("B", Take(tag));

  // Past the end a move stops there and says how far it went.
  range->collapse(VARIANT_FALSE);
  EXPECT_EQ(S_OK, range->moveEnd(ch, 100, &moved));
  EXPECT_EQ(11, moved);
  EXPECT_EQ(" three\n\nTwo", Text(range.Get()));
  EXPECT_EQ(S_OK, range->moveStart(all, -1, &moved));
  EXPECT_EQ("one two three\n\nTwo", Text(range.Get()));
  EXPECT_EQ(S_OK, range->move(word, 1, &moved));
  EXPECT_EQ(1, moved);
  EXPECT_EQ(E_INVALIDARG, range->move(Freed{B(u"sentence")}, 1, &moved));

  // findText ignores case unless asked; a miss leaves the range alone.
  auto whole = BodyRange(doc.Get());
  VARIANT_BOOL found = VARIANT_FALSE;
  EXPECT_EQ(S_OK, whole->findText(Freed{B(u"TWO")}, 0, 0, &found));
  EXPECT_EQ(VARIANT_TRUE, found);
  EXPECT_EQ("two", Text(whole.Get()));
  auto second = BodyRange(doc.Get());
  EXPECT_EQ(S_OK, second->findText(Freed{B(u"Two")}, 0, FINDTEXT_MATCHCASE, &found));
  EXPECT_EQ(VARIANT_TRUE, found);
  LONG order = 0;
  EXPECT_EQ(S_OK, whole->compareEndPoints(Freed{B(u"StartToStart")}, second.Get(), &order));
  EXPECT_EQ(-1, order);
  EXPECT_EQ(S_OK, second->compareEndPoints(Freed{B(u"StartToEnd")}, whole.Get(), &order));
  EXPECT_EQ(1, order);
  EXPECT_EQ(S_OK, second->findText(Freed{B(u"zzz")}, 0, 0, &found));
  EXPECT_EQ(VARIANT_FALSE, found);
  EXPECT_EQ("Two", Text(second.Get()));

  // A range of another document is no peer.
  auto other = Page("<body>x</body>");
  EXPECT_EQ(E_INVALIDARG,
            whole->compareEndPoints(Freed{B(u"StartToStart")}, BodyRange(other.Get()).Get(), &order));
}

TEST(TextRange, PasteReplacesTheRangeAcrossTags) {
  struct Case {
    const char* body;
    const char* find;
    const char16_t* paste;
    const char* html;
  };
  const Case cases[] = {
      {"<p>Call 212-555-1234 now</p>", "212-555-1234", u"<a href='x'>212-555-1234</a>",
       "<p>Call <a href=\"x\">212-555-1234</a> now</p>"},
      {"<p>212-<b>555</b>-1234!</p>", "212-555-1234", u"<a>N</a>", "<p><a>N</a>!</p>"},
      {"<p><i>x 212</i>-555</p>", "212-555", u"<a>N</a>", "<p><i>x <a>N</a></i></p>"},
      {"<p>abc</p>", "b", u"&lt;b&gt;", "<p>a&lt;b&gt;c</p>"},
      // The page's bytes around the range stay as they were: collapsed white
      // space, the elements after the range, the blocks and cells it touches.
      {"<p>Call  (212)\n   555-0162  now</p>", "(212) 555-0162", u"<a>N</a>", "<p>Call  <a>N</a>  now</p>"},
      {"<p>212-555-1234<img src=\"x\"> now</p>", "212-555-1234", u"<a>N</a>",
       "<p><a>N</a><img src=\"x\"> now</p>"},
      {"<p>x</p>\n<p>\n 212-555-1234 </p>", "212-555-1234", u"<a>N</a>", "<p>x</p>\n<p>\n <a>N</a> </p>"},
      {"<table><tr><td>a1 </td><td> 2b</td></tr></table>", "1\t2", u"<i>N</i>",
       "<table><tr><td>a<i>N</i></td><td>b</td></tr></table>"},
      {"<p>a1</p><p>2b</p>", "1\n\n2", u"<i>N</i>", "<p>a<i>N</i></p><p>b</p>"},
      // Bytes that are not UTF-8 count as one character each, wherever the range lands.
      {"<p>\xf0\x9f\x98\x80&\xff 212-555-1234 x \xf0\x9f\x98\x80 303-555-1234</p>", "303-555-1234",
       u"<a>N</a>",
       "<p>\xf0\x9f\x98\x80&amp;\xef\xbf\xbd 212-555-1234 x \xc3\xb0\xc2\x9f\xc2\x98\xc2\x80 <a>N</a></p>"},
  };
  for (const Case& c : cases) {
    auto doc = Page(std::string("<body>") + c.body + "</body>");
    auto range = BodyRange(doc.Get());
    VARIANT_BOOL found = VARIANT_FALSE;
    std::u16string needle = kt::com::Utf16FromUtf8(c.find);
    ASSERT_EQ(S_OK, range->findText(Freed{SysAllocString(needle.c_str())}, 0, 0, &found));
    ASSERT_EQ(VARIANT_TRUE, found) << c.body;
    EXPECT_EQ(S_OK, range->pasteHTML(Freed{B(c.paste)}));
    EXPECT_EQ(c.html, BodyHtml(doc.Get())) << c.body;
  }
}

// Whether the reading kept while ranges live is the one a fresh reading of
// the page gives, position for position.
void ExpectKeptReadingAgrees(IHTMLDocument2* doc, const std::string& step) {
  ComPtr<IHTMLElement> body;
  doc->get_body(body.GetAddressOf());
  BSTR fresh = nullptr;
  body->get_innerText(&fresh);
  const std::string text = Take(fresh);
  auto whole = BodyRange(doc);
  ASSERT_EQ(text, Text(whole.Get())) << step;
  Freed ch{B(u"character")};
  std::u16string units = kt::com::Utf16FromUtf8(text);
  for (size_t i = 0; i < units.size(); ++i) {
    auto one = BodyRange(doc);
    LONG moved = 0;
    one->move(ch, static_cast<LONG>(i), &moved);
    one->moveEnd(ch, 1, &moved);
    ASSERT_EQ(kt::com::Utf8FromUtf16(units.substr(i, 1)), Text(one.Get())) << step << " at " << i;
  }
}

// Finds text in the page and pastes markup over it, or puts text there.
void ChangeAt(IHTMLDocument2* doc, const char16_t* find, const char16_t* html, bool as_text) {
  auto range = BodyRange(doc);
  VARIANT_BOOL found = VARIANT_FALSE;
  range->findText(Freed{B(find)}, 0, 0, &found);
  ASSERT_EQ(VARIANT_TRUE, found);
  if (as_text) {
    range->put_text(Freed{B(html)});
  } else {
    range->pasteHTML(Freed{B(html)});
  }
}

// The reading kept while ranges live follows each change.
TEST(TextRange, TheKeptReadingFollowsChanges) {
  auto doc = Page(
      "<body><p>Call  (212)\n 555-0162  \xc3\xbc\xf0\x9f\x98\x80"
      "ber or <b id='b'>303</b>-555-1111 </p>"
      "\n<p>  x <i>y </i> z</p>"
      "<pre>\n 1  2</pre><ul><li id='li'>a</li><li>b </li></ul>tail  </body>");
  auto kept = BodyRange(doc.Get());
  auto agree = [&](const char* step) { ExpectKeptReadingAgrees(doc.Get(), step); };
  auto change = [&](const char16_t* find, const char16_t* html, bool as_text) {
    ChangeAt(doc.Get(), find, html, as_text);
  };
  agree("loaded");
  change(u"555-0162", u"<a>555-0162</a>", false);
  agree("a link in the middle of a node");
  change(u"\u00fc\U0001F600ber", u"<i>\u00fc\U0001F600ber</i>", false);
  agree("a link in the text after the first");
  change(u"(212) ", u"", true);
  agree("white space taken away");
  change(u"x y", u"<b> q</b>", false);
  agree("across elements, white space pasted");
  change(u"1  2", u"3\n4", true);
  agree("preformatted text");
  change(u"b", u"<div>B</div>", false);
  agree("a block pasted");
  Freed c_d{B(u" c <br> d ")};
  ComPtr<IHTMLElement> li = Element(doc.Get(), "li");
  li->put_innerHTML(c_d);
  agree("an element's content");
  Element(doc.Get(), "b")->put_outerText(Freed{B(u"  ")});
  agree("an element for white space");
  change(u"tail", u"", true);
  agree("the end of the text");
}

// A link pasted over the very text it holds takes over that text's reading
// (at the start of a node, after a space, at the end of a node whose white
// space the text after it reads): the kept reading follows that paste and
// the changes after it.
TEST(TextRange, ALinkOverItsOwnTextKeepsTheReading) {
  struct Case {
    const char* body;
    const char16_t* number;
    const char16_t* then_find;  // then this text is taken away (null: nothing)
  };
  const Case cases[] = {
      {"<p>x</p><p>212-555-0100 y</p>", u"212-555-0100", u"y"},
      {"<table><tr><td>a</td><td>212-555-0101</td></tr></table>", u"212-555-0101", u"a"},
      {"<p>x 212-555-0102 <i>y</i> z</p>", u"212-555-0102", u"y"},
      {"<p>x 212-555-0103 <b> </b> <i>y</i></p>", u"212-555-0103", u"y"},
      {"<p>x 212-555-0104\n</p><p>z</p>", u"212-555-0104", u"z"},
      {"<p><b>212-555-0105</b> \xc3\xbc <b>212-555-0106</b>!</p>", u"212-555-0106", u"\u00fc"},
  };
  for (const Case& c : cases) {
    auto doc = Page(std::string("<body>") + c.body + "</body>");
    auto kept = BodyRange(doc.Get());
    const std::string link = "<a href='x'>" + kt::com::Utf8FromUtf16(c.number) + "</a>";
    ChangeAt(doc.Get(), c.number, kt::com::Utf16FromUtf8(link).c_str(), false);
    ExpectKeptReadingAgrees(doc.Get(), std::string(c.body) + ", linked");
    if (c.then_find) {
      ChangeAt(doc.Get(), c.then_find, u"", true);
      ExpectKeptReadingAgrees(doc.Get(), std::string(c.body) + ", then changed");
    }
  }
}

// A range's markup: its text escaped, with the tags of the elements it holds
// whole or in part, the page's own bytes between them.
TEST(TextRange, MarkupHoldsTheTagsOfWhatTheRangeTouches) {
  struct Case {
    const char* body;
    const char16_t* find;
    const char* markup;
  };
  const Case cases[] = {
      {"<p>Call 212-555-1234 now</p>", u"212-555-1234", "212-555-1234"},
      {"<p>212   555</p>", u"212 555", "212   555"},
      {"<p>212-<a href='x'>555</a>-1234</p>", u"212-555-1234", "212-<a href=\"x\">555</a>-1234"},
      {"<p><a href='y'>Call 212-</a>555-1235</p>", u"212-555-1235", "<a href=\"y\">212-</a>555-1235"},
      {"<p>212-555-<b>1236 <i>ext</i></b></p>", u"212-555-1236 e", "212-555-<b>1236 <i>e</i></b>"},
      {"<p>a &lt; b<script>x</script> c<a name='m'></a>d</p>", u"a < b cd",
       "a &lt; b<script>x</script> c<a name=\"m\"></a>d"},
      {"<p>ab</p><p>cd</p>", u"b\n\nc", "<p>b</p><p>c</p>"},
  };
  for (const Case& c : cases) {
    auto doc = Page(std::string("<body>") + c.body + "</body>");
    auto range = BodyRange(doc.Get());
    VARIANT_BOOL found = VARIANT_FALSE;
    ASSERT_EQ(S_OK, range->findText(Freed{B(c.find)}, 0, 0, &found));
    ASSERT_EQ(VARIANT_TRUE, found) << c.body;
    BSTR markup = nullptr;
    ASSERT_EQ(S_OK, range->get_htmlText(&markup));
    EXPECT_EQ(c.markup, Take(markup)) << c.body;
  }
  auto empty = BodyRange(Page("<body><p>x</p></body>").Get());
  empty->collapse(VARIANT_TRUE);
  BSTR markup = nullptr;
  ASSERT_EQ(S_OK, empty->get_htmlText(&markup));
  EXPECT_EQ("", Take(markup));
}

TEST(TextRange, OtherRangesFollowAPaste) {
  auto doc = Page("<body><p>aa 11 bb 22 cc</p></body>");
  auto first = BodyRange(doc.Get());
  auto second = BodyRange(doc.Get());
  VARIANT_BOOL found = VARIANT_FALSE;
  first->findText(Freed{B(u"11")}, 0, 0, &found);
  second->findText(Freed{B(u"22")}, 0, 0, &found);
  ComPtr<IHTMLTxtRange> mark;
  first->duplicate(mark.GetAddressOf());
  EXPECT_EQ(S_OK, first->pasteHTML(Freed{B(u"<a>11</a>")}));
  // The paste leaves its range collapsed after the link; the later range
  // still holds its text, the one inside the replaced text moved.
  EXPECT_EQ("", Text(first.Get()));
  EXPECT_EQ("22", Text(second.Get()));
  EXPECT_EQ(S_OK, second->pasteHTML(Freed{B(u"<a>22</a>")}));
  EXPECT_EQ("<p>aa <a>11</a> bb <a>22</a> cc</p>", BodyHtml(doc.Get()));
  EXPECT_EQ("11", Text(mark.Get()));  // a range around the replaced text holds what replaced it
  // Text pasted at a point right after a link goes after it, not into it.
  LONG moved = 0;
  first->moveEnd(Freed{B(u"character")}, 3, &moved);
  EXPECT_EQ(" bb", Text(first.Get()));
  first->put_text(Freed{B(u"<x>")});
  EXPECT_EQ("<p>aa <a>11</a>&lt;x&gt; <a>22</a> cc</p>", BodyHtml(doc.Get()));
}

TEST(Element, ReadsAndChangesMarkupTextAndAttributes) {
  auto doc =
      Page("<body><div id='d' class='c'><a id='k' href='qvc://1'>&lt;b&gt;x&lt;/b&gt;</a> y</div></body>");
  auto link = Element(doc.Get(), "k");
  ASSERT_TRUE(link);
  BSTR out = nullptr;
  link->get_tagName(&out);
  EXPECT_EQ("A", Take(out));
  link->get_innerText(&out);
  EXPECT_EQ("<b>x</b>", Take(out));
  link->get_outerHTML(&out);
  EXPECT_EQ("<a id=\"k\" href=\"qvc://1\">&lt;b&gt;x&lt;/b&gt;</a>", Take(out));

  kt::com::Variant href, style;
  EXPECT_EQ(S_OK, link->getAttribute(Freed{B(u"HREF")}, 0, &href));
  EXPECT_EQ("qvc://1", href.ToAnsi());
  EXPECT_EQ(S_OK, link->getAttribute(Freed{B(u"style")}, 0, &style));
  EXPECT_EQ(VT_NULL, style.vt);
  EXPECT_EQ(S_OK, link->setAttribute(Freed{B(u"Href")}, Str("qvc://2"), 0));
  link->get_outerHTML(&out);
  EXPECT_EQ("<a id=\"k\" href=\"qvc://2\">&lt;b&gt;x&lt;/b&gt;</a>", Take(out));

  // Its text in its place: escaped markup stays text.
  link->get_innerText(&out);
  Freed text{out};
  EXPECT_EQ(S_OK, link->put_outerText(text));
  EXPECT_EQ("<div id=\"d\" class=\"c\">&lt;b&gt;x&lt;/b&gt; y</div>", BodyHtml(doc.Get()));

  auto div = Element(doc.Get(), "d");
  EXPECT_EQ(S_OK, div->put_innerHTML(Freed{B(u"<span>s</span><i>i</i>")}));
  ComPtr<IHTMLElementCollection> children;
  div->get_children(children.GetAddressOf());
  LONG count = 0;
  children->get_length(&count);
  EXPECT_EQ(2, count);
  EXPECT_EQ(S_OK, div->put_outerHTML(Freed{B(u"<p>new</p>")}));
  EXPECT_EQ("<p>new</p>", BodyHtml(doc.Get()));
  ComPtr<IHTMLElement> parent;
  EXPECT_EQ(S_OK, div->get_parentElement(parent.GetAddressOf()));
  EXPECT_FALSE(parent);  // the replaced element has left the page

  BSTR id = nullptr;
  auto body = BodyRange(doc.Get());
  ComPtr<IHTMLElement> p;
  body->parentElement(p.GetAddressOf());
  EXPECT_EQ(S_OK, p->get_id(&id));
  EXPECT_EQ(nullptr, id);  // no id: null, not empty
}

TEST(Element, ClickOnALinkAsksToNavigate) {
  auto doc = Page("<body><a href='qvc://2125551234'>212-555-1234</a><a>plain</a></body>");
  std::vector<std::u16string> asked;
  doc->SetNavigateHandler([&](const std::u16string& url) { asked.push_back(url); });
  ASSERT_TRUE(doc->FindLink(u"212-555-1234", 0));
  doc->FindLink(u"212-555-1234", 0)->click();
  doc->FindLink(u"plain", 0)->click();
  EXPECT_FALSE(doc->FindLink(u"plain", 1));
  ASSERT_EQ(1u, asked.size());
  EXPECT_EQ(u"qvc://2125551234", asked[0]);
}

class Frames : public KtTestRoot {
 protected:
  void Write(const std::string& name, const std::string& html) {
    std::filesystem::create_directories((root_ / name).parent_path());
    std::ofstream(root_ / name) << html;
  }
  ComPtr<IHTMLDocument2> FrameDoc(IHTMLDocument2* doc, int index, HRESULT* hr) {
    ComPtr<IHTMLFramesCollection2> frames;
    doc->get_frames(frames.GetAddressOf());
    kt::com::Variant which(index), item;
    EXPECT_EQ(S_OK, frames->item(&which, &item));
    ComPtr<IHTMLWindow2> window;
    item.pdispVal->QueryInterface(window.GetAddressOf());
    ComPtr<IHTMLDocument2> frame;
    *hr = window->get_document(frame.GetAddressOf());
    return frame;
  }
};

TEST_F(Frames, LoadFromFilesBesideThePage) {
  Write("top.html",
        "<body>top<iframe src='sub/a.html'></iframe><iframe src='missing.html'></iframe>"
        "<iframe src='http://elsewhere/x.html'></iframe><iframe src='top.html'></iframe></body>");
  Write("sub/a.html", "<body>in a</body>");
  ComPtr<kt::browser::HtmlDocument> doc;
  ASSERT_EQ(S_OK, kt::browser::HtmlDocument::LoadFile((root_ / "top.html").string(), &doc));
  ComPtr<IHTMLFramesCollection2> frames;
  doc->get_frames(frames.GetAddressOf());
  LONG count = 0;
  frames->get_length(&count);
  EXPECT_EQ(4, count);
  HRESULT hr = S_OK;
  auto a = FrameDoc(doc.Get(), 0, &hr);
  ASSERT_EQ(S_OK, hr);
  EXPECT_EQ("in a", Text(BodyRange(a.Get()).Get()));
  FrameDoc(doc.Get(), 1, &hr);
  EXPECT_EQ(E_ACCESSDENIED, hr);
  FrameDoc(doc.Get(), 2, &hr);
  EXPECT_EQ(E_ACCESSDENIED, hr);
  // A page that frames itself is not loaded inside itself again, nor through another page.
  FrameDoc(doc.Get(), 3, &hr);
  EXPECT_EQ(E_ACCESSDENIED, hr);
  Write("loop.html", "<body>loop<iframe src='sub/back.html'></iframe></body>");
  Write("sub/back.html", "<body>back<iframe src='../loop.html'></iframe></body>");
  ComPtr<kt::browser::HtmlDocument> loop;
  ASSERT_EQ(S_OK, kt::browser::HtmlDocument::LoadFile((root_ / "loop.html").string(), &loop));
  auto back = FrameDoc(loop.Get(), 0, &hr);
  ASSERT_EQ(S_OK, hr);
  EXPECT_EQ("back", Text(BodyRange(back.Get()).Get()));
  FrameDoc(back.Get(), 0, &hr);
  EXPECT_EQ(E_ACCESSDENIED, hr);
  kt::com::Variant out;
  kt::com::Variant bad(9);
  EXPECT_EQ(E_INVALIDARG, frames->item(&bad, &out));

  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND),
            kt::browser::HtmlDocument::LoadFile((root_ / "none.html").string(), &doc));
}

TEST_F(Frames, SaveWritesTheChangedPage) {
  auto doc = Page("<body><p>abc</p></body>");
  auto range = BodyRange(doc.Get());
  VARIANT_BOOL found = VARIANT_FALSE;
  range->findText(Freed{B(u"b")}, 0, 0, &found);
  range->pasteHTML(Freed{B(u"<i>B</i>")});
  std::string path = (root_ / "out.html").string();
  ASSERT_EQ(S_OK, doc->SaveFile(path));
  std::ifstream in(path);
  std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(std::string::npos, saved.find("<p>a<i>B</i>c</p>")) << saved;
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_DISK_FULL), doc->SaveFile((root_ / "no/such/dir.html").string()));
}

}  // namespace
