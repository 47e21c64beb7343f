// Outlook contacts end to end: the real Outlook host program (started by the
// test, reached over the wire, read back through its script) and the client
// with its real network against the rig's Jabber server and the service
// simulator. The Outlook add-in's requests come from the probe program. Each
// scenario logs in with an account of its own.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "client/LoginDlg.h"
#include "client_e2e_fixture.h"
#include "console/Dialout.h"
#include "kt_registry_values.h"
#include "outlook_program.h"
#include "qvshared/QvContracts.h"
#include "request_probe_run.h"
#include "ui/cross_process.h"
#include "win32/filemapping.h"
#include "win32/roots.h"

namespace {

using kt::client::kPartyOff;
using kt::client::kPartyOn;
using kt::client::kStateLoggedIn;

// True while a connection to a socket below `dir` waits to be accepted: the
// kernel lists it in /proc/net/unix under the listener's path with no inode
// until the listener takes it (a stopped host takes none).
bool ConnectionWaitsBelow(const std::string& dir) {
  std::ifstream table("/proc/net/unix");
  std::string line;
  std::getline(table, line);  // the heading
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string num, refs, protocol, flags, type, state, inode, path;
    if (fields >> num >> refs >> protocol >> flags >> type >> state >> inode >> path && inode == "0" &&
        path.compare(0, dir.size(), dir) == 0) {
      return true;
    }
  }
  return false;
}

class ContactsE2e : public ClientE2e {
 protected:
  void SetUp() override {
    ClientE2e::SetUp();
    kt_test::PutRegistryText(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Office\\10.0\\Outlook\\InstallRoot",
                             "Path", (root_ / "office").string());
    PutUserDword("DefaultContactMgr", 0);  // after-call entries go to Outlook
    // This process takes its window slot in this test's runtime folder.
    kt::ui::StopCrossProcessMessages();
    ASSERT_TRUE(kt::ui::StartCrossProcessMessages());
  }
  void TearDown() override {
    outlook_.Kill();
    if (mapping_) CloseHandle(mapping_);
    kt::ui::StopCrossProcessMessages();
    ClientE2e::TearDown();
  }

  bool StartOutlook() { return outlook_.Start({"--store", (root_ / "outlook.sqlite").string()}); }
  std::string SendRequest(const std::vector<std::string>& args) { return RunRequestProbe(ui(), args); }
  // The add-in's dial of a contact by EntryID (number type 1: business).
  std::string DialContact(const std::string& eid, int type = 1) {
    return SendRequest({"cmd=20", "eid=" + eid, "type=" + std::to_string(type), "source=1"});
  }
  bool WaitReady() {
    return ui().RunUntil(
        [&] { return State() == kStateLoggedIn && !login_->InProgress() && main_->m_bLoginCompleting == 0; });
  }
  int Row(const std::string& name, const std::string& company) { return parties().FindParty(name, company); }
  bool WaitStatusOf(const std::string& name, const std::string& company, kt::client::PartyStatus status) {
    return ui().RunUntil(
        [&] { return Row(name, company) >= 0 && parties().GetStatus(Row(name, company)) == status; });
  }
  bool LoginShown() { return login_ && login_->m_hWnd && ::IsWindowVisible(login_->m_hWnd); }

  // The add-in installed beside the client as an installer leaves it, so
  // that the Outlook host loads it.
  void InstallAddin() {
    const fs::path install = root_ / "install";
    fs::copy_file(KT_ADDIN_PATH, install / "tessaroval.dll", fs::copy_options::overwrite_existing);
    for (const char* face : {"options.bmp", "phone.bmp", "addparty.bmp"})
      fs::copy_file(fs::path(KT_FACES_DIR) / face, install / face, fs::copy_options::overwrite_existing);
    PutMachine("AppName", "Tessaroval");
    ASSERT_EQ(0, KtHostProgram::Run(OutlookProgram::Path(),
                                    {"--register-addin", (install / "tessaroval.dll").string()}));
  }
  // The main window published in the single-instance block, where the
  // add-in looks for the running client; kept while the test runs.
  void PublishWindow(HWND window) {
    mapping_ = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, QV_INSTANCE_MAPPING_SIZE,
                                  QV_INSTANCE_MAPPING_NAME);
    ASSERT_NE(nullptr, mapping_);
    void* view = MapViewOfFile(mapping_, FILE_MAP_WRITE, 0, 0, QV_INSTANCE_MAPPING_SIZE);
    ASSERT_NE(nullptr, view);
    const DWORD value = kt::ui::HwndToValue(window);
    std::memcpy(view, &value, sizeof value);
    UnmapViewOfFile(view);
  }
  // A button of the add-in's bar in the Outlook host's window 1, clicked.
  void Click(const std::string& control) {
    bool ok = false;
    const std::string out = outlook_.Command("click 1 Tessaroval " + control, &ok);
    EXPECT_TRUE(ok) << control << " -> " << out;
  }
  // The simulator's requests from this test's account that start with `prefix`.
  std::size_t ServiceRequests(const std::string& prefix) const {
    std::ifstream in(KQVSIM_SHARED_LOG);
    const std::string from = "request from " + account_.user + "@";
    std::size_t count = 0;
    for (std::string line; std::getline(in, line);) {
      const std::size_t at = line.find(from);
      const std::size_t payload = at == std::string::npos ? at : line.find(": ", at);
      count += payload != std::string::npos && line.compare(payload + 2, prefix.size(), prefix) == 0;
    }
    return count;
  }

  OutlookProgram outlook_;
  HANDLE mapping_ = nullptr;
};

// Logged in: the add-in's dial of a contact imports and calls it; its end
// leaves a journal entry linked to the contact; a dial link's number that a
// contact holds brings that contact, called on that number.
TEST_F(ContactsE2e, ContactsAreImportedCalledAndJournalled) {
  UseAccount("contacts1");
  ASSERT_TRUE(StartOutlook());
  const std::string eve = outlook_.Command(
      "add-contact FullName=\"Eve Outlook\" FirstName=Eve LastName=Outlook CompanyName=Acme "
      "BusinessTelephoneNumber=\"(555) 010-0003\" Email1Address=eve@example.com");
  const std::string fay = outlook_.Command(
      "add-contact FullName=\"Fay Mobile\" CompanyName=Beta MobileTelephoneNumber=\"(555) 010-0002\"");
  PutUserDword("EnableDLZL", 1);
  Run([&](CTessarovalDlg&) {
    LogIn(account_.user, account_.password);
    ASSERT_TRUE(WaitReady()) << Log();

    EXPECT_EQ("reply 1", DialContact(eve));
    ASSERT_TRUE(WaitStatusOf("Eve Outlook", "Acme", kPartyOn)) << Log();
    EXPECT_TRUE(Logged("Successfully added contact to call list [Eve Outlook | Acme]"));

    // The call ends: a completed call's entry, linked to Eve.
    parties().SelectParty(Row("Eve Outlook", "Acme"));
    ASSERT_TRUE(ui().Click(Panel(), kt::console::IDC_DROP));
    std::string dump;
    ASSERT_TRUE(ui().RunUntil([&] {
      dump = outlook_.Dump();
      return dump.find("Call Completed") != std::string::npos;
    })) << Log();
    EXPECT_NE(std::string::npos, dump.find("Subject \"[Tessaroval Desktop] Call Completed\"")) << dump;
    EXPECT_NE(std::string::npos,
              dump.find("Body \"Call made to Eve Outlook (5550100003)\\r\\nCall Duration: "))
        << dump;
    EXPECT_NE(std::string::npos, dump.find("    link " + eve + "\n")) << dump;

    // A dial link forwarded by a second copy: the number is Fay's mobile.
    EXPECT_EQ("reply 1", SendRequest({"cmd=20", "phone=5550100002", "type=1", "source=5"}));
    ASSERT_TRUE(WaitStatusOf("Fay Mobile", "Beta", kPartyOn)) << Log();
    EXPECT_EQ(-1, Row("555-010-0002", "")) << "found in Outlook, not added as a bare number";
    (void)fay;
  });
}

// A dial of a contact while the log-in dialog is open: the dialog stays up
// and the dial waits for the log-in; once the moderator logs in the contact
// is called.
TEST_F(ContactsE2e, ADialWhileTheLogInDialogIsOpenIsCalledAfterTheLogIn) {
  UseAccount("contacts2");
  ASSERT_TRUE(StartOutlook());
  const std::string gil = outlook_.Command(
      "add-contact FullName=\"Gil Waiting\" CompanyName=Acme BusinessTelephoneNumber=\"(555) 010-0003\"");
  Run([&](CTessarovalDlg& main) {
    ui().Advance(kt::client::kDeferredStartMs);
    ASSERT_TRUE(LoginShown());
    EXPECT_EQ("reply 1", DialContact(gil));
    ui().RunUntilIdle();
    ASSERT_LE(0, Row("Gil Waiting", "Acme"));
    EXPECT_TRUE(LoginShown()) << Log();
    EXPECT_EQ(1, main.m_nPendingAutoDial);
    Submit();
    ASSERT_TRUE(WaitStatusOf("Gil Waiting", "Acme", kPartyOn)) << Log();
  });
}

// Without a running Outlook host the dial of a contact imports nothing and
// calls nothing, and a host that is killed while the client waits on it
// ends the import without a hang.
TEST_F(ContactsE2e, NoHostOrAHostKilledMidImportImportsNothingAndDoesNotHang) {
  UseAccount("contacts3");
  ASSERT_TRUE(OutlookProgram::Register());
  Run([&](CTessarovalDlg& main) {
    LogIn(account_.user, account_.password);
    ASSERT_TRUE(WaitReady()) << Log();
    Pick(kAnn);
    const int before = parties().GetCount();

    EXPECT_EQ("reply 1", DialContact("00000000AABBCCDD", 1));
    ui().RunUntilIdle();
    EXPECT_EQ(before, parties().GetCount());
    EXPECT_EQ(0, main.m_nPendingAutoDial);
    EXPECT_EQ(kPartyOff, Status(kAnn)) << "the selected row is not called";

    // The host holds a selection, then stops answering and is killed while
    // the client's first call to it waits.
    ASSERT_TRUE(StartOutlook());
    std::string select = "select";
    for (int i = 0; i < 7; ++i) {
      select += " " + outlook_.Command("add-contact FullName=\"Kay " + std::to_string(i) +
                                       "\" BusinessTelephoneNumber=\"(555) 010-0003\"");
    }
    outlook_.Command(select);
    kill(outlook_.pid(), SIGSTOP);
    // The kill comes once the client has connected to the host and waits for
    // its answer, long before that wait would give up by itself. The bound
    // only ends a broken test.
    std::thread killer([pid = outlook_.pid(), sockets = (kt::roots::RuntimeDir() / "com/").string()] {
      const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
      while (!ConnectionWaitsBelow(sockets) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      kill(pid, SIGKILL);
    });
    EXPECT_EQ("reply 1", DialContact("", 0));
    ui().RunUntilIdle();
    killer.join();
    EXPECT_EQ(before, parties().GetCount());
    EXPECT_EQ(kPartyOff, Status(kAnn));
    EXPECT_NE(std::string::npos, Log().find("Outlook did not answer (error 0x"))
        << "the failure is not logged";
  });
}

// The add-in's buttons in the Outlook host reach the running client: Add
// while the Log In box is up puts the contact on the call list and leaves
// the box up; Dial while logged out waits for the log-in; Dial while another
// party is dialling is held and made once that dial has ended. Every party
// is dialled once, one after the other, in one conference.
TEST_F(ContactsE2e, TheAddinsRequestsWaitTheirTurnAndKeepTheLogInBox) {
  UseAccount("contacts4");
  InstallAddin();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(StartOutlook());
  const std::string eve = outlook_.Command(
      "add-contact FullName=\"Eve Outlook\" CompanyName=Acme BusinessTelephoneNumber=\"(555) 010-0003\"");
  const std::string gil = outlook_.Command(
      "add-contact FullName=\"Gil Waiting\" CompanyName=Acme BusinessTelephoneNumber=\"(555) 010-0002\"");
  Run([&](CTessarovalDlg& main) {
    PublishWindow(main.m_hWnd);
    ASSERT_FALSE(HasFatalFailure());
    ui().Advance(kt::client::kDeferredStartMs);
    ASSERT_TRUE(LoginShown());

    // Add Parties: the contact comes, the Log In box stays.
    outlook_.Command("select " + eve);
    Click("2.3");
    ASSERT_TRUE(ui().RunUntil([&] { return Row("Eve Outlook", "Acme") >= 0; })) << Log();
    ui().RunUntilIdle();
    EXPECT_TRUE(LoginShown()) << Log();

    // Dial while logged out: held for the log-in, which dials it.
    outlook_.Command("select " + gil);
    Click("2.2.1");  // Dial > Business
    ASSERT_TRUE(ui().RunUntil([&] { return Row("Gil Waiting", "Acme") >= 0; })) << Log();
    ui().RunUntilIdle();
    EXPECT_TRUE(LoginShown());
    EXPECT_EQ(0u, ServiceRequests("20,"));
    Submit();
    ASSERT_TRUE(WaitStatusOf("Gil Waiting", "Acme", kPartyOn)) << Log();

    // Cy's line is busy: her row stays dialling. The add-in's Dial of Eve
    // meanwhile is held; Cy keeps the selection.
    Pick(kCy);
    ASSERT_TRUE(ui().Click(Panel(), kt::console::IDC_DIAL));
    ASSERT_TRUE(WaitStatus(kCy, kt::client::kPartyBusy)) << Log();
    outlook_.Command("select " + eve);
    Click("2.2.1");
    ASSERT_TRUE(ui().RunUntil([&] { return Logged("held until no party is dialling"); })) << Log();
    ui().RunUntilIdle();
    EXPECT_EQ(kPartyOff, parties().GetStatus(Row("Eve Outlook", "Acme")));
    EXPECT_EQ(0, parties().GetCallId(Row("Eve Outlook", "Acme")));
    EXPECT_EQ(kCy.data_id, parties().GetDataId(parties().GetSelectedRow()));
    EXPECT_EQ(2u, ServiceRequests("3,")) << "Gil and Cy";

    // Cy's dial ends: Eve is dialled, once.
    ASSERT_TRUE(ui().Click(Panel(), kt::console::IDC_CANCEL_DIAL));
    ASSERT_TRUE(WaitStatusOf("Eve Outlook", "Acme", kPartyOn)) << Log();
    EXPECT_EQ(3u, ServiceRequests("3,")) << "Gil, Cy and Eve, each once";
    EXPECT_EQ(1u, ServiceRequests("20,")) << "one conference";
    EXPECT_EQ(std::string::npos, outlook_.Dump().find("box ")) << "the add-in showed no message";
  });
}

}  // namespace
