// The Meet-Me dialog on the real panel inside the real main window: opening
// and closing, the columns, the instructions and the row in their three
// states, the PIN from the saved passcode, dialling the conference line, and
// the warnings of Email and Calendar where there is no way to send.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "meet_me_fixture.h"

using namespace kt::console;
using kt::client::kPartyDialing;
using kt::client::kPartyOff;
using kt::client::kPartyOn;

namespace {

// The dial case below stores this line's digits, 8005550100, as the conference line's default
// number.
constexpr char kLine[] = "800-555-0100";  // the installation's default Meet-Me number

// This builds the expected steps text. For ("12345678", "5678") it names the line twice, the ID
// twice and the PIN once, and ends in ". " with a trailing space. Text(IDC_MEETME_STEPS) must
// match it character for character.
std::string Steps(const std::string& id, const std::string& pin) {
  return std::string("At your predetermined time, your participants will call ") + kLine +
         ", and enter the Conference ID " + id + ". You will also call " + kLine +
         " and enter the Conference ID " + id +
         ". As the moderator, press * when prompted and enter your pin " + pin + ". ";
}

}  // namespace

TEST_F(MeetMeTest, OpensDisablingTheMainWindowWithItsColumnsAndClosesGivingItBack) {
  RunPanel([&](CTessarovalDlg& main, CDialout&) {
    LogIn(main, "12345678");
    Open(main);
    ASSERT_TRUE(Shown());
    EXPECT_EQ("Schedule a Meet-Me Conference", ui().Text(Dialog()));
    // While the dialog is up, the main window is disabled. Clicking OK below must enable it again.
    EXPECT_FALSE(::IsWindowEnabled(main.m_hWnd));
    EXPECT_FALSE(ui().IsVisible(Dialog(), IDC_MEETME_SETTINGS));
    RECT client{};
    ::GetClientRect(Dialog(), &client);
    // Each column's width is floor(client width × share). With a client 400 wide, the widths are
    // 120, 112 and 108. The three shares add up to 0.85 of the width, not the whole width.
    const double w = client.right - client.left;
    const char* const headers[] = {"Conference Line", "Conference ID", "PIN"};
    const double shares[] = {0.3, 0.28, 0.27};
    for (int column = 0; column < 3; ++column) {
      char text[64] = {};
      LVCOLUMNA info{};
      info.mask = LVCF_TEXT;
      info.pszText = text;
      // The buffer size is passed so that the header text is cut at 63 characters and a
      // terminator, never longer.
      info.cchTextMax = sizeof text;
      ASSERT_TRUE(::SendMessageA(List(), LVM_GETCOLUMNA, static_cast<WPARAM>(column),
                                 reinterpret_cast<LPARAM>(&info)));
      EXPECT_STREQ(headers[column], text);
      EXPECT_EQ(static_cast<int>(std::floor(w * shares[column])),
                static_cast<int>(::SendMessageA(List(), LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0)));
    }
    ASSERT_TRUE(ui().Click(Dialog(), IDOK));
    EXPECT_FALSE(Shown());
    EXPECT_TRUE(::IsWindowEnabled(main.m_hWnd));
    // Shown again, the same dialog with the instructions filled anew.
    CMeetMe* first = meet_me_;
    Open(main);
    EXPECT_EQ(first, meet_me_);
    EXPECT_TRUE(Shown());
    EXPECT_EQ(Steps("12345678", "5678"), Text(IDC_MEETME_STEPS));
  });
}

TEST_F(MeetMeTest, InstructionsAndRowInTheirThreeStates) {
  struct Case {
    const char* label;
    // The connection state. Only kStateLoggedIn shows the ID. Every other value, including 2
    // (connecting), gets the log-in prompt.
    int state;
    const char* conference_id;
    std::string instructions;
    std::string steps;
    std::string row[3];
  };
  const Case cases[] = {
      {"logged in with an ID",
       kt::client::kStateLoggedIn,
       "12345678",
       std::string("To conduct a scheduled conference, distribute the toll-free conference line ") + kLine +
           ", the Conference ID 12345678, and your predetermined time to your participants in advance. ",
       Steps("12345678", "5678"),
       {kLine, "12345678", "5678"}},
      {"logged in without an ID",
       kt::client::kStateLoggedIn,
       "",
       "There was an error retrieving your Conference ID. ",
       "",
       {"", "", ""}},
      {"logged out",
       0,
       "12345678",
       "You must log in to view your Meet-Me Code. ",
       "",
       {"Please Log In", "", ""}},
      {"connecting counts as logged out",
       2,
       "12345678",
       "You must log in to view your Meet-Me Code. ",
       "",
       {"Please Log In", "", ""}},
  };
  RunPanel([&](CTessarovalDlg& main, CDialout&) {
    LogIn(main, "12345678");
    Open(main);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.label);
      // The state is set before SetInstructions because the texts and the row are chosen from it
      // when they are written. They do not change on their own afterwards.
      SetConnectionState(c.state);
      meet_me_->SetInstructions(c.conference_id, main.m_settings.m_szMeetMeDnis, 1);
      EXPECT_EQ(c.instructions, Text(IDC_MEETME_INSTRUCTIONS));
      EXPECT_EQ(c.steps, Text(IDC_MEETME_STEPS));
      // In every state the list keeps exactly one row. When there is nothing to show, its cells
      // are empty or read "Please Log In".
      ASSERT_EQ(1, Rows());
      for (int column = 0; column < 3; ++column) EXPECT_EQ(c.row[column], Cell(0, column)) << column;
    }
  });
}

TEST_F(MeetMeTest, PinIsTheLastFourCharactersOfTheSavedPasscode) {
  struct Case {
    const char* passcode;
    // The ID keeps at most the passcode's first ten characters. The PIN is the passcode's last
    // four characters, or all of them if there are fewer. So "12345678901234" gives the ID
    // 1234567890 and the PIN 1234, not the ID's own tail 7890.
    const char* conference_id;  // derived from the passcode by the main window
    const char* pin;
  };
  const Case cases[] = {
      {"987654321", "987654321", "4321"},
      {"1234", "1234", "1234"},
      {"123", "123", "123"},
      {"12345678901234", "1234567890", "1234"},
  };
  RunPanel([&](CTessarovalDlg& main, CDialout&) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.passcode);
      LogIn(main, c.passcode);
      Open(main);
      EXPECT_EQ(c.conference_id, Cell(0, 1));
      EXPECT_EQ(c.pin, Cell(0, 2));
      EXPECT_EQ(Steps(c.conference_id, c.pin), Text(IDC_MEETME_STEPS));
      // The dialog is closed before the next case logs in with another passcode and opens it
      // again.
      ASSERT_TRUE(ui().Click(Dialog(), IDOK));
    }
  });
  // No PIN of the cases may appear in the log. "4321" is checked as the sample.
  EXPECT_FALSE(Logged("4321")) << "the PIN is shown on screen only";
}

TEST_F(MeetMeTest, DialPutsTheConferenceLineOnTheCallListAndDialsItUnlessConnected) {
  struct Case {
    const char* label;
    // This is the conference line's status on the call list before Dial is clicked. The digits 0
    // means the line is not on the list.
    int listed_status;  // 0: not on the call list
    bool other_dialing;
    bool selected;
    int dials;
  };
  const Case cases[] = {
      {"not listed: added, selected and dialled", 0, false, true, 1},
      {"listed and connected: only selected", kPartyOn, false, true, 0},
      {"listed and idle: selected and dialled", kPartyOff, false, true, 1},
      {"another party dialling: added only", 0, true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
      if (c.listed_status) {
        // The conference line is already listed here, with the status given by the case and the
        // line's digits as its default number.
        AddParty(50, kConferenceLineParty, c.listed_status, "");
        panel.Store().SetDefaultNumber(panel.Store().FindByDataId(50), "8005550100", "");
      }
      // Another party that is dialling blocks the new dial, and it also keeps the added line from
      // being selected.
      if (c.other_dialing) AddParty(51, "Ann", kPartyDialing);
      LogIn(main, "12345678");
      Open(main);
      ASSERT_TRUE(ui().Click(Dialog(), IDC_MEETME_DIAL));
      // Dial closes the dialog in every case below, and it gives the main window back.
      EXPECT_FALSE(Shown());
      EXPECT_TRUE(::IsWindowEnabled(main.m_hWnd));
      const int row = parties().FindParty(kConferenceLineParty, "");
      ASSERT_GE(row, 0);
      // The conference line may appear exactly once. When it is already listed, Dial must reuse
      // that row and not add a second one.
      EXPECT_EQ(1, [&] {
        int n = 0;
        for (int r = 0; r < parties().GetCount(); ++r) {
          std::string name;
          parties().GetName(r, name);
          n += name == kConferenceLineParty;
        }
        return n;
      }());
      EXPECT_EQ(c.selected, (parties().GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED) != 0);
      // A line that is connected is never dialled again. A line that is idle or new is dialled
      // once, unless another party is dialling.
      EXPECT_EQ(c.dials, counting_->dials);
      const GroupItem& record = panel.Store().Item(panel.Store().FindByDataId(parties().GetDataId(row)));
      EXPECT_EQ("8005550100", record.def);
      // Only a newly added line gets the work number and the dial pad group. A listed one keeps
      // its own record, whose default number was set above.
      if (!c.listed_status) {
        EXPECT_EQ("8005550100", record.work1);
        EXPECT_EQ(kGroupDialPad, record.groups);
      }
    });
  }
}

TEST_F(MeetMeTest, DialDoesNothingWithoutALineAndAConferenceId) {
  RunPanel([&](CTessarovalDlg& main, CDialout&) {
    LogIn(main, "12345678");
    Open(main);
    // This rewrites the dialog with an empty Conference ID. Dial then has nothing to call and
    // leaves both the dialog and the call list as they were.
    meet_me_->SetInstructions("", main.m_settings.m_szMeetMeDnis, 1);  // no Conference ID
    ASSERT_TRUE(ui().Click(Dialog(), IDC_MEETME_DIAL));
    EXPECT_TRUE(Shown());
    EXPECT_LT(parties().FindParty(kConferenceLineParty, ""), 0);
    EXPECT_EQ(0, counting_->dials);
  });
}

TEST_F(MeetMeTest, EmailAndCalendarWarnWhereThereIsNoWayToSend) {
  struct Case {
    const char* label;
    UINT button;
    int state;
    int route;  // the mail route for Email, the contact manager for Calendar
    bool outlook_installed;
    const char* caption;
    const char* text;  // nullptr: nothing is shown
    UINT icon;
  };
  // Outlook is installed from the first case that wants it on.
  const Case cases[] = {
      {"email, Outlook not installed: silent", IDC_MEETME_EMAIL, kt::client::kStateLoggedIn, 0, false, "",
       nullptr, 0},
      {"calendar, Outlook not installed: silent", IDC_MEETME_CALENDAR, kt::client::kStateLoggedIn, 0, false,
       "", nullptr, 0},
      {"email, logged out", IDC_MEETME_EMAIL, 0, 0, true, "Email Invitation",
       "Please log in to retrieve your Conference ID before creating your email invitation.", MB_ICONWARNING},
      {"calendar, logged out", IDC_MEETME_CALENDAR, 0, 0, true, "Calendar Scheduling",
       "Please log in to retrieve your Conference ID before attempting to schedule this conference.",
       MB_ICONWARNING},
      {"email, unsupported mail program", IDC_MEETME_EMAIL, kt::client::kStateLoggedIn, -1, true,
       "Email Invitation",
       "Sorry, but your default email client is not supported.\n\n This feature requires Microsoft Outlook "
       "2000 or later or ACT! 5.0 or later.",
       MB_ICONWARNING},
      {"calendar, no contact manager", IDC_MEETME_CALENDAR, kt::client::kStateLoggedIn, -1, true,
       "Calendar Scheduling",
       "Sorry, but your default PIM is not supported.\n\n This feature requires Microsoft Outlook 2000 or "
       "later or ACT! 5.0 or later.",
       MB_ICONWARNING},
      {"email, Outlook not serving", IDC_MEETME_EMAIL, kt::client::kStateLoggedIn, 0, true,
       "Email Invitation", "Please launch Microsoft Outlook before creating your email invitation",
       MB_ICONERROR},
      {"calendar, Outlook not serving", IDC_MEETME_CALENDAR, kt::client::kStateLoggedIn, 0, true,
       "Calendar Scheduling",
       "Please launch Microsoft Outlook before scheduling this conference on your calendar", MB_ICONERROR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.outlook_installed) {
      kt_test::PutRegistryText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Office\\10.0\\Outlook\\InstallRoot",
                               "Path", (root_ / "office").string());
    }
    RunPanel([&](CTessarovalDlg& main, CDialout&) {
      LogIn(main, "12345678");
      Open(main);
      SetConnectionState(c.state);
      // The same value goes to both settings, and each button reads only its own. A value of -1
      // stands for no supported program, and 0 leads to Outlook.
      main.m_nMailVia = c.route;
      main.m_settings.m_nDefaultContactMgr = c.route;
      // A case without text expects no box at all. The box count before the click is then compared
      // with the count after it.
      if (c.text) {
        ClickExpectingBox(c.button, c.caption, c.text, c.icon);
      } else {
        const std::size_t before = ui().script().Boxes().size();
        ASSERT_TRUE(ui().Click(Dialog(), static_cast<int>(c.button)));
        EXPECT_EQ(before, ui().script().Boxes().size());
      }
      // No warning closes the dialog; it stays up in every case.
      EXPECT_TRUE(Shown());
    });
  }
}
