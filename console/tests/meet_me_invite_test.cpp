// The Meet-Me invitation read back from the host programs: the e-mail and
// the calendar entry left open in the Outlook host (its dump's inspectors
// with unsaved items) and the message and activity stored by the act
// program, each with the subject and the exact text; ACT! without an e-mail
// system set up.
#include <gtest/gtest.h>

#include <string>

#include "act_host_fixture.h"
#include "act_program.h"
#include "client/MailRoute.h"
#include "kt_dump_quoted.h"
#include "meet_me_fixture.h"
#include "outlook_program.h"

using namespace kt::console;

namespace {

// The exact body the e-mail invitation must carry, every character counted: lines end in \r\n,
// several after a trailing space, and the last line is the same address the fixture puts as
// ServiceURL. It names the Conference ID but never the PIN.
constexpr char kEmailText[] =
    "You are invited to attend a conference call scheduled for: [enter your conference date/time "
    "here]\r\n\r\n"
    "To join the conference:\r\n1. Dial 800-555-0100\r\n2. Enter the Conference ID: 12345678 and press #. "
    "\r\n3. You will be connected to the conference call. \r\n\r\n"
    "If the moderator has not joined the conference call yet, you will be placed on hold, and then connected "
    "automatically when the moderator joins. \r\n\r\n"
    "Note: During the conference call, you can press * 6 to mute / unmute your own line. \r\n\r\n"
    "Tessaroval Reservationless Conferencing \r\nPowered by KelmoTech \r\nhttps://meet.example.net \r\n";
// The exact body of the calendar entry. It differs from the e-mail body in its first sentence and
// in the missing colon after "Conference ID", so a test that got the two bodies swapped fails.
constexpr char kCalendarText[] =
    "You are invited to attend a conference call scheduled for the above date and time.\r\n\r\n"
    "To join the conference:\r\n1. Dial 800-555-0100\r\n2. Enter the Conference ID 12345678 and press #. "
    "\r\n3. You will be connected to the conference call. \r\n\r\n"
    "If the moderator has not joined the conference call yet, you will be placed on hold, and then connected "
    "automatically when the moderator joins. \r\n\r\n"
    "Note: During the conference call, you can press * 6 to mute / unmute your own line. \r\n\r\n"
    "Tessaroval Reservationless Conferencing \r\nPowered by KelmoTech \r\nhttps://meet.example.net \r\n";

// The Meet-Me fixture with a service address and two host programs, the mail host and the act
// program, that every test here may start.
class MeetMeInviteTest : public MeetMeTest {
 protected:
  void SetUp() override {
    MeetMeTest::SetUp();
    // The same address ends both expected invitation texts.
    PutMachine("ServiceURL", "https://meet.example.net");
  }
  // A test stopped by a failed ASSERT leaves its host program running. Killing both here ends them
  // before the base fixture tears the rest down.
  void TearDown() override {
    outlook_.Kill();
    act_.Kill();
    MeetMeTest::TearDown();
  }
  // Logged in, the dialog open, and `button` clicked.
  void Invite(UINT button, int mail_route, int contact_manager) {
    // One panel run: it logs in with ID 12345678, sets both sending settings, opens the dialog and
    // clicks `button`. The dialog must still be up afterwards, because sending an invitation does
    // not close it.
    RunPanel([&](CTessarovalDlg& main, CDialout&) {
      LogIn(main, "12345678");
      // Both settings are set on every call. Email follows the mail route and Calendar follows the
      // contact manager, so only one of the two matters per button.
      main.m_nMailVia = mail_route;
      main.m_settings.m_nDefaultContactMgr = contact_manager;
      Open(main);
      ASSERT_TRUE(ui().Click(Dialog(), static_cast<int>(button)));
      EXPECT_TRUE(Shown());
    });
  }
  // The act program is run once with --register, and that run must exit with 0 before the serving
  // instance starts on its own store under the test's root.
  bool StartAct() {
    ActProgram installer;
    installer.Start({"--register"});
    if (installer.Stop() != 0) return false;
    return act_.Start({"--store", (root_ / "act.sqlite").string()});
  }

  OutlookProgram outlook_;
  ActProgram act_;
};

TEST_F(MeetMeInviteTest, OutlookOpensANewMailAndAppointmentWithTheInvitation) {
  // This marks Outlook as installed. The client checks for it before it tries to send.
  kt_test::PutRegistryText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Office\\10.0\\Outlook\\InstallRoot",
                           "Path", (root_ / "office").string());
  ASSERT_TRUE(outlook_.Start({"--store", (root_ / "outlook.sqlite").string()}));
  // The settings are crossed on purpose. Email goes by mail route kMailViaOutlook, and Calendar
  // goes by contact manager 0 even though its mail route names the act program. Both items must
  // therefore land in the Outlook host.
  Invite(IDC_MEETME_EMAIL, kt::client::kMailViaOutlook, 1);
  Invite(IDC_MEETME_CALENDAR, kt::client::kMailViaAct, 0);
  const std::string dump = outlook_.Dump();
  const std::size_t mail = dump.find("item=unsaved \"IPM.Note\"");
  const std::size_t appointment = dump.find("item=unsaved \"IPM.Appointment\"");
  ASSERT_NE(std::string::npos, mail) << dump;
  ASSERT_NE(std::string::npos, appointment) << dump;
  // The mail is dumped before the appointment. Without this order the length appointment - mail
  // would wrap around, and the two field blocks below would be cut wrongly.
  ASSERT_LT(mail, appointment) << dump;
  // The text between the two markers belongs to the mail, and everything from the second marker on
  // belongs to the appointment. Each subject and body is therefore checked against its own item.
  const std::string mail_fields = dump.substr(mail, appointment - mail);
  const std::string appointment_fields = dump.substr(appointment);
  EXPECT_NE(std::string::npos, mail_fields.find("  Subject \"Conference Call\"\n")) << dump;
  EXPECT_NE(std::string::npos, mail_fields.find("  Body " + Quoted(kEmailText) + "\n")) << dump;
  EXPECT_NE(std::string::npos, appointment_fields.find("  Subject \"Conference Call\"\n")) << dump;
  EXPECT_NE(std::string::npos, appointment_fields.find("  Body " + Quoted(kCalendarText) + "\n")) << dump;
  // The PIN is 5678, the ID's last four digits. In these texts the Conference ID 12345678 is
  // always followed by " and press", never by a line break. So "5678" before an escaped \r\n could
  // only be a PIN line.
  EXPECT_EQ(std::string::npos, dump.find("5678\\r\\n")) << "the PIN is in no invitation";
  // The host must exit cleanly, with status 0, after serving both items.
  EXPECT_EQ(0, outlook_.Stop());
}

TEST_F(MeetMeInviteTest, ActStoresTheMessageAndTheActivity) {
  ASSERT_TRUE(StartAct());
  // This sets up an e-mail user in the act program. Without one, Email shows the error box that
  // the third test expects.
  ASSERT_EQ("ok", act_.Command("user \"Internet Mail\""));
  // Crossed again: Email uses mail route kMailViaAct, and Calendar uses contact manager 1. Both
  // records must land in the act program.
  Invite(IDC_MEETME_EMAIL, kt::client::kMailViaAct, 0);
  Invite(IDC_MEETME_CALENDAR, kt::client::kMailViaOutlook, 1);
  const std::string dump = act_.Dump();
  // In the act dump, the message's field 1 holds the subject and field 2 the body, each on its own
  // line.
  EXPECT_NE(std::string::npos, dump.find("\n  1=\"Conference Call\"\n  2=" + Quoted(kEmailText) + "\n"))
      << dump;
  const std::size_t activity = dump.find("activity A");
  ASSERT_NE(std::string::npos, activity) << dump;
  // The search starts at the activity's heading, so fields 27, 40 and 45 must sit in the
  // activity's block and not anywhere earlier in the dump.
  EXPECT_NE(
      std::string::npos,
      dump.find("\n  27=\"Conference Call\"\n  40=\"\"\n  45=" + Quoted(kCalendarText) + "\n", activity))
      << dump;
}

TEST_F(MeetMeInviteTest, ActWithoutAnEmailSystemSaysSoAndWithoutADatabaseStaysSilent) {
  ASSERT_TRUE(StartAct());
  RunPanel([&](CTessarovalDlg& main, CDialout&) {
    LogIn(main, "12345678");
    main.m_nMailVia = kt::client::kMailViaAct;
    main.m_settings.m_nDefaultContactMgr = 1;
    Open(main);
    // No e-mail user is set up yet, so the click must show this error box.
    ClickExpectingBox(IDC_MEETME_EMAIL, "Email Invitation",
                      "Please set up an email system in ACT! before using this feature.", MB_ICONERROR);
    ASSERT_EQ("ok", act_.Command("user \"Internet Mail\""));
    // Even with a user set up, after unload neither button may show a box or store anything. The
    // box count is taken before the two clicks and compared after them.
    ASSERT_EQ("ok", act_.Command("unload"));
    const std::size_t boxes = ui().script().Boxes().size();
    ASSERT_TRUE(ui().Click(Dialog(), IDC_MEETME_EMAIL));
    ASSERT_TRUE(ui().Click(Dialog(), IDC_MEETME_CALENDAR));
    EXPECT_EQ(boxes, ui().script().Boxes().size());
  });
  const std::string dump = act_.Dump();
  // Neither click left a message or an activity in the store.
  EXPECT_EQ(std::string::npos, dump.find("message ")) << dump;
  EXPECT_EQ(std::string::npos, dump.find("activity ")) << dump;
}

TEST_F(MeetMeInviteTest, ActEmailViewSendsAsTheUserWhoseEmailIsSetUpCaseAndAll) {
  ASSERT_TRUE(StartAct());  // a program "act" runs; the objects are this process's
  // These host objects live in this test process with their own store. The message is looked for
  // there, not in the act program's dump.
  ActHostObjects objects((root_ / "objects.sqlite").string());
  ASSERT_EQ("ok", objects.Script("user \"Internet Mail\""));
  // This name differs from the one set up only in letter case.
  objects.host().email_user = "internet mail";
  Invite(IDC_MEETME_EMAIL, kt::client::kMailViaAct, 1);
  // After the invitation, the host's e-mail user reads back exactly as it was set up, "Internet
  // Mail", and not in the lower case put just before.
  EXPECT_EQ("Internet Mail", objects.host().email_user);
  EXPECT_NE(std::string::npos, objects.Dump().find("\n  1=\"Conference Call\"\n")) << objects.Dump();
}

}  // namespace
