// The RTF to HTML converter: documents in, HTML fragments out. The cases of
// the converter's design come first, then the escaping and nesting that keep
// a mail's own markup intact, errors, fresh state per call, and long mails.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Rtf2Html.h"
#include "RtfCodes.h"
#include "rtf2html_mail.h"
#include "rtf2html_markup.h"
#include "rtf2html_unrtf.h"

namespace {

using rtf2html::ConvertRtf;
using rtf2html_test::MakeRtfMail;
using rtf2html_test::MarkupFault;

constexpr const char* kMailOptions = "+H+G+T+I";
constexpr const char* kTables =
    "{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl;\\red255\\green0\\blue0;\\red0\\green128\\blue255;}";

struct Case {
  const char* name;
  std::string rtf;
  std::string options;
  std::string html;
};

std::string Convert(const std::string& rtf, const std::string& options = kMailOptions) {
  std::string html = "<untouched>";
  EXPECT_TRUE(ConvertRtf(rtf, options, html)) << rtf;
  return html;
}

void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string html = Convert(c.rtf, c.options.empty() ? kMailOptions : c.options);
    EXPECT_EQ(html, c.html);
    EXPECT_EQ(MarkupFault(html), "") << html;
  }
}

TEST(Rtf2Html, ConvertsTheDesignExamples) {
  const std::string hello =
      "\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl;\\red255\\green0\\blue0;}\\pard\\f0\\fs20 "
      "Hello\\par";
  RunCases({
      {"whole document", "{" + hello + "}", "", "<font face=\"Arial\" size=2>Hello</font>"},
      {"without outer braces", hello, "", "<font face=\"Arial\" size=2>Hello</font>"},
      {"picture over lines", "{\\pict\\wmetafile8\\picw100\r\n0123456789abcdef\r\n{fedcba}\r\n}after", "",
       "after"},
      {"generator group", "{\\*\\generator Riched20 10.0;}text", "", "text"},
      {"unknown group keeps its text", "{\\header Page header}body", "", "Page headerbody"},
      {"plain lines", "Hello\r\nWorld", "", "HelloWorld"},
      {"backslash starts a word", "C:\\temp", "", "C:"},
      {"spaces at line ends", "  a b  \r\n  c  ", "", "a b  c"},
      {"empty", "", "", ""},
      {"only line breaks", "\r\n\r\n\r\n", "", ""},
      {"word glued to text", "\\b0Hello", "", ""},
      {"bold group", "{\\b bold} plain", "", "<b>bold</b> plain"},
      {"bold off", "\\b bold\\b0 normal", "", "<b>bold</b>normal"},
      {"paragraph", "a\\par b", "", "a<br>b"},
      {"paragraph with +CR", "a\\par b", "+CR", "a<br>\r\nb"},
      {"paragraph at the end", "a\\par", "", "a"},
      {"hex escape", "caf\\'e9", "", "caf&eacute;"},
      {"upper-case hex", "\\'E9", "", ""},
      {"trade mark", "\\'99", "", "<sup>TM</sup>"},
      {"colour", std::string(kTables) + "\\cf1 red\\cf0 black", "",
       "<font color=\"#FF0000\">red</font>black"},
      {"size 24", "\\fs24 x", "", "<font size=3>x</font>"},
      {"size 20", "\\fs20 x", "", "<font size=2>x</font>"},
      {"size 72", "\\fs72 x", "", "<font size=8>x</font>"},
      {"size 4", "\\fs4 x", "", "<font size=1>x</font>"},
      {"base size left out", "\\fs20 x\\fs24 y", "+F=2", "x<font size=3>y</font>"},
      {"faces left out", "{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs24 x", "-FF", "<font size=3>x</font>"},
      {"centred paragraph", "\\pard\\qc centered", "",
       "<table width=100%><tr><td align=\"center\">centered</td></tr></table>"},
      {"centring waits for the next paragraph", "a\\qc b\\par c", "",
       "ab<br><table width=100%><tr><td align=\"center\">c</td></tr></table>"},
      {"right-aligned", "\\pard\\qr x", "", "<table width=100%><tr><td align=\"right\">x</td></tr></table>"},
      {"list item", "{\\pntext\\f0\\'b7\\tab}one\\par two", "", "<li>one</li>two"},
      {"list item at the end", "{\\pntext x}one\\par", "", "<li>one</li>"},
      {"list item with +CR", "{\\pntext x}one\\par two", "+CR", "<li>one</li>\r\ntwo"},
      {"pard ends a list item", "{\\pntext a}one\\par{\\pntext b}\\pard two", "", "<li>one</li>two"},
      {"pard keeps the item of a list table",
       "{\\*\\listtable{\\list\\listid1}}{\\pntext a}one\\par{\\pntext b}\\pard two", "",
       "<li>one</li><li>two</li>"},
      {"bullet level", "\\pnlvlblt one\\par\\pnlvlblt\\pnlvlblt two\\par three", "",
       "<li>one</li><li>two</li>three"},
      {"two superscripts", "\\super\\super x", "", "<sup><sup>x</sup></sup>"},
      {"blank at paragraph start", "a\\par  {\\b x}", "", "a&nbsp;<br><b>x</b>"},
      {"blank inside a paragraph", "\\b a\\b0    {x}", "", "<b>a   </b>x"},
      {"plain closes", "\\b\\i x\\plain y", "", "<i><b>x</b></i>y"},
      {"strike, sub", "\\strike s\\strike0 \\sub 2\\nosupersub n", "", "<s>s</s><sub>2</sub>n"},
      {"underline", "\\ul u\\ulnone n", "", "<u>u</u>n"},
      {"tab", "a\\tab b", "", "a\tb"},
      {"skipped number text", "{\\pntxtb .}x", "", "x"},
      {"escaped characters", "\\{a\\}\\\\", "", "{a}\\"},
      {"unicode escape writes nothing", "a\\u8364?b", "", "a"},
  });
}

TEST(Rtf2Html, EscapesDocumentTextButNotItsOwnEntities) {
  RunCases({
      {"text", "x<y & z>w", "", "x&lt;y &amp; z&gt;w"},
      {"markup in text", "<script>alert(1)</script>", "", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"entity beside text", "caf\\'e9 & co", "", "caf&eacute; &amp; co"},
      {"a text that looks like an entity", "&eacute;", "", "&amp;eacute;"},
      {"a umlaut", "\\'e4", "", "&auml;"},
      {"several entities", "\\'a9\\'f7\\'ff\\'a1", "", "&copy;&divide;&yuml;&iexcl;"},
      {"no entity for ae and a0", "\\'ae\\'a0x", "", "x"},
      {"non-breaking space", "a\\'00b", "", "a&nbsp;b"},
      {"ellipsis", "a\\'85", "", "a..."},
      {"s and z with caron", "\\'9a\\'9e", "", "\xC5\xA1\xC5\xBE"},
      {"face quoted", "{\\fonttbl{\\f0\\fswiss A\"B&C<D>E;}}\\f0 x", "",
       "<font face=\"A&quot;B&amp;C&lt;D>E\">x</font>"},
  });
}

// The markup stays well formed: no closing tag for an opening that was never
// written, and closings in the reverse order of the openings, so the fragment
// can never close the mail's own table.
TEST(Rtf2Html, ClosesOnlyWhatItOpenedInOrder) {
  RunCases({
      {"centring ended before any text", "\\qc x\\pard y", "", "xy"},
      {"centring ended by a group", "{\\qc x} y", "", "x y"},
      {"alignment opened inside bold", "x\\qc\\b y\\par z", "",
       "x<b>y<br><table width=100%><tr><td align=\"center\">z</td></tr></table></b>"},
      {"inner code opened after outer", "a\\b\\i x\\i0 y", "", "a<i><b>x</b></i><b>y</b>"},
      {"colour of an unwritten font", std::string(kTables) + "\\cf1\\qc x\\par y", "",
       "x<br><font color=\"#FF0000\"><table width=100%><tr><td align=\"center\">y</td></tr></table></font>"},
  });
  // Stray codes of any kind leave a well-formed fragment.
  for (const char* rtf : {"}}}\\b0\\i0\\ulnone\\nosupersub\\strike0\\cf0 x", "\\pard\\pard\\par\\par}x{",
                          "\\bullet\\bullet x\\par\\pard y", "\\qc\\qr\\qc x\\qr y\\pard\\qc z\\par w",
                          "{\\pntext a}{\\pntext b}\\b x\\pard\\par y"}) {
    const std::string html = Convert(rtf);
    EXPECT_EQ(MarkupFault(html), "") << rtf << " gave " << html;
  }
}

TEST(Rtf2Html, FailsWithoutResultOnWhatTheTablesCannotGive) {
  const std::vector<std::pair<const char*, std::string>> failing = {
      {"font missing from the table", "{\\fonttbl{\\f0\\fswiss Arial;}}\\f5 x"},
      {"font without a table", "\\f0 x"},
      {"colour without a table", "\\cf1 x"},
      {"colour value not a number", "{\\colortbl;\\redx\\green0\\blue0;}x"},
      {"colour entry without blue", "{\\colortbl;\\red1\\green2;}x"},
      {"colour value missing", "{\\colortbl;\\red;}x"},
      {"face without its semicolon", "{\\rtf1{\\fonttbl{\\f0{ A;}}}\\f0 x}"},
  };
  for (const auto& [name, rtf] : failing) {
    std::string html = "kept";
    EXPECT_FALSE(ConvertRtf(rtf, kMailOptions, html)) << name;
    EXPECT_EQ(html, "kept") << name;
  }
  std::string html = "kept";
  EXPECT_FALSE(ConvertRtf("x", "+F=32768", html));
  EXPECT_EQ(html, "kept");
  EXPECT_TRUE(ConvertRtf("\\fs20 x", "+F=32767", html));
  // What the tables do hold is looked up; a colour outside the table is ignored.
  RunCases({
      {"colour beyond the table", std::string(kTables) + "\\cf7 x", "", "x"},
      {"empty colour table", "{\\colortbl;}\\cf1 x", "", "x"},
      {"font table without an end", "{\\fonttbl{\\f0 Arial}}\\f0 x", "", "x"},
      {"second face", "{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\froman Times New Roman;}}\\f1 x", "",
       "<font face=\"Times New Roman\">x</font>"},
      {"panose group", "{\\fonttbl{\\f0\\froman{\\*\\panose 02020603050405020304}Times;}}\\f0 x", "",
       "<font face=\"Times\">x</font>"},
      {"colour values", "{\\colortbl;\\red0\\green128\\blue255;\\red300\\green7\\blue09;}\\cf2 x", "",
       "<font color=\"#12C0709\">x</font>"},
  });
  // A face longer than any font's name is left out rather than copied into
  // every font tag (a small mail would otherwise give gigabytes).
  const std::string longest(255, 'F');
  RunCases({
      {"longest face", "{\\fonttbl{\\f0 " + longest + ";}}\\f0 x\\fs24 y", "",
       "<font face=\"" + longest + "\">x</font><font face=\"" + longest + "\" size=3>y</font>"},
      {"face too long", "{\\fonttbl{\\f0 " + longest + "F;}}\\f0 x\\fs24 y", "", "x<font size=3>y</font>"},
  });
}

TEST(Rtf2Html, EveryConversionStartsFresh) {
  std::string html;
  // A document with tables, then one without: its fonts and colours are unknown.
  EXPECT_TRUE(ConvertRtf(std::string(kTables) + "\\f0\\cf1 x", kMailOptions, html));
  EXPECT_FALSE(ConvertRtf("\\f0 y", kMailOptions, html));
  EXPECT_FALSE(ConvertRtf("\\cf1 y", kMailOptions, html));
  // A failed conversion leaves nothing behind: codes, pending breaks, font tags, skipped tokens.
  EXPECT_FALSE(ConvertRtf("\\b\\i\\fs40 x\\par\\qc\\f9 y", kMailOptions, html));
  EXPECT_EQ(Convert("z"), "z");
  EXPECT_TRUE(ConvertRtf("x\\pntxtb", kMailOptions, html));
  EXPECT_EQ(Convert("y"), "y");
  // The base size of one call is not the next one's.
  EXPECT_EQ(Convert("\\fs14 x", "+F=2"), "x");
  EXPECT_EQ(Convert("\\fs14 x", kMailOptions), "<font size=2>x</font>");
}

TEST(Rtf2Html, ReadsMalformedAndTruncatedDocuments) {
  RunCases({
      {"unclosed groups", "{\\rtf1{\\b unclosed", "", "<b>unclosed</b>"},
      {"extra closing braces", "}}}x{{{", "", "x"},
      {"escape cut short", "caf\\'e", "", "caf"},
      {"lone backslash", "a\\", "", "a\\"},
      {"backslash space", "a\\ b", "", "ab"},
      {"picture never closed", "a{\\pict 0123\r\nabcd", "", "a"},
      {"only a brace", "{", "", ""},
      {"stylesheet and info dropped", "{\\stylesheet{\\s0 Normal;}}{\\info{\\title T}}x", "", "x"},
      {"list tables dropped", "{\\*\\listtable{\\list\\listid1}}{\\listoverridetable{\\listoverride}}x", "",
       "x"},
  });
}

TEST(Rtf2Html, ConvertsLongMailsLikeShortOnes) {
  // Past 32,767 characters, with a doubled line break far behind the tables.
  std::string rtf = std::string(kTables) + "\\pard\\cf1 start\\cf0\\par\r\n";
  while (rtf.size() < 100'000) rtf += "\\b bold\\b0  plain text of a long mail\\par\r\n\r\n";
  rtf += "\\pard\\qc end\\par";
  std::string html;
  ASSERT_TRUE(ConvertRtf(rtf, kMailOptions, html));
  EXPECT_TRUE(html.starts_with("<font color=\"#FF0000\">start</font><br><b>bold</b> plain"))
      << html.substr(0, 200);
  EXPECT_TRUE(html.ends_with("<table width=100%><tr><td align=\"center\">end</td></tr></table>"));
  EXPECT_EQ(MarkupFault(html), "");

  // A megabyte of a mail client's RTF: every paragraph arrives, well formed.
  const std::string mail = MakeRtfMail(1 << 20);
  ASSERT_TRUE(ConvertRtf(mail, kMailOptions, html));
  EXPECT_EQ(MarkupFault(html), "");
  EXPECT_NE(
      html.find("Paragraph 0: the <b>meeting</b> and the <i>review</i> for the caf&eacute; in M&uuml;nchen"),
      std::string::npos);
  EXPECT_NE(html.find("<li><font face=\"Times New Roman\" size=3>first point 7</font></li>"),
            std::string::npos);
  EXPECT_NE(html.find("<table width=100%><tr><td align=\"center\"><b>Centred note 4</b>"), std::string::npos);
  EXPECT_TRUE(html.ends_with(">Regards</font>")) << html.substr(html.size() - 100);

  // Codes that never close are held to a bound, so the work stays linear.
  std::string deep = "\\b ";
  for (int i = 0; i < 50'000; ++i) deep += "\\super x\\bullet ";
  ASSERT_TRUE(ConvertRtf(deep, kMailOptions, html));
  EXPECT_EQ(MarkupFault(html), "");
}

// Ending a code that has codes inside it asks for those again. A crafted mail
// ends one over and over ("\b0 \b0 ...", or a colour asked for again while
// the code lists are full): each inner code is asked for again once, so the
// pending list stays within the limit and the output does not grow with the
// number of words (it grew with it, and the work with its square).
TEST(Rtf2Html, EndingACodeAgainAndAgainAddsNothing) {
  struct Word {
    const char* name;
    const char* start;  // asks for the outer code
    const char* end;    // ends it (or asks for it again)
  };
  const std::vector<Word> words = {
      {"bold", "\\b", "\\b0"},           {"italic", "\\i", "\\i0"},
      {"underline", "\\ul", "\\ulnone"}, {"strike", "\\strike", "\\strike0"},
      {"colour", "\\cf1", "\\cf1"},
  };
  for (const Word& w : words) {
    SCOPED_TRACE(w.name);
    size_t htmlSize = 0;
    for (int n : {10, 100, 1000}) {
      SCOPED_TRACE(n);
      // 63 superscripts inside the outer code: with it the code lists are full.
      rtf2html::CodeEngine engine;
      engine.colorTable = {"", "FF0000"};
      std::vector<std::string> tokens = {"{", w.start, "x"};
      tokens.insert(tokens.end(), 63, "\\super");
      tokens.push_back("x");
      tokens.insert(tokens.end(), n, w.end);
      for (const std::string& token : tokens) ASSERT_TRUE(engine.ProcessToken(token, 0));
      ASSERT_LE(engine.pendingCodes.size() + engine.openCodes.size(), rtf2html::CodeEngine::kMaxCodes);

      std::string rtf = "{\\colortbl;\\red255\\green0\\blue0;}";
      for (const std::string& token : tokens) rtf += token + " ";
      rtf += "y}";
      const std::string html = Convert(rtf);
      EXPECT_EQ(MarkupFault(html), "") << html;
      if (htmlSize == 0) htmlSize = html.size();
      EXPECT_EQ(html.size(), htmlSize);
    }
  }
}

// The colour already shown, asked for again before each word, keeps its one
// font open: no font opens inside itself, so the output grows with the words
// only, however the document goes on (here a list entry and a trade mark
// around each word, which once nested one more font each time).
TEST(Rtf2Html, AskingForTheShownColourAgainNestsNoFont) {
  const std::string table = "{\\colortbl;\\red255\\green0\\blue0;}{\\fonttbl{\\f0 Arial;}}";
  const struct {
    const char* start;
    const char* word;
    std::string first;  // the output of the first word
  } cases[] = {
      {"", "\\cf1 a", "<font color=\"#FF0000\">a"},
      {"\\f0 &\\cf1 ", "\\pntext x}\\'99<\\cf1\\par x", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    size_t growth = 0;
    for (int n : {2, 20, 200}) {
      std::string rtf = "{" + table + c.start;
      for (int i = 0; i < n; ++i) rtf += c.word;
      const std::string html = Convert(rtf + "}");
      EXPECT_EQ(MarkupFault(html), "") << html;
      if (!c.first.empty()) {
        EXPECT_TRUE(html.starts_with(c.first)) << html;
      }
      // The same number of bytes for each word from the second on.
      const size_t one = (Convert(rtf + c.word + "}").size() - html.size());
      if (growth == 0) growth = one;
      EXPECT_EQ(growth, one) << html;
    }
  }
}

// The same words as unrtf on a mail client's RTF (the benchmark's baseline).
TEST(Rtf2Html, GivesTheWordsUnrtfGives) {
  const std::string unrtf = rtf2html_test::FindUnrtf();
  if (unrtf.empty()) GTEST_SKIP() << "unrtf is not installed";
  const std::string mail = MakeRtfMail(64 * 1024);
  const std::filesystem::path file = std::filesystem::path(::testing::TempDir()) / "rtf2html_mail.rtf";
  std::ofstream(file, std::ios::binary) << mail;
  std::string ours, theirs;
  ASSERT_TRUE(ConvertRtf(mail, kMailOptions, ours));
  ASSERT_TRUE(rtf2html_test::RunUnrtf(unrtf, file, &theirs));
  std::filesystem::remove(file);
  EXPECT_EQ(rtf2html_test::CompareWords(ours, theirs), "");
  EXPECT_GT(rtf2html_test::Words(rtf2html_test::VisibleText(ours, false)).size(), 5000u);
}

}  // namespace
