// The dial links as text: the number pattern and digit rule, markup put into
// an HTML body only where the mail's text is, and taken out only where it is
// exactly the add-in's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DialLinks.h"
#include "DialLinksText.h"
#include "Rtf2Html.h"
#include "outlook/dispids.h"

namespace {

using tessaroval_addin::dial_links::DialLinkMarkup;
using tessaroval_addin::dial_links::InsertLinks;
using tessaroval_addin::dial_links::LinkDigits;
using tessaroval_addin::dial_links::RemoveLinks;

std::string Link(const std::string& digits, const std::string& text) {
  return "<TESSAROVAL><A HREF=\"qvc://" + digits + "\"></QV>" + text + "</A></TESSAROVAL>";
}

TEST(DialLinksText, PatternIsTheTwentyTwoAlternativesInOneGroup) {
  EXPECT_EQ(755u, tessaroval_addin::dial_links::NumberPattern().size());
}

TEST(DialLinksText, KeypadLettersBecomeDigits) {
  EXPECT_EQ("22233344455566677778889999", modGlobals::KeypadLettersToDigits("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
  EXPECT_EQ("1-800-3569377 abc 09 #", modGlobals::KeypadLettersToDigits("1-800-FLOWERS abc 09 #"));
  EXPECT_EQ("", modGlobals::KeypadLettersToDigits(""));
}

TEST(DialLinksText, DigitRule) {
  struct Case {
    const char* number;
    const char* digits;
  } cases[] = {
      {"(555) 234-5678", "5552345678"},        {"1-800-GREETER", "8004733837"},
      {"555.234.5678", "5552345678"},          {"555 234 5678", "5552345678"},
      {"555/234-5678", "5552345678"},          {"1-555-234-5678", "5552345678"},
      {"(555)\t\r\n\f234-5678", "5552345678"}, {"11234567890", "1234567890"},  // only one leading 1 goes
      {"800 GREETER XYZ", "8004733837"},                                       // at most 10 characters
  };
  for (const Case& c : cases) EXPECT_EQ(c.digits, LinkDigits(c.number)) << c.number;
}

// Numbers in the mail's text: each case is the text of a paragraph and what
// the paragraph becomes.
TEST(DialLinksText, NumbersInTextBecomeLinks) {
  struct Case {
    std::string text;
    std::string marked;  // empty: unchanged
  } cases[] = {
      {"Call (555) 234-5678 today", "Call " + Link("5552345678", "(555) 234-5678") + " today"},
      {"(555) 123-4567", ""},  // the exchange must begin with 2 to 9 in that form
      {"555 123-4567", Link("5551234567", "555 123-4567")},
      {"1-800-GREETER", Link("8004733837", "1-800-GREETER")},
      {"1-800-greeter", ""},
      {"555.234.5678", Link("5552345678", "555.234.5678")},
      {"555 234 5678", Link("5552345678", "555 234 5678")},
      {"1-555-234-5678", Link("5552345678", "1-555-234-5678")},
      {"555/234-5678", Link("5552345678", "555/234-5678")},
      {"5552345678", Link("5552345678", "5552345678")},
      {"x5552345678", ""},  // not at a word start
      {"55523456789", ""},  // eleven digits
      {"(800) 473-ABCD", Link("8004732223", "(800) 473-ABCD")},
      {"1-800 GO TEAMS", Link("8004683267", "1-800 GO TEAMS")},
      {"a 555-234-5678 b 555-876-5432",
       "a " + Link("5552345678", "555-234-5678") + " b " + Link("5558765432", "555-876-5432")},
      {"5 &lt; 555-234-5678", "5 &lt; " + Link("5552345678", "555-234-5678")},
      {"no numbers 12345", ""},
  };
  for (const Case& c : cases) {
    const std::string html = "<html><body><p>" + c.text + "</p></body></html>";
    std::string out;
    const int changes = InsertLinks(html, &out);
    if (c.marked.empty()) {
      EXPECT_EQ(0, changes) << c.text;
      EXPECT_EQ(html, out);
    } else {
      EXPECT_LT(0, changes) << c.text;
      EXPECT_EQ("<html><body><p>" + c.marked + "</p></body></html>", out) << c.text;
    }
  }
}

// Numbers that are not the mail's text stay as they are: inside tags and
// attribute values, comments, scripts, styles, the title and links.
TEST(DialLinksText, NumbersOutsideTheTextStay) {
  const char* bodies[] = {
      "<p><a href=\"tel:555-234-5678\">555-234-5678</a></p>",
      "<p><A HREF='x'><b>Call 555-234-5678</b></A></p>",
      "<img alt=\"555-234-5678\" title='(555) 234-5678'>",
      "<img alt=\"a > 555-234-5678\">",
      "<p><!-- 555-234-5678 --></p>",
      "<script>var n = '555-234-5678';</script>",
      "<STYLE>p { content: \"555-234-5678\" }</STYLE>",
      "<title>555-234-5678</title>",
      "<textarea>555-234-5678</textarea>",
      // look-alike markup someone else wrote: its number is inside a link
      "<TESSAROVAL><A HREF=\"qvc://1\"></QV>555-234-5678</A></TESSAROVAL>",
  };
  for (const char* body : bodies) {
    std::string out;
    EXPECT_EQ(0, InsertLinks(body, &out)) << body;
    EXPECT_EQ(body, out);
  }
  // Text after the elements above is linked again.
  std::string out;
  EXPECT_EQ(1, InsertLinks("<a href=x>555-234-5678</a><script>x</script> 555-876-5432", &out));
  EXPECT_EQ("<a href=x>555-234-5678</a><script>x</script> " + Link("5558765432", "555-876-5432"), out);
}

TEST(DialLinksText, HtmlBaseReferenceBecomesContentId) {
  std::string out;
  EXPECT_EQ(1, InsertLinks("<img src=\"\\htmlbase image001.png@01\">", &out));
  EXPECT_EQ("<img src=\"cid:image001.png@01\">", out);
  // Taking the links out keeps the "cid:" reference.
  std::string stripped;
  EXPECT_FALSE(RemoveLinks(out, &stripped));
  EXPECT_EQ(out, stripped);
}

TEST(DialLinksText, LongBodyLosesNothing) {
  std::string text(100000, 'x');
  for (std::size_t at = 1000; at < text.size(); at += 20000) text.replace(at, 14, " 555-234-5678 ");
  const std::string html = "<p>" + text + "555-876-5432</p>";
  std::string marked;
  EXPECT_EQ(6, InsertLinks(html, &marked));
  EXPECT_EQ(html.size() + 6 * (Link("5552345678", "").size()), marked.size());
  EXPECT_NE(std::string::npos, marked.find(Link("5558765432", "555-876-5432") + "</p>"));
  std::string back;
  EXPECT_TRUE(RemoveLinks(marked, &back));
  EXPECT_EQ(html, back);
}

TEST(DialLinksText, RemovalGivesBackTheScannedText) {
  const char* bodies[] = {
      "<p>(555) 234-5678, 1-800-GREETER and 555.234.5678</p>",
      "<div>555 234 5678<br>5552345678</div><p>(555)\n234-5678</p>",
      "<p>1-800 GO TEAMS</p><p><a href=\"tel:555-234-5678\">x</a></p>",
  };
  for (const char* body : bodies) {
    std::string marked, back;
    ASSERT_LT(0, InsertLinks(body, &marked)) << body;
    EXPECT_TRUE(RemoveLinks(marked, &back));
    EXPECT_EQ(body, back);
    // A body scanned again while it still has links gets no second links.
    std::string twice;
    EXPECT_EQ(0, InsertLinks(marked, &twice));
    EXPECT_EQ(marked, twice);
  }
}

// Only the add-in's exact markup comes out; look-alikes stay whole.
TEST(DialLinksText, LookAlikeMarkupStays) {
  const std::string lookAlikes[] = {
      Link("5552345678", "call me"),               // not a number
      Link("5552345678", "555-234-5678 ext. 12"),  // letters beyond the keypad's
      Link("5552345678", std::string(65, '5')),    // longer than any number
      Link("55523456789", "555-234-5678"),         // too many digits
      Link("", "555-234-5678"),                    // no digits
      Link("555234567X", "555-234-5678"),          // not digits
      "<tessaroval><A HREF=\"qvc://5552345678\"></QV>555-234-5678</A></tessaroval>",  // case
      "<TESSAROVAL><A HREF=\"qvc://5552345678\"></QV>555-234-5678</A>",               // no end part
      "<TESSAROVAL><A HREF=\"qvc://5552345678\"></QV>555-<b>234</b>-5678</A></TESSAROVAL>",
      "<TESSAROVAL><A HREF=\"qvc://5552345678\" ></QV>555-234-5678</A></TESSAROVAL>",
      "</QV>text</A></TESSAROVAL>",
      "<TESSAROVAL>",
  };
  for (const std::string& body : lookAlikes) {
    std::string out;
    EXPECT_FALSE(RemoveLinks(body, &out)) << body;
    EXPECT_EQ(body, out);
  }
  // Beside the add-in's own markup, only that goes.
  const std::string mixed = "</QV>" + lookAlikes[0] + " " + Link("5552345678", "555-234-5678") + " " +
                            lookAlikes[7] + Link("8004733837", "1-800-GREETER");
  std::string out;
  EXPECT_TRUE(RemoveLinks(mixed, &out));
  EXPECT_EQ("</QV>" + lookAlikes[0] + " 555-234-5678 " + lookAlikes[7] + "1-800-GREETER", out);
}

// A link whose text was edited after it was made comes out too, the text as
// it now stands: left in, it would dial digits the mail no longer shows.
TEST(DialLinksText, AnEditedLinkComesOutWithItsTextAsItStands) {
  const std::pair<std::string, std::string> edited[] = {
      {"5552345678", "(555) 234-9999"},                      // other digits
      {"5552345678", "555-234"},                             // cut short
      {"8004733837", "1-800-GREETERS"},                      // another keypad word
      {"5552345678", "555\n234\t5678"}, {"5552345678", ""},  // its text deleted
  };
  for (const auto& [digits, text] : edited) {
    std::string out;
    EXPECT_TRUE(RemoveLinks("<p>Call " + Link(digits, text) + ".</p>", &out)) << text;
    EXPECT_EQ("<p>Call " + text + ".</p>", out);
  }
}

TEST(DialLinksText, MarkupIsTheStartTheNumberAndTheEnd) {
  EXPECT_EQ("<TESSAROVAL><A HREF=\"qvc://5552345678\"></QV>(555) 234-5678</A></TESSAROVAL>",
            DialLinkMarkup("(555) 234-5678"));
}

// Which text is scanned, by the editor and what the mail gives.
TEST(DialLinksText, TextToScanByEditor) {
  const std::string rtf = "{\\rtf1\\ansi Call 555-234-5678\\par}";
  std::string converted = "(not converted)";
  const bool converts = rtf2html::ConvertRtf(rtf, "+H+G+T+I", converted);
  const std::string fromRtf = converts ? converted : "";
  struct Case {
    long editor;
    bool htmlReads;
    std::vector<std::string> html;  // successive HTML reads
    std::string plain;
    std::string expected;
    int htmlReadsMade;
  } cases[] = {
      {kt::outlook::olEditorHTML, true, {"<p>a</p>"}, "a", "<p>a</p>", 1},
      {kt::outlook::olEditorHTML, true, {"", "<p>b</p>"}, "b", "<p>b</p>", 2},
      {kt::outlook::olEditorHTML, true, {"", "", "<p>c</p>"}, "c", "<p>c</p>", 3},
      {kt::outlook::olEditorHTML, true, {"", ""}, "", "", 2},   // no plain text: no conversion
      {kt::outlook::olEditorHTML, false, {}, "d", fromRtf, 3},  // HTML unreadable: the conversion
      {kt::outlook::olEditorRTF, true, {""}, "e", "", 1},       // an empty read replaces the conversion
      {kt::outlook::olEditorRTF, true, {"<p>f</p>"}, "f", "<p>f</p>", 1},
      {kt::outlook::olEditorRTF, false, {}, "g", fromRtf, 1},
      {kt::outlook::olEditorText, true, {"<p>h</p>"}, "h", "<p>h</p>", 1},
  };
  for (const Case& c : cases) {
    std::size_t reads = 0;
    tessaroval_addin::MailTexts texts{
        [&](std::string* text) {
          const std::size_t at = reads++;
          if (!c.htmlReads) return false;
          *text = at < c.html.size() ? c.html[at] : "";
          return true;
        },
        [&](std::string* text) {
          *text = rtf;
          return true;
        },
        [&](std::string* text) {
          *text = c.plain;
          return true;
        },
    };
    EXPECT_EQ(c.expected, tessaroval_addin::TextToScan(c.editor, texts)) << c.editor << " " << c.plain;
    EXPECT_EQ(static_cast<std::size_t>(c.htmlReadsMade), reads) << c.editor << " " << c.plain;
  }
}

}  // namespace
