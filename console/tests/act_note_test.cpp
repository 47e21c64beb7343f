// The ACT! history note after a party's call, read back from the ACT!
// host's database: completed and attempted calls, recorded calls with and
// without a recording name, the contact-list view, the database search, and
// no note where no contact matches.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "act/dispids.h"
#include "act_panel_fixture.h"
#include "client/MainWindowParts.h"
#include "client/TessarovalApp.h"
#include "win32/dialog.h"

namespace {

namespace dispid = kt::act::dispid;

struct RecordingDialog : kt::client::RecordingDialogPart {
  std::string name;
  void ResetFields() override {}
  void OnRecordAcknowledged() override {}
  std::string RecordingName() override { return name; }
};

class ActNoteTest : public ActPanelTest {
 protected:
  void SetUp() override {
    ActPanelTest::SetUp();
    static const kt::ui::DialogTemplate recording{
        .id = 286, .caption = "Call Recording", .cx = 200, .cy = 100, .items = {}};
    kt::ui::RegisterDialogTemplates(nullptr, {&recording, 1});
    parts_.recording = [this](CTessarovalDlg&) {
      auto dialog = std::make_unique<RecordingDialog>();
      recording_ = dialog.get();
      return dialog;
    };
    ann_ = Script("contact 26=Ann 25=Acme 35=2125550100");
    bob_ = Script("contact 26=Bob 25=Bolt 35=2125550122");
  }

  // The party's row after a call of `seconds` (recorded or not).
  int CallRow(const std::string& name, const std::string& company, int seconds, bool recorded) {
    const int row = AddParty(++data_id_, name, kt::client::kPartyOff, company);
    parties().SetStartSecs(row, seconds);
    parties().SetRecFlag(row, recorded ? 1 : 0);
    return row;
  }
  // The history entries and attachments of `contact`, as the dump shows them.
  std::string NotesOf(const std::string& contact) {
    std::string notes;
    const std::string dump = Dump();
    std::size_t at = 0;
    while ((at = dump.find(" contact=" + contact, at)) != std::string::npos) {
      const std::size_t start = dump.rfind('\n', at) + 1;
      std::size_t end = dump.find('\n', at);
      while (dump.compare(end + 1, 2, "  ") == 0) end = dump.find('\n', end + 1);
      notes += dump.substr(start, end + 1 - start);
      at = end;
    }
    return notes;
  }

  RecordingDialog* recording_ = nullptr;
  std::string ann_, bob_;
  int data_id_ = 0;
};

TEST_F(ActNoteTest, CompletedAttemptedAndRecordedCalls) {
  const struct {
    const char* what;
    int completed;
    int seconds;
    bool recorded;
    const char* recording;
    const char* note;  // the history entry as the dump shows it
    bool attachment;
  } cases[] = {
      {"completed, 59 s", 1, 59, false, "",
       "kind=1\n  26=\"[Tessaroval Desktop / Call Duration: 00:00:59]\\r\\n\\r\\nDETAILS:\\r\\nCall made to: "
       "2125550100\"\n",
       false},
      {"completed, 25 h, recorded with a name", 1, 90000, true, "Board call",
       "kind=1\n  26=\"[Tessaroval Desktop / Call Duration: 01:00:00]\\r\\n\\r\\nDETAILS:\\r\\nCall made to: "
       "2125550100\\r\\nCall Recording Id: \\\"Board call\\\" \"\n",
       true},
      {"completed, recorded without a name", 1, 61, true, "",
       "kind=1\n  26=\"[Tessaroval Desktop / Call Duration: 00:01:01]\\r\\n\\r\\nDETAILS:\\r\\nCall made to: "
       "2125550100\\r\\nCall Recording Id: <unspecified>\"\n",
       true},
      {"attempted, recording flag set", 0, 0, true, "Board call",
       "kind=0\n  26=\"[Tessaroval Desktop]\\r\\n\\r\\nDETAILS:\\r\\nCall attempted to: 2125550100\"\n",
       false},
  };
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    main.m_settings.m_nDefaultContactMgr = 1;
    ASSERT_TRUE(main.ShowRecDlg());
    int n = 0;
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      const std::string company = "Case" + std::to_string(++n);
      const std::string contact = Script("contact 26=Ann 25=" + company);
      Script("show " + contact);
      recording_->name = c.recording;
      log_->calls.clear();
      panel.WriteActCallNote(CallRow("Ann", company, c.seconds, c.recorded), c.completed);
      const std::string notes = NotesOf(contact);
      EXPECT_NE(std::string::npos, notes.find("history ")) << notes;
      EXPECT_NE(std::string::npos, notes.find(" contact=" + contact + " " + c.note)) << notes;
      const std::string file = kt::client::InstallFilePath("viewrec.qvc");
      const std::string attachment = " contact=" + contact + " file=\"" + file +
                                     "\"\n  26=\"Call Recording for \\\"" + c.recording + "\\\" \"\n";
      EXPECT_EQ(c.attachment, notes.find(attachment) != std::string::npos) << notes;
      EXPECT_EQ(c.attachment, notes.find("attachment ") != std::string::npos) << notes;
      EXPECT_EQ(c.completed, log_->Count(dispid::kList1825));
    }
  });
}

TEST_F(ActNoteTest, AContactListSelectionIsLookedUpOnlyWhenOneAndTheSearchFindsTheParty) {
  Script("view list");
  Script("select list " + ann_ + " " + bob_);
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    main.m_settings.m_nDefaultContactMgr = 1;
    // The contact view shows Bob: the search finds Ann, without regard to case.
    Script("show " + bob_);
    Script("mode 0");
    panel.WriteActCallNote(CallRow("ANN", "acme", 120, false), 1);
    EXPECT_NE(std::string::npos, NotesOf(ann_).find("Call Duration: 00:02:00")) << Dump();
    EXPECT_EQ("", NotesOf(bob_));
    EXPECT_EQ(0, log_->Count(dispid::kLookUpIds));  // two selected: no look-up of the selection
    EXPECT_EQ(1, log_->Count(dispid::kSetViewMode));
    // The contact view shows the party: no search.
    log_->calls.clear();
    Script("show " + bob_);
    panel.WriteActCallNote(CallRow("Bob", "Bolt", 5, false), 0);
    EXPECT_NE(std::string::npos, NotesOf(bob_).find("Call attempted to: 2125550100"));
    EXPECT_EQ(0, log_->Count(dispid::kDbIsOpen));  // the database was not searched
    // One contact selected in the contact list: the contact view looks it up
    // and shows it, so the note goes there without a search.
    log_->calls.clear();
    Script("view list");
    Script("select list " + ann_);
    Script("show " + bob_);
    const std::string bob_notes = NotesOf(bob_);
    panel.WriteActCallNote(CallRow("Ann", "Acme", 3, false), 0);
    EXPECT_EQ(1, log_->Count(dispid::kLookUpIds));
    EXPECT_EQ(0, log_->Count(dispid::kDbIsOpen));
    EXPECT_NE(std::string::npos, NotesOf(ann_).find("Call attempted to: 2125550100")) << Dump();
    EXPECT_EQ(bob_notes, NotesOf(bob_));
  });
}

TEST_F(ActNoteTest, NoMatchingContactOrAnotherManagerWritesNothing) {
  RunPanel([&](CTessarovalDlg& main, CDialout& panel) {
    main.m_settings.m_nDefaultContactMgr = 1;
    panel.WriteActCallNote(CallRow("Ann", "Other Co", 30, false), 1);  // company differs
    panel.WriteActCallNote(CallRow("Zed", "Acme", 30, false), 1);      // nobody of that name
    main.m_settings.m_nDefaultContactMgr = 0;                          // Outlook is the manager
    panel.WriteActCallNote(CallRow("Ann", "Acme", 30, false), 1);
  });
  EXPECT_EQ(std::string::npos, Dump().find("history ")) << Dump();
}

}  // namespace
