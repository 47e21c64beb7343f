// Dial links with the real add-in in the Outlook host program: a received
// mail opened with EnableZL on shows its numbers as links (and is stored with
// them while it is open, as the add-in saves it after the lookup); closing,
// answering or sending the mail takes them out, leaving the body as it was.
#include <gtest/gtest.h>

#include <string>

#include "installed_addin.h"
#include "kt_registry_values.h"
#include "qvshared/QvSettings.h"

namespace {

// The host's quoting of a text in its dump.
std::string Quoted(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

std::string Link(const std::string& digits, const std::string& text) {
  return "<TESSAROVAL><A HREF=\"qvc://" + digits + "\"></QV>" + text + "</A></TESSAROVAL>";
}

class DialLinksProgramTest : public addin_test::InstalledAddinTest {
 protected:
  void SetUp() override {
    InstalledAddinTest::SetUp();
    if (HasFatalFailure()) return;
    // Dial links are an option where the browser plug-in is installed.
    kt_test::PutRegistryDword(HKEY_LOCAL_MACHINE, QV_SETTINGS_KEY, "ShowZL", 1);
    kt_test::PutRegistryDword(HKEY_CURRENT_USER, QV_SETTINGS_KEY, "EnableZL", 1);
  }
  bool DumpHas(const std::string& line) { return outlook_.Dump().find(line) != std::string::npos; }
};

TEST_F(DialLinksProgramTest, ReceivedMailRoundTripsThroughOpenReplyAndClose) {
  // Someone else's look-alike markup (not quite the add-in's: a blank in its
  // tag), a number in a link and one in text.
  const std::string lookAlike =
      "<TESSAROVAL><A HREF=\"qvc://5559990000\" ></QV>555-234-5678</A></TESSAROVAL>";
  const std::string body =
      "<html><body><p>" + lookAlike +
      " <a href=\"tel:555-876-5432\">555-876-5432</a> Call (555) 234-5678.</p></body></html>";
  const std::string marked = "<html><body><p>" + lookAlike +
                             " <a href=\"tel:555-876-5432\">555-876-5432</a> Call " +
                             Link("5552345678", "(555) 234-5678") + ".</p></body></html>";
  ASSERT_TRUE(outlook_.Start());
  const std::string mail =
      Command("add-mail Subject=Hi SenderEmailAddress=jo@example.com HTMLBody=" + Quoted(body));
  const std::string stored = "HTMLBody " + Quoted(body) + "\n";
  const std::string storedMarked = "HTMLBody " + Quoted(marked) + "\n";

  Command("open " + mail);  // window 2
  EXPECT_TRUE(DumpHas(storedMarked));
  Command("read 2");
  EXPECT_TRUE(DumpHas(storedMarked));
  Command("close-inspector 2");
  EXPECT_TRUE(DumpHas(stored));

  // Answering closes the mail's window: the links go before the answer is written.
  Command("open " + mail);  // window 3
  ASSERT_TRUE(DumpHas(storedMarked));
  Command("reply 3");  // window 4, the answer
  EXPECT_TRUE(DumpHas(stored));
  EXPECT_FALSE(DumpHas("qvc://5552345678"));  // nor in the answer
  Command("close-inspector 4");
  EXPECT_TRUE(DumpHas(stored));
}

TEST_F(DialLinksProgramTest, SentMailsGetNoLinks) {
  const std::string body = "<p>Call 555-234-5678</p>";
  ASSERT_TRUE(outlook_.Start());
  Command("new-mail Subject=Out To=al@example.com HTMLBody=" + Quoted(body));  // window 2
  Command("send 2");
  EXPECT_TRUE(DumpHas("HTMLBody " + Quoted(body) + "\n"));
  EXPECT_FALSE(DumpHas("qvc://"));
}

TEST_F(DialLinksProgramTest, NoLinksWhileEnableZLIsOff) {
  kt_test::PutRegistryDword(HKEY_CURRENT_USER, QV_SETTINGS_KEY, "EnableZL", 0);
  const std::string body = "<p>Call 555-234-5678</p>";
  ASSERT_TRUE(outlook_.Start());
  const std::string mail =
      Command("add-mail Subject=Hi SenderEmailAddress=jo@example.com HTMLBody=" + Quoted(body));
  Command("open " + mail);
  EXPECT_TRUE(DumpHas("HTMLBody " + Quoted(body) + "\n"));
  EXPECT_FALSE(DumpHas("qvc://"));
}

}  // namespace
