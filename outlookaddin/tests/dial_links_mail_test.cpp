// Dial links in mails on the host's objects: inserted into the HTML body of
// the mail an item window shows, taken out by the window's mail events, and
// saved only when the body could be put back.
#include <string>

#include "DialLinks.h"
#include "DialLinksText.h"
#include "Rtf2Html.h"
#include "ToolbarLayout.h"
#include "com/invoke.h"
#include "outlook/dispids.h"
#include "wrapper_fixture.h"

namespace {

namespace d = kt::outlook::dispid;
namespace u = kt::outlook::utildispid;
using kt::com::Variant;
using kt::outlookhost::Quote;

std::string Link(const std::string& digits, const std::string& text) {
  return "<TESSAROVAL><A HREF=\"qvc://" + digits + "\"></QV>" + text + "</A></TESSAROVAL>";
}

class DialLinksMailTest : public WrapperTest {
 protected:
  void SetUp() override {
    WrapperTest::SetUp();
    StartAddin();
    // The lookup on Open inserts no links here: the tests insert them.
    modGlobals::gEnableZL = 0;
  }

  std::shared_ptr<tessaroval_addin::InspWrap> Wrapper() {
    const long count = tessaroval_addin::gcolInspWrap().Count();
    return count ? tessaroval_addin::gcolInspWrap().Item(count) : nullptr;
  }
  IDispatch* Inspector() { return Wrapper()->m_objInsp(); }
  ComPtr<IDispatch> CurrentItem() {
    Variant item;
    kt::com::Invoke(Inspector(), d::kCurrentItem, DISPATCH_PROPERTYGET, &item, {});
    return item.ToDispatch();
  }
  // A field of the mail as the window holds it (changes not saved yet).
  std::string Live(const char* field) {
    Variant value;
    kt::com::Invoke(CurrentItem().Get(), field == std::string("HTMLBody") ? d::kHTMLBody : d::kBody,
                    DISPATCH_PROPERTYGET, &value, {});
    return value.ToAnsi();
  }
  // A field of the mail as the store holds it.
  std::string Stored(const std::string& entryId, const char* field) {
    std::shared_ptr<kt::outlookhost::ItemRecord> item = state_->LoadItem(entryId);
    return item ? item->Field(field) : "(no such mail)";
  }
  std::string FlagTag() {
    ComPtr<IDispatch> flag =
        tessaroval_addin::LayoutControl(Inspector(), tessaroval_addin::kPosOptionsOrFlag);
    Variant tag;
    if (!flag) return "(no flag)";
    kt::com::Invoke(flag.Get(), kt::office::bardispid::kTag, DISPATCH_PROPERTYGET, &tag, {});
    return tag.ToAnsi();
  }
  std::string AddMail(const std::string& fields) { return Script("add-mail Subject=Hi " + fields); }
  int OpenWindow(const std::string& entryId) {
    Script("open " + entryId);
    return static_cast<int>(state_->inspectors().back().id);
  }
};

// An HTML mail: the links go into the HTML body only, stay out of the store
// until a save, and are gone from it once the window closes; the body then
// is byte for byte what it was.
TEST_F(DialLinksMailTest, HtmlMailRoundTrips) {
  const std::string bodies[] = {
      "<html><body><p>Call (555) 234-5678 or 1-800-GREETER.</p></body></html>",
      "<p><a href=\"tel:555-234-5678\">555-234-5678</a> <img alt=\"555-876-5432\"> 555.234.5678</p>",
      // someone else's look-alike markup stays as it is
      "<p>" + Link("5552345678", "call me") + " and 555 234 5678</p>",
      "<p>\r\n555/234-5678\r\n</p>",
      // letters beyond ASCII and beyond Windows-1252 come back whole
      "<p>Gr\xC3\xBC\xC3\x9F\x65 von Jos\xC3\xA9 \xE2\x80\x94 \xE9\x99\x88 \xF0\x9F\x98\x80 555-234-5678</p>",
  };
  for (const std::string& body : bodies) {
    SCOPED_TRACE(body);
    const std::string mail = AddMail("Body=" + Quote("plain text") + " HTMLBody=" + Quote(body));
    const int window = OpenWindow(mail);
    modGlobals::InsertDialLinks(Inspector());
    std::string expected;
    ASSERT_LT(0, tessaroval_addin::dial_links::InsertLinks(body, &expected));
    EXPECT_EQ(expected, Live("HTMLBody"));
    EXPECT_EQ("plain text", Live("Body"));
    EXPECT_EQ("1", FlagTag());
    EXPECT_EQ(body, Stored(mail, "HTMLBody"));  // not saved by the insertion

    // Saved while open, the links are stored with it ...
    Script("save " + std::to_string(window));
    EXPECT_EQ(expected, Stored(mail, "HTMLBody"));
    // ... and closing takes them out and saves.
    Script("close-inspector " + std::to_string(window));
    EXPECT_EQ(body, Stored(mail, "HTMLBody"));
    EXPECT_EQ("plain text", Stored(mail, "Body"));
  }
}

TEST_F(DialLinksMailTest, EveryMailEventTakesTheLinksOut) {
  const std::string body = "<p>Call 555-234-5678</p>";
  std::string marked;
  tessaroval_addin::dial_links::InsertLinks(body, &marked);
  for (const std::string event : {"close-inspector", "send", "reply"}) {
    SCOPED_TRACE(event);
    // A mail stored with links, as a save while open leaves it.
    const std::string mail = AddMail("HTMLBody=" + Quote(marked));
    const int window = OpenWindow(mail);  // Open takes them out and saves
    EXPECT_EQ(body, Stored(mail, "HTMLBody"));
    modGlobals::InsertDialLinks(Inspector());
    Script("save " + std::to_string(window));
    ASSERT_EQ(marked, Stored(mail, "HTMLBody"));
    Script(event + " " + std::to_string(window));
    EXPECT_EQ(body, Stored(mail, "HTMLBody"));
    while (!state_->inspectors().empty()) Script("close-inspector");
  }
}

TEST_F(DialLinksMailTest, MailsWithoutLinksAreNotWritten) {
  struct Case {
    const char* fields;
  } cases[] = {
      {"HTMLBody=\"<p>no numbers here</p>\""},
      {"HTMLBody=\"<p><a href=x>555-234-5678</a></p>\""},
      {"BodyFormat=3 RTFBody=\"{\\\\rtf1 Call 555-234-5678\\\\par}\" Body=\"Call 555-234-5678\""},
      {"BodyFormat=1 Body=\"Call 555-234-5678\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    const std::string mail = AddMail(c.fields);
    OpenWindow(mail);
    const std::string before = Live("HTMLBody");
    modGlobals::InsertDialLinks(Inspector());
    EXPECT_EQ("0", FlagTag());
    EXPECT_EQ(before, Live("HTMLBody"));
    Variant saved;
    kt::com::Invoke(CurrentItem().Get(), d::kSaved, DISPATCH_PROPERTYGET, &saved, {});
    EXPECT_TRUE(saved.ToBool());
  }
}

// When the mail utility object cannot give the HTML text, the converter's
// HTML of the mail's RTF text is scanned.
TEST_F(DialLinksMailTest, UnreadableHtmlTextScansTheConvertedRtf) {
  const std::string rtf = "{\\rtf1\\ansi Call 555-234-5678\\par}";
  const std::string mail = AddMail("BodyFormat=3 RTFBody=" + Quote(rtf));
  OpenWindow(mail);
  std::string converted, expected;
  ASSERT_TRUE(rtf2html::ConvertRtf(rtf, "+H+G+T+I", converted));
  ASSERT_EQ(1, tessaroval_addin::dial_links::InsertLinks(converted, &expected));
  kt::com::FailNext(kt::com::Failure(kt::com::Call::PropertyGet, E_FAIL)
                        .Dispid(u::kMailHtmlText)
                        .Times(kt::com::Failure::kForever));
  modGlobals::InsertDialLinks(Inspector());
  kt::com::ClearFailures();
  EXPECT_EQ(expected, Live("HTMLBody"));
  EXPECT_EQ("1", FlagTag());
}

TEST_F(DialLinksMailTest, FailedWriteSavesNothing) {
  const std::string body = "<p>Call 555-234-5678</p>";
  std::string marked;
  tessaroval_addin::dial_links::InsertLinks(body, &marked);

  // Taking links out: the body cannot be put back, so the mail is not saved
  // (neither the links nor the window's other changes reach the store).
  const std::string mail = AddMail("HTMLBody=" + Quote(marked));
  kt::com::FailNext(kt::com::Failure(kt::com::Call::PropertyPut, E_FAIL).Dispid(d::kHTMLBody).Times(2));
  const int window = OpenWindow(mail);
  ASSERT_EQ(S_OK, kt::com::Invoke(CurrentItem().Get(), d::kSubject, DISPATCH_PROPERTYPUT, nullptr,
                                  {Variant("Changed")}));
  Wrapper()->StripDialLinks();
  EXPECT_EQ(marked, Stored(mail, "HTMLBody"));
  EXPECT_EQ("Hi", Stored(mail, "Subject"));
  EXPECT_EQ(marked, Live("HTMLBody"));

  // Once the body can be written, the links go and the mail is saved.
  Wrapper()->StripDialLinks();
  EXPECT_EQ(body, Stored(mail, "HTMLBody"));
  EXPECT_EQ("Changed", Stored(mail, "Subject"));

  // Putting links in: nothing changes, the flag stays "0".
  kt::com::FailNext(kt::com::Failure(kt::com::Call::PropertyPut, E_FAIL).Dispid(d::kHTMLBody));
  modGlobals::InsertDialLinks(Inspector());
  EXPECT_EQ(body, Live("HTMLBody"));
  EXPECT_EQ("0", FlagTag());
  Script("close-inspector " + std::to_string(window));
}

// Links are taken out whatever the editor, since they may have been put into
// any mail's HTML; a new mail is never saved by it.
TEST_F(DialLinksMailTest, LinksComeOutOfEveryEditorButNewMailsStayUnsaved) {
  const std::string marked = "<p>" + Link("5552345678", "555-234-5678") + "</p>";
  for (const char* format : {"1", "2", "3"}) {
    SCOPED_TRACE(format);
    const std::string mail = AddMail(std::string("BodyFormat=") + format + " HTMLBody=" + Quote(marked));
    const int window = OpenWindow(mail);
    EXPECT_EQ("<p>555-234-5678</p>", Stored(mail, "HTMLBody"));
    Script("close-inspector " + std::to_string(window));
  }
  Script("new-mail Subject=New HTMLBody=" + Quote(marked));
  Wrapper()->StripDialLinks();
  EXPECT_EQ("<p>555-234-5678</p>", Live("HTMLBody"));
  Variant entryId;
  kt::com::Invoke(CurrentItem().Get(), d::kEntryID, DISPATCH_PROPERTYGET, &entryId, {});
  EXPECT_EQ("", entryId.ToAnsi());
}

}  // namespace
