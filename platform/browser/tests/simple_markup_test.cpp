// Plain markup parsed by the model itself gives the nodes the HTML parser
// gives; anything less plain is left to the parser.
#include "simple_markup.h"

#include <gtest/gtest.h>
#include <libxml/HTMLparser.h>

#include <string>

#include "html_tree.h"

namespace {

// Declared ahead because Describe and DescribeList call each other.
std::string DescribeList(const xmlNode* first);

// A node with its attributes and everything below it.
std::string Describe(const xmlNode* n) {
  // Text nodes show their content; other nodes show name and numeric type, so two nodes of
  // different types with the same name never describe alike.
  if (n->type == XML_TEXT_NODE) return "text[" + std::string(reinterpret_cast<const char*>(n->content)) + "]";
  std::string out = "<" + std::string(reinterpret_cast<const char*>(n->name)) + std::to_string(n->type);
  for (const xmlAttr* a = n->properties; a; a = a->next) {
    // Attribute values are described through their child node list, so any difference in how the
    // value's nodes are built shows up.
    out += " " + std::string(reinterpret_cast<const char*>(a->name)) + "=" + DescribeList(a->children);
  }
  return out + ">" + DescribeList(n->children) + "</>";
}

std::string DescribeList(const xmlNode* first) {
  std::string out;
  for (const xmlNode* n = first; n; n = n->next) out += Describe(n);
  return out;
}

// Each top-level node is paired with its serialized markup after "|", so the comparison checks
// both the tree and the bytes it writes out.
std::string Describe(const std::vector<xmlNode*>& nodes) {
  std::string out;
  for (const xmlNode* n : nodes)
    out += Describe(n) + "|" + kt::browser::tree::OuterHtml(const_cast<xmlNode*>(n));
  return out;
}

TEST(SimpleMarkup, GivesTheNodesTheParserGives) {
  const char* const plain[] = {
      "<a id='qvfind' href='qvc://2125550100'>(212) 555-0100</a>",
      ("<a id='qvfind' href='qvc://2125550100' style='color: #00FF00; TEXT-DECORATION: "
       "NONE'>1-800-FLOWERS</a>"),
      "<a href=\"x\" title='say \"hi\"'>&lt;b&gt; &amp; &quot;q&quot; &#39;s&#39; &#65;</a>",
      "text <b>bold</b> more <i>it</i>",
      " lead and trail ",
      "<span>\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80</span>",
      "<a  id='a'   >x > y</a>",
      "<font color='red'>r</font><em>e</em><strong>s</strong><u>u</u>",
  };
  // Each markup is parsed into a fresh empty page; the nodes returned are freed by the test
  // itself, so the caller owns them.
  for (const char* markup : plain) {
    kt::browser::tree::DocPtr doc = kt::browser::tree::ParsePage("<html><body></body></html>", "x");
    std::vector<xmlNode*> mine;
    ASSERT_TRUE(kt::browser::tree::ParseSimpleMarkup(doc.get(), markup, &mine)) << markup;
    std::string page = std::string("<html><body>") + markup + "</body></html>";
    // The reference nodes come from the libxml2 HTML parser on the same markup inside a page,
    // recovering from errors, with messages silenced and network access off.
    kt::browser::tree::DocPtr parsed(
        htmlReadMemory(page.data(), static_cast<int>(page.size()), nullptr, "UTF-8",
                       HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET));
    std::vector<xmlNode*> theirs;
    // Only the body's top-level children are compared, in order.
    for (xmlNode* n = kt::browser::tree::BodyOf(parsed.get())->children; n; n = n->next) theirs.push_back(n);
    EXPECT_EQ(Describe(theirs), Describe(mine)) << markup;
    for (xmlNode* n : mine) xmlFreeNode(n);
  }
  // Markup that must be refused: empty or blank input, blocks, unquoted or valueless attributes,
  // other entities, upper-case tags, repeated attributes, nesting, tabs, unclosed or mismatched
  // tags, and bytes that are not well-formed UTF-8.
  const char* const other[] = {
      "",
      "<div>x</div>",
      "<br>",
      "<a>x</a><",
      "<a href=x>y</a>",
      "<a title>y</a>",
      "<a>&nbsp;</a>",
      "<a>&#10;</a>",
      "<a> </a>",
      "   ",
      "<A>x</A>",
      "<a id='1' id='2'>x</a>",
      "<a>x<b>y</b></a>",
      "a\tb",
      "<a href='a&amp;b'>x</a>",
      // Longer values are looked at eight bytes at a time.
      "<a href='qvc://2125550100&amp;'>x</a>",
      "<a title='12345678<'>x</a>",
      "<a title='1234567\x7f'>x</a>",
      "<a title='1234567\t89'>x</a>",
      "<a title='12345678\xc3\xa9'>x</a>",
      "<a>x</b>",
      "<a>x",
      "\xff<a>x</a>",
      "<a>\xc0\xaf</a>",
      "<a>\xed\xa0\x80</a>",
      "<a>\xe2\x82</a>",
  };
  // A refusal must leave mine empty, so a false result never leaves nodes for the caller to free.
  for (const char* markup : other) {
    kt::browser::tree::DocPtr doc = kt::browser::tree::ParsePage("<html><body></body></html>", "x");
    std::vector<xmlNode*> mine;
    EXPECT_FALSE(kt::browser::tree::ParseSimpleMarkup(doc.get(), markup, &mine)) << markup;
    EXPECT_TRUE(mine.empty());
  }
}

}  // namespace
