// The lookups in the Outlook host program: the installed add-in fills the
// bar of the main window for a selected mail and of an item window for an
// opened contact, as the host's dump-bars shows them.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

#include "installed_addin.h"

namespace {

class LookupProgramTest : public addin_test::InstalledAddinTest {
 protected:
  void SetUp() override {
    InstalledAddinTest::SetUp();
    if (HasFatalFailure()) return;
    for (const char* face : {"options.bmp", "phone.bmp", "addparty.bmp"})
      std::filesystem::copy_file(std::filesystem::path(KT_FACES_DIR) / face, install_ / face);
    ASSERT_TRUE(outlook_.Start());
  }
  // The dump line of a control of window n's bar: "2 popup \"Tessaroval\"" etc.
  static bool Shows(const std::string& dump, const std::string& control) {
    return dump.find(control) != std::string::npos;
  }
};

TEST_F(LookupProgramTest, ASelectedMailShowsItsSendersContactOnTheMainWindowsBar) {
  const std::string contact = Command(
      "add-contact FullName=\"Jo Smith\" FirstName=Jo LastName=Smith Email1Address=jo@a.example "
      "MobileTelephoneNumber=\"(555) 010-2000\"");
  const std::string mail =
      Command("add-mail SenderName=\"Smith, Jo\" SenderEmailAddress=jo@a.example Subject=Hi");
  Command("select " + mail);
  const std::string bars = Command("dump-bars 1");
  EXPECT_TRUE(Shows(bars, "2 popup \"Dial Jo Smith\" tag=\"Dial Popup\"")) << bars;
  EXPECT_TRUE(Shows(bars, "3 button \"Mobile: (555) 010-2000\" tag=\"" + contact + "\"")) << bars;
  EXPECT_TRUE(Shows(bars, "3 button \"Add Jo Smith\" tag=\"" + contact + "\"")) << bars;

  // A mail from nobody known: the Launch button.
  Command("select " + Command("add-mail SenderEmailAddress=nobody@a.example"));
  const std::string unknown = Command("dump-bars 1");
  EXPECT_TRUE(Shows(unknown, "2 popup \"Dial Jo Smith\" tag=\"Dial Popup\" parameter=\"\" visible=off"))
      << unknown;
  EXPECT_TRUE(std::regex_search(unknown, std::regex("4 button \"Launch Tessaroval\"[^\n]* visible=on")))
      << unknown;
}

TEST_F(LookupProgramTest, AnOpenedContactShowsOnItsItemWindowsBar) {
  const std::string contact = Command("add-contact FullName=\"Jo Smith\" BusinessTelephoneNumber=555");
  Command("open " + contact);  // window 2
  const std::string bars = Command("dump-bars 2");
  EXPECT_TRUE(Shows(bars, "2 popup \"Dial Jo Smith\" tag=\"Dial Popup\" parameter=\"\" visible=on")) << bars;
  EXPECT_TRUE(Shows(bars, "1 button \"Business: 555\" tag=\"" + contact + "\"")) << bars;
  EXPECT_TRUE(Shows(bars, "3 button \"Add Jo Smith\" tag=\"" + contact + "\"")) << bars;
}

}  // namespace
