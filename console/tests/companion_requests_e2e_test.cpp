// Requests of other programs across two real processes: this process runs
// the real main window with the real conference panel (headless) and
// publishes it; a companion program sends one request record per case, of
// every kind, size and badly ended text. The replies, the call list and
// "grpitems.dat" show what came of each.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "client/LogMessage.h"
#include "client/Message.h"
#include "console/GroupItemsFile.h"
#include "panel_fixture.h"
#include "request_probe_run.h"
#include "ui/cross_process.h"
#include "ui/harness.h"

namespace {

using namespace kt::client;

class CompanionRequestsE2eTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    // This process takes its window slot in this test's runtime folder.
    kt::ui::StopCrossProcessMessages();
    ASSERT_TRUE(kt::ui::StartCrossProcessMessages());
  }
  void TearDown() override {
    kt::ui::StopCrossProcessMessages();
    PanelTest::TearDown();
  }

  // Runs the companion with `args` while the window's queue is pumped; what
  // it printed (without the line end), or "" when it did not end in 20 s.
  std::string SendRequest(const std::vector<std::string>& args) { return RunRequestProbe(ui(), args); }

  // The call-list row named `name` and its source note; -1 for none.
  int Row(const std::string& name, std::string* source = nullptr) {
    const int row = parties().FindParty(name, "");
    if (row >= 0 && source) parties().GetSource(row, *source);
    return row;
  }

  static std::vector<kt::console::GroupItem> StoredItems() {
    std::ifstream in(DataFolder() / "grpitems.dat", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::vector<kt::console::GroupItem> items;
    kt::console::ReadGroupItems(s.str(), [&](kt::console::GroupItem& item) { items.push_back(item); });
    return items;
  }
};

TEST_F(CompanionRequestsE2eTest, EachRecordIsAnsweredAndItsNumberReachesTheCallList) {
  RunPanel([&](CTessarovalDlg&, CDialout&) {
    ui().Advance(1000);  // the deferred start
    struct Case {
      const char* name;
      std::vector<std::string> args;
      bool logged_in;
      std::string reply;
      std::string listed;  // a name now on the call list
      std::string source;  // its source note
    } cases[] = {
        {"band dial",
         {"cmd=20", "phone=(212) 555-0100", "source=4", "src=http://example.com/team"},
         true,
         "reply 1",
         "212-555-0100",
         "http://example.com/team"},
        {"band dial while logged out",
         {"cmd=20", "phone=2125550177", "source=4", "src=x"},
         false,
         "reply 2",
         "",
         ""},
        {"dial link",
         {"cmd=20", "phone=2125550199", "type=1", "source=5"},
         false,
         "reply 1",
         "212-555-0199",
         "Outlook"},
        {"band page address to the last byte",
         {"cmd=20", "phone=2125550111", "source=4", "fill=src"},
         true,
         "reply 1",
         "212-555-0111",
         std::string(2083, '5')},
        {"add from the band", {"cmd=30", "eid=E", "source=4"}, true, "reply 0", "", ""},
        {"add-in add in 804 bytes",
         {"cmd=30", "eid=E7", "sid=S7", "source=1", "size=804"},
         false,
         "reply 1",
         "",
         ""},
        {"launch, 5,000 bytes", {"cmd=40", "size=5000"}, false, "reply 1", "", ""},
        {"unknown source", {"cmd=20", "phone=2125550188", "source=3"}, true, "reply 0", "", ""},
        {"10 bytes: the source cut off", {"cmd=30", "eid=E", "source=1", "size=10"}, true, "reply 0", "", ""},
        {"no bytes", {"cmd=30", "source=1", "size=0"}, true, "reply 1", "", ""},
        {"unended number", {"cmd=20", "source=5", "type=1", "fill=phone"}, false, "reply 1", "", ""},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      SetConnectionState(c.logged_in ? kStateLoggedIn : kStateLoggedOut);
      const int rows = parties().GetCount();
      EXPECT_EQ(c.reply, SendRequest(c.args));
      if (c.listed.empty()) {
        EXPECT_EQ(rows, parties().GetCount());
        continue;
      }
      std::string source;
      EXPECT_LE(0, Row(c.listed, &source));
      EXPECT_EQ(c.source, source);
    }
    EXPECT_EQ(-1, Row("212-555-0177"));
    EXPECT_EQ(-1, Row("212-555-0188"));
    EXPECT_NE(std::string::npos,
              Log().find("Loading contact from id: E7 / storeId=S7 (RunLoadContactFromEID())"));
    EXPECT_NE(std::string::npos, Log().find("-> WM_COPYDATA: CMD_LAUNCH_TESSAROVAL"));

    // The same band number again selects its row and renews its note.
    SetConnectionState(kStateLoggedIn);
    const int rows = parties().GetCount();
    EXPECT_EQ("reply 1", SendRequest({"cmd=20", "phone=212-555-0100", "source=4", "src=http://b.example"}));
    std::string source;
    EXPECT_LE(0, Row("212-555-0100", &source));
    EXPECT_EQ("http://b.example", source);
    EXPECT_EQ(rows, parties().GetCount());
    SetConnectionState(kStateLoggedOut);
  });
  // Each is read back (a stored party needs one of its five numbers).
  std::vector<std::string> stored;
  for (const auto& item : StoredItems()) {
    if (item.groups.find("DialPad") != std::string::npos) stored.push_back(item.name + " " + item.work1);
  }
  EXPECT_EQ((std::vector<std::string>{"212-555-0100 2125550100", "212-555-0111 2125550111",
                                      "212-555-0199 2125550199"}),
            stored);
}

// The window's thread is busy with other work (it takes no message while the
// companion waits): the companion gets its reply all the same, and the
// request is carried out once the thread gets to it.
TEST_F(CompanionRequestsE2eTest, TheReplyNeverWaitsForTheWindowsThread) {
  RunPanel([&](CTessarovalDlg& main, CDialout&) {
    ui().Advance(1000);  // the deferred start
    struct Case {
      std::vector<std::string> args;
      bool logged_in;
      std::string reply;
      std::string listed;
    } const cases[] = {
        {{"cmd=20", "phone=2125550123", "source=4", "src=x"}, true, "reply 1", "212-555-0123"},
        {{"cmd=20", "phone=2125550124", "source=4", "src=x"}, false, "reply 2", ""},
        {{"cmd=20", "phone=2125550125", "type=1", "source=5"}, true, "reply 1", "212-555-0125"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.args[1]);
      SetConnectionState(c.logged_in ? kStateLoggedIn : kStateLoggedOut);
      const int rows = parties().GetCount();
      EXPECT_EQ(c.reply, RunRequestProbe(ui(), c.args, false));
      EXPECT_EQ(rows, parties().GetCount()) << "nothing is carried out before the thread gets to it";
      ui().RunUntilIdle();
      if (!c.listed.empty()) {
        EXPECT_LE(0, Row(c.listed));
      }
    }
    EXPECT_EQ(-1, Row("212-555-0124"));
    // Bring to the front: the window comes once its thread gets to it.
    main.ShowWindow(SW_MINIMIZE);
    EXPECT_EQ("reply 1", RunRequestProbe(ui(), {"cmd=40"}, false));
    EXPECT_TRUE(main.IsIconic());
    ui().RunUntilIdle();
    EXPECT_FALSE(main.IsIconic());
    SetConnectionState(kStateLoggedOut);
  });
}

TEST_F(CompanionRequestsE2eTest, AMessageCarryingARecordPostedByAnotherProgramIsIgnored) {
  RunPanel([&](CTessarovalDlg& main, CDialout&) {
    ui().Advance(1000);  // the deferred start
    SetConnectionState(kStateLoggedIn);
    const int rows = parties().GetCount();
    // Only records this client posted to its window are taken (requests and
    // network events): the address of another program's memory, or no record
    // at all, is neither read nor freed.
    for (const char* lparam : {"0x1000", "0"}) {
      for (const char* message : {"0x412", "0x413", "0x420"}) {
        SCOPED_TRACE(std::string(message) + " " + lparam);
        EXPECT_EQ("posted", SendRequest({std::string("post=") + message, std::string("lparam=") + lparam}));
      }
    }
    EXPECT_EQ(rows, parties().GetCount());
    // The window's own requests still work.
    EXPECT_EQ("reply 1", SendRequest({"cmd=20", "phone=2125550123", "source=4", "src=x"}));
    EXPECT_LE(0, Row("212-555-0123"));
    EXPECT_EQ(0u, main.HeldRequestCount());
    SetConnectionState(kStateLoggedOut);
  });
}

}  // namespace
