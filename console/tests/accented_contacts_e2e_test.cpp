// Contacts whose names go beyond ASCII, end to end: the Outlook host program
// and the act program (started by the test, reached over the wire), the
// add-in's "add to call list" request sent by another process to the real
// main window and panel, the client started again on its list file, and the
// after-call entries it writes back into both hosts. Every text crosses the
// automation boundary as UTF-8 and keeps every letter.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "act_program.h"
#include "kt_dump_quoted.h"
#include "kt_registry_values.h"
#include "outlook_program.h"
#include "panel_fixture.h"
#include "request_probe_run.h"
#include "ui/cross_process.h"

namespace {

constexpr char kJose[] = "Jos\xC3\xA9 N\xC3\xBA\xC3\xB1\x65z";    // José Núñez
constexpr char kCafe[] = "Caf\xC3\xA9 M\xC3\xBCller";             // Café Müller
constexpr char kEmile[] = "\xC3\x89mile Zola";                    // Émile Zola
constexpr char kEditions[] = "\xC3\x89\x64itions Charpentier";    // Éditions Charpentier
constexpr char kZoe[] = "Zo\xC3\xAB \xC3\x86r\xC3\xB8";           // Zoë Ærø
constexpr char kAngstrom[] = "\xC3\x85ngstr\xC3\xB6m AB";         // Ångström AB
constexpr char kChen[] = "\xE9\x99\x88\xE5\xA4\xA7\xE6\x96\x87";  // three CJK letters

// 140 letters "é" (280 bytes): the list keeps 63 of them (126 bytes), never half of one.
std::string LongName() {
  std::string name;
  for (int i = 0; i < 140; ++i) name += "\xC3\xA9";
  return name;
}
std::string KeptLongName() { return LongName().substr(0, 126); }

class AccentedContactsE2eTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    kt_test::PutRegistryText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Office\\10.0\\Outlook\\InstallRoot",
                             "Path", (root_ / "office").string());
    ActProgram installer;
    installer.Start({"--register"});
    ASSERT_EQ(0, installer.Stop());
    // This process takes its window slot in this test's runtime folder.
    kt::ui::StopCrossProcessMessages();
    ASSERT_TRUE(kt::ui::StartCrossProcessMessages());
  }
  void TearDown() override {
    outlook_.Kill();
    act_.Kill();
    kt::ui::StopCrossProcessMessages();
    PanelTest::TearDown();
  }

  // The add-in's "add to call list" with contacts selected in Outlook's main window.
  void AddOutlookSelection() { EXPECT_EQ("reply 1", RunRequestProbe(ui(), {"cmd=30", "source=1"})); }
  // ACT!'s contact list with its contacts selected, imported.
  void AddActSelection(CDialout& panel) { panel.LoadActContacts(); }

  // Every row of the call list as "name | company", sorted.
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (int row = 0; row < parties().GetCount(); ++row) {
      std::string name;
      std::string company;
      parties().GetName(row, name);
      parties().GetCompany(row, company);
      rows.push_back(name + " | " + company);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  OutlookProgram outlook_;
  ActProgram act_;
};

TEST_F(AccentedContactsE2eTest, NamesBeyondAsciiAreImportedWholeOnceAcrossARestart) {
  ASSERT_TRUE(outlook_.Start({"--store", (root_ / "outlook.sqlite").string()}));
  ASSERT_TRUE(act_.Start({"--store", (root_ / "act.sqlite").string()}));
  const std::string jose =
      outlook_.Command(std::string("add-contact FullName=\"") + kJose + "\" CompanyName=\"" + kCafe +
                       "\" BusinessTelephoneNumber=\"(212) 555-0101\" Email1Address="
                       "jos\xC3\xA9@example.com");
  const std::string emile =
      outlook_.Command(std::string("add-contact FullName=\"") + kEmile + "\" CompanyName=\"" + kEditions +
                       "\" MobileTelephoneNumber=\"(212) 555-0102\"");
  const std::string longer = outlook_.Command("add-contact FullName=\"" + LongName() +
                                              "\" BusinessTelephoneNumber=\"(212) 555-0103\"");
  ASSERT_EQ("", outlook_.Command("select " + jose + " " + emile + " " + longer));
  const std::string zoe =
      act_.Command(std::string("contact 26=\"") + kZoe + "\" 25=\"" + kAngstrom + "\" 35=2125550104");
  const std::string chen = act_.Command(std::string("contact 26=") + kChen + " 35=2125550105");
  // The same person as in Outlook: one party.
  const std::string act_jose =
      act_.Command(std::string("contact 26=\"") + kJose + "\" 25=\"" + kCafe + "\" 35=2125550101");
  ASSERT_EQ("ok", act_.Command("view list"));
  ASSERT_EQ("ok", act_.Command("select list " + zoe + " " + chen + " " + act_jose));

  std::vector<std::string> listed = {
      std::string(kJose) + " | " + kCafe,
      std::string(kEmile) + " | " + kEditions,
      KeptLongName() + " | ",
      std::string(kZoe) + " | " + kAngstrom,
      std::string(kChen) + " | ",
  };
  std::sort(listed.begin(), listed.end());

  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    ui().Advance(kt::client::kDeferredStartMs);  // the deferred start loads the list file
    AddOutlookSelection();
    AddActSelection(panel);
    EXPECT_EQ(listed, Rows()) << Log();
    EXPECT_NE(std::string::npos, Log().find(std::string("Successfully added contact to call list [") +
                                            kEmile + " | " + kEditions + "]"));
    // The long name is logged as the list keeps it: never half a letter.
    EXPECT_NE(std::string::npos,
              Log().find("Successfully added contact to call list [" + KeptLongName() + " | ]"))
        << Log();
    EXPECT_EQ(std::string::npos, Log().find("Couldn't add contact")) << Log();

    // After a call, the entries written back into both hosts name the party whole.
    const int row = parties().FindParty(kJose, kCafe);
    ASSERT_LE(0, row);
    parties().SetStartSecs(row, 75);
    main.m_settings.m_nDefaultContactMgr = 0;
    panel.WriteOutlookJournal(row, 1);
    main.m_settings.m_nDefaultContactMgr = 1;
    panel.WriteActCallNote(row, 1);
  });
  const std::string outlook_dump = outlook_.Dump();
  EXPECT_NE(std::string::npos, outlook_dump.find(std::string("Body \"Call made to ") + kJose +
                                                 " (2125550101)\\r\\nCall Duration: "))
      << outlook_dump;
  EXPECT_NE(std::string::npos, outlook_dump.find("    link " + jose + "\n")) << outlook_dump;
  const std::string act_dump = act_.Dump();
  EXPECT_NE(std::string::npos, act_dump.find(" contact=" + act_jose + " kind=1\n")) << act_dump;
  EXPECT_NE(std::string::npos, act_dump.find("Call made to: 2125550101")) << act_dump;

  // Started again on its list file, the client lists the same parties, and
  // a second import of both selections adds none of them again.
  RunPanel([&](CTessarovalDlg&, CDialout& panel) {
    ui().Advance(kt::client::kDeferredStartMs);
    ASSERT_TRUE(panel.GroupItemsLoaded());
    EXPECT_EQ(listed, Rows());
    AddOutlookSelection();
    AddActSelection(panel);
    EXPECT_EQ(listed, Rows()) << Log();
  });
}

// A company (or a first e-mail address) with a control character (U+0085)
// cannot be kept by the list file: the contact is added without it, from
// either host, and a box names what was left out, as one names a name that
// keeps a contact out. The call list, the file and the next start agree.
TEST_F(AccentedContactsE2eTest, ACompanyThatCannotBeKeptIsLeftOutWithAWord) {
  constexpr char kNel[] = "\xC2\x85";
  ASSERT_TRUE(outlook_.Start({"--store", (root_ / "outlook.sqlite").string()}));
  ASSERT_TRUE(act_.Start({"--store", (root_ / "act.sqlite").string()}));
  const std::string ann = outlook_.Command(
      std::string("add-contact FullName=\"Ann Lee\" CompanyName=\"Acme") + kNel +
      "Inc\" BusinessTelephoneNumber=\"(212) 555-0111\" Email1Address=\"ann" + kNel + "@example.com\"");
  ASSERT_EQ("", outlook_.Command("select " + ann));
  const std::string bob =
      act_.Command(std::string("contact 26=\"Bob Ray\" 25=\"Beta") + kNel + "Co\" 35=2125550112");
  ASSERT_EQ("ok", act_.Command("view list"));
  ASSERT_EQ("ok", act_.Command("select list " + bob));

  const std::vector<std::string> listed = {"Ann Lee | ", "Bob Ray | "};
  RunPanel([&](CTessarovalDlg&, CDialout& panel) {
    ui().Advance(kt::client::kDeferredStartMs);
    ui().script().ExpectBox(
        "Import Contacts",
        "Ann Lee was added without the contact's company and first e-mail address because they are invalid.",
        IDOK);
    AddOutlookSelection();
    ui().script().ExpectBox("Import Contacts",
                            "Bob Ray was added without the contact's company because it is invalid.", IDOK);
    AddActSelection(panel);
    EXPECT_EQ(0u, ui().script().UnusedScript());
    EXPECT_EQ(listed, Rows()) << Log();
    EXPECT_NE(
        std::string::npos,
        Log().find("the contact's company is left out of Bob Ray: it holds characters that cannot be stored"))
        << Log();
  });
  std::ifstream in(kt::client::DataFolder() / "grpitems.dat", std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(std::string::npos, file.find("COMPANY=")) << file;
  EXPECT_EQ(std::string::npos, file.find("EMAIL1=")) << file;

  // The next start lists the same, and a second import adds nobody again.
  RunPanel([&](CTessarovalDlg&, CDialout& panel) {
    ui().Advance(kt::client::kDeferredStartMs);
    ASSERT_TRUE(panel.GroupItemsLoaded());
    EXPECT_EQ(listed, Rows());
    ui().script().ExpectBox("Import Contacts", "", IDOK);
    AddOutlookSelection();
    ui().script().ExpectBox("Import Contacts", "", IDOK);
    AddActSelection(panel);
    EXPECT_EQ(listed, Rows()) << Log();
  });
}

}  // namespace
