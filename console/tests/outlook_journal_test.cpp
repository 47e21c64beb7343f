// The Outlook journal entry a party's call leaves, written by the real panel
// into the Outlook host's store in this process and read back from the
// host's dump: subject, body, times and duration, the recording section and
// its attachment, and the link to the party's contact.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "client/TessarovalApp.h"
#include "console/RecDlg.h"
#include "outlook_fixture.h"
#include "record_answer.h"
#include "win32/clock.h"

using namespace kt::console;
using namespace kt::client;
using kt::outlookhost::Quote;

namespace {

// The dump's journal entries, each as its lines from "item" on.
std::vector<std::string> JournalEntries(const std::string& dump) {
  // Scans the dump line by line: a line starting with two blanks and "item " opens an item, and a
  // line indented four blanks continues it. Only items whose opening line contains the quoted
  // "IPM.Activity" are collected, so contacts and other items in the dump are skipped.
  std::vector<std::string> entries;
  std::istringstream in(dump);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    // Each new item line resets `inside`, so an activity entry ends as soon as the next item
    // begins, whatever that item's type.
    if (line.rfind("  item ", 0) == 0) {
      inside = line.find("\"IPM.Activity\"") != std::string::npos;
      if (inside) entries.emplace_back();
    } else if (line.rfind("    ", 0) != 0) {
      inside = false;
    }
    // The opening item line itself is kept, because `inside` was just set for it. `entries` is
    // never empty here, since `inside` only becomes true right after an entry is added.
    if (inside) entries.back() += line + "\n";
  }
  return entries;
}

// Second-resolution local time in the form the test expects for the entry's Start and End values.
std::string LocalText(std::time_t when) {
  const std::tm local = kt::clock::LocalTime(when);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

}  // namespace

class OutlookJournalTest : public OutlookPanelTest {};

// One panel write per case. The cases vary the call's length, whether it completed, the REC flag,
// the party's name and company, and its extension, and each checks the resulting entry's fields.
TEST_F(OutlookJournalTest, EachCallLeavesAnEntryWithItsTextsTimesAndLink) {
  const std::string ann = AddContact("FullName=\"Ann Lee\" FirstName=Ann LastName=Lee CompanyName=Acme");
  const std::string solo = AddContact("CompanyName=Solo");
  struct Case {
    const char* label;
    const char* name;
    const char* company;
    int seconds;
    int completed;
    int rec;
    std::string subject;
    std::string duration;  // the Duration field (minutes)
    std::string body;
    bool attachment;
    std::string link;  // EntryID, or "" for none
    const char* extension = "";
  };
  // Expected values from the table: completed calls of 5, 59 and 61 seconds give a Duration of
  // "1", 120 seconds gives "2", and 25 hours gives "1500". For 25 hours the body's clock text
  // reads 01:00:00. An attempted call gives "0" and a bracketed zero time.
  const Case cases[] = {
      {"completed, 59 seconds", "Ann Lee", "Acme", 59, 1, 0, "[Tessaroval Desktop] Call Completed", "1",
       "Call made to Ann Lee (2125550100)\r\nCall Duration: 00:00:59", false, ann},
      {"completed, 25 hours", "Ann Lee", "Acme", 25 * 3600, 1, 0, "[Tessaroval Desktop] Call Completed",
       "1500", "Call made to Ann Lee (2125550100)\r\nCall Duration: 01:00:00", false, ann},
      {"attempted with REC set: no recording section", "Ann Lee", "Acme", 30, 0, 1,
       "[Tessaroval Desktop] Call Attempted", "0",
       "Call made to Ann Lee (2125550100)\r\nCall Duration: [00:00:00]", false, ann},
      {"recorded without a recording name", "Ann Lee", "Acme", 61, 1, 1,
       "[Tessaroval Desktop] Call Completed", "1",
       "Call made to Ann Lee (2125550100)\r\nCall Duration: 00:01:01\r\nCall Recording Id: "
       "<unspecified>\r\n\r\n ",
       true, ann},
      {"name equal to the company: written and searched as the company", "Solo", "Solo", 120, 1, 0,
       "[Tessaroval Desktop] Call Completed", "2",
       "Call made to Solo (2125550100)\r\nCall Duration: 00:02:00", false, solo},
      {"no such contact: written without a link", "Zed Nobody", "None", 5, 1, 0,
       "[Tessaroval Desktop] Call Completed", "1",
       "Call made to Zed Nobody (2125550100)\r\nCall Duration: 00:00:05", false, ""},
      {"an extension follows the number without a blank", "Ann Lee", "Acme", 10, 1, 0,
       "[Tessaroval Desktop] Call Completed", "1",
       "Call made to Ann Lee (2125550100Ext. 42)\r\nCall Duration: 00:00:10", false, ann, "42"},
  };
  // Incremented per case, so each case adds a party record with its own data id.
  int data_id = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case starts its own client run.
    RunPanel([&](CTessarovalDlg&, CDialout& panel) {
      const int row = AddParty(++data_id, c.name, kPartyOff, c.company);
      // The party's start seconds become the expected gap between Start and End.
      parties().SetStartSecs(row, c.seconds);
      parties().SetRecFlag(row, c.rec);
      // The extension goes on the default number. The "extension" case expects "2125550100Ext. 42"
      // in the body.
      panel.Store().SetDefaultNumber(panel.Store().FindByDataId(data_id), "2125550100", c.extension);
      // Entries are counted before the write, so entries already present in the store's dump do
      // not disturb the check.
      const std::size_t before = JournalEntries(Dump()).size();
      // Read just before the write. It is the expected End, and `now - c.seconds` is the expected
      // Start.
      const std::time_t now = kt::clock::Time();
      panel.WriteOutlookJournal(row, c.completed);

      const std::vector<std::string> entries = JournalEntries(Dump());
      // Exactly one new entry per write.
      ASSERT_EQ(before + 1, entries.size());
      const std::string& entry = entries.back();
      EXPECT_NE(std::string::npos, entry.find("Type \"Phone Call\"\n")) << entry;
      EXPECT_NE(std::string::npos, entry.find("Subject " + Quote(c.subject) + "\n")) << entry;
      EXPECT_NE(std::string::npos, entry.find("Body " + Quote(c.body) + "\n")) << entry;
      EXPECT_NE(std::string::npos, entry.find("Duration " + Quote(c.duration) + "\n")) << entry;
      // Only completed calls carry times. An attempted call must have no Start line at all.
      if (c.completed) {
        EXPECT_NE(std::string::npos, entry.find("Start " + Quote(LocalText(now - c.seconds)) + "\n"))
            << entry;
        EXPECT_NE(std::string::npos, entry.find("End " + Quote(LocalText(now)) + "\n")) << entry;
      } else {
        EXPECT_EQ(std::string::npos, entry.find("Start \"")) << entry;
      }
      // The one expected attachment line: the install directory's viewrec.qvc, type 1, position
      // 1000, shown as "Listen to Recordings".
      const std::string attachment = "attachment " + Quote(InstallFilePath("viewrec.qvc")) +
                                     " type=1 position=1000 name=" + Quote("Listen to Recordings") + "\n";
      // Together with the next check: when an attachment is expected it is exactly this line, and
      // otherwise the entry has no attachment of any kind. So the attempted case with REC set must
      // stay without one.
      EXPECT_EQ(c.attachment, entry.find(attachment) != std::string::npos) << entry;
      EXPECT_EQ(c.attachment, entry.find("attachment ") != std::string::npos) << entry;
      // An empty link means the party matched no contact, so no link line may appear. The Solo
      // case must link to the contact that has only a company.
      if (c.link.empty()) {
        EXPECT_EQ(std::string::npos, entry.find("link ")) << entry;
      } else {
        EXPECT_NE(std::string::npos, entry.find("link " + c.link + "\n")) << entry;
      }
    });
  }
}

// With contact manager 1 as the default, nothing is written to Outlook. Once multiple contact
// managers are enabled, the same call writes one entry.
TEST_F(OutlookJournalTest, NoEntryWhenAnotherManagerIsTheDefaultUnlessBothAreUsed) {
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    const int row = AddParty(1, "Ann Lee", kPartyOff, "Acme");
    parties().SetStartSecs(row, 10);
    main.m_settings.m_nDefaultContactMgr = 1;
    panel.WriteOutlookJournal(row, 1);
    // Reads the whole dump, so this also proves no entry existed before.
    EXPECT_TRUE(JournalEntries(Dump()).empty());
    main.m_settings.m_bMultContactMgrs = 1;
    panel.WriteOutlookJournal(row, 1);
    EXPECT_EQ(1u, JournalEntries(Dump()).size());
  });
}

// A call recorded under a name typed into the real recording dialog: the
// name the service acknowledged reaches the entry when the party's call ends,
// even after the recording was stopped and the dialog opened and cancelled.
TEST_F(OutlookJournalTest, TheRecordingsNameReachesTheEntry) {
  // The contact the entry is expected to link to.
  AddContact("FullName=\"Ann Lee\" FirstName=Ann LastName=Lee CompanyName=Acme");
  RegisterRecDlgResources();
  // Swaps in the real recording dialog, so clicking Record opens the "Start Recording" window
  // found below.
  parts_.recording = [](CTessarovalDlg& main) -> std::unique_ptr<RecordingDialogPart> {
    return std::make_unique<RecDlg>(main);
  };
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    // The answers posted below pass 12, the same value set here as the session id.
    SetConnectionState(kStateLoggedIn);
    main.m_settings.m_nDefaultContactMgr = 0;  // Outlook
    main.m_nSessionId = 12;
    const int row = AddParty(1, "Ann Lee", kPartyOn, "Acme");
    panel.Store().SetDefaultNumber(panel.Store().FindByDataId(1), "2125550100", "");
    parties().SetStartSecs(row, 61);
    panel.SetIdleButtons();
    ASSERT_TRUE(ui().Click(panel_window(), IDC_RECORD));
    const HWND dialog = ::FindWindowA(nullptr, "Start Recording");
    // The name includes "&" and blanks, so the check below also shows they pass through unchanged.
    ASSERT_TRUE(ui().SetText(dialog, IDC_RECORDING_NAME, "Q3 & budget"));
    ASSERT_TRUE(ui().Click(dialog, IDOK));
    // Start and stop each take effect only after the posted answer is processed, which
    // RunUntilIdle does.
    PostRecordAnswer(panel.Session(), 1, 12);
    ui().RunUntilIdle();
    ASSERT_TRUE(panel.IsRecording()) << Log();
    ASSERT_TRUE(ui().Click(panel_window(), IDC_STOP_RECORD));
    PostRecordAnswer(panel.Session(), 0, 12);
    ui().RunUntilIdle();
    ASSERT_FALSE(panel.IsRecording()) << Log();
    // Opening the dialog again and dismissing it with Escape brings up the expected "Recording has
    // been cancelled" box. That box is answered with OK by the script registered just before the
    // key press.
    ASSERT_TRUE(ui().Click(panel_window(), IDC_RECORD));
    ui().script().ExpectBox("Call Recording", "Recording has been cancelled", IDOK);
    ui().PressKey(VK_ESCAPE);

    // The entry here is written by the panel's own handling of the status change, not by a direct
    // WriteOutlookJournal call.
    SetStatus(parties().FindByDataId(1), kPartyOff);  // the call ends: its entry follows
    ui().RunUntilIdle();
    const std::vector<std::string> entries = JournalEntries(Dump());
    ASSERT_EQ(1u, entries.size());
    // The dump quotes the body, so the name's quotes and the line break appear escaped. The name
    // comes from the first recording, even after the cancelled second dialog.
    EXPECT_NE(std::string::npos, entries[0].find("Call Recording Id: \\\"Q3 & budget\\\" \\r\\n"))
        << entries[0];
    // A recorded call carries the attachment line.
    EXPECT_NE(std::string::npos, entries[0].find("attachment ")) << entries[0];
  });
}
