// The client end to end through the moderator's party commands and the
// requests of other programs, against the rig's Jabber server and the
// service simulator: a party typed into the number box and one typed into
// the party editor are added and called, the quick-dial list brings a
// removed party back, the probe program sends dial requests while the client
// is logged out, logged in, dialling and completing its log-in, and a party
// in the conference is edited. Each scenario logs in with an account of its
// own, so that they can run side by side on the shared simulator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "client/LoginDlg.h"
#include "client/MainWindowMessages.h"
#include "client/ProblemsDlg.h"
#include "client/Validation.h"
#include "client_e2e_fixture.h"
#include "console/AddPDlg.h"
#include "console/GroupItemsFile.h"
#include "qvshared/QvContracts.h"
#include "request_probe_run.h"
#include "ui/cross_process.h"
#include "win32/list_controls.h"
#include "window_proc_hook.h"

namespace {

using kt::client::kPartyBusy;
using kt::client::kPartyOff;
using kt::client::kPartyOn;
using kt::client::kStateLoggedIn;
using kt::console::IDC_ADD;
using kt::console::IDC_DIAL;
using kt::console::IDC_QUICK_DIAL;

// Messages kept from a window until Release, to set the order in which
// two threads' posts reach it: the version answer of a log-in (posted from
// the network's thread) and its success (posted by the log-in dialog's
// worker) come in either order over a real network; the network's reports
// come as fast as the service sends them. With `from`, only the messages
// that arrive once it holds are kept. One hold a window.
class MessageHold {
 public:
  MessageHold(HWND window, UINT message, std::function<bool()> from = {})
      : window_(window),
        message_(message),
        from_(std::move(from)),
        hook_(window, [this](HWND, UINT m, WPARAM wparam, LPARAM lparam) -> std::optional<LRESULT> {
          if (m != message_ || (from_ && !from_())) return std::nullopt;
          held_.emplace_back(wparam, lparam);
          return 0;
        }) {}
  ~MessageHold() { Release(); }
  MessageHold(const MessageHold&) = delete;
  MessageHold& operator=(const MessageHold&) = delete;

  int Held() const { return static_cast<int>(held_.size()); }
  // The window's own procedure back, and the messages kept posted again in
  // their order.
  void Release() {
    if (hook_.Remove()) {
      for (const auto& [wparam, lparam] : held_) ::PostMessageA(window_, message_, wparam, lparam);
    }
    held_.clear();
  }

 private:
  HWND window_;
  UINT message_;
  std::function<bool()> from_;
  std::vector<std::pair<WPARAM, LPARAM>> held_;
  kt::client::testing::WindowProcHook hook_;
};

class ClientRequestsE2e : public ClientE2e {
 protected:
  void SetUp() override {
    ClientE2e::SetUp();
    parts_.party_editor = [this, make = parts_.party_editor](CTessarovalDlg& main) {
      auto editor = make(main);
      editor_ = editor.get();
      return editor;
    };
    // This process takes its window slot in this test's runtime folder.
    kt::ui::StopCrossProcessMessages();
    ASSERT_TRUE(kt::ui::StartCrossProcessMessages());
  }
  void TearDown() override {
    kt::ui::StopCrossProcessMessages();
    ClientE2e::TearDown();
  }

  // Logged in, the version answer taken: the client is ready for requests.
  bool WaitReady() {
    return ui().RunUntil(
        [&] { return State() == kStateLoggedIn && !login_->InProgress() && main_->m_bLoginCompleting == 0; });
  }

  std::string SendRequest(const std::vector<std::string>& args) { return RunRequestProbe(ui(), args); }

  // The call-list row of the party named `name` (no company); -1 for none.
  int Row(const std::string& name) { return parties().FindParty(name, ""); }
  PartyStatus StatusOf(const std::string& name) { return parties().GetStatus(Row(name)); }
  bool WaitStatusOf(const std::string& name, PartyStatus status) {
    return ui().RunUntil([&] { return Row(name) >= 0 && StatusOf(name) == status; });
  }
  std::string SelectedName() {
    std::string name;
    const int row = parties().GetSelectedRow();
    if (row >= 0) parties().GetName(row, name);
    return name;
  }
  bool Press(UINT id) { return ui().Click(Panel(), static_cast<int>(id)); }

  HWND Editor() const { return editor_ ? editor_->m_hWnd : nullptr; }
  bool EditorShown() const { return Editor() && ::IsWindowVisible(Editor()); }
  bool EditorEnabled(UINT id) const {
    return ::IsWindowEnabled(::GetDlgItem(Editor(), static_cast<int>(id))) != FALSE;
  }

  // The quick-dial list as its drop-down fills it.
  std::vector<std::string> QuickDialItems() {
    const HWND combo = ::GetDlgItem(Panel(), IDC_QUICK_DIAL);
    panel().SendMessage(WM_COMMAND, MAKEWPARAM(IDC_QUICK_DIAL, CBN_DROPDOWN),
                        reinterpret_cast<LPARAM>(combo));
    std::vector<std::string> items;
    const auto count = static_cast<int>(::SendMessageA(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
      char text[256] = {};
      ::SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      items.emplace_back(text);
    }
    return items;
  }
  // Picks the quick-dial entry `label` with the mouse.
  ::testing::AssertionResult PickQuickDial(const std::string& label) {
    const std::vector<std::string> items = QuickDialItems();
    const auto at = std::find(items.begin(), items.end(), label);
    if (at == items.end()) return ::testing::AssertionFailure() << label << " is not in the quick-dial list";
    if (!kt::ui::PickComboItem(::GetDlgItem(Panel(), IDC_QUICK_DIAL), static_cast<int>(at - items.begin())))
      return ::testing::AssertionFailure() << label << " could not be picked";
    return ::testing::AssertionSuccess();
  }

  // The records of "grpitems.dat" as the next start reads them.
  static std::vector<kt::console::GroupItem> SavedItems() {
    std::ifstream in(kt::client::DataFolder() / kt::console::kGroupItemsFile, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::vector<kt::console::GroupItem> items;
    kt::console::ReadGroupItems(s.str(), [&](kt::console::GroupItem& item) { items.push_back(item); });
    return items;
  }
  // The simulator's requests from this test's account that start with `prefix`.
  std::vector<std::string> ServiceRequests(const std::string& prefix) const {
    std::ifstream in(KQVSIM_SHARED_LOG);
    const std::string from = "request from " + account_.user + "@";
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) {
      const std::size_t at = line.find(from);
      if (at == std::string::npos) continue;
      const std::size_t payload = line.find(": ", at);
      if (payload != std::string::npos && line.compare(payload + 2, prefix.size(), prefix) == 0)
        out.push_back(line.substr(payload + 2));
    }
    return out;
  }

  // Whether `text` is in the log at least `times` times.
  bool LoggedTimes(std::size_t times, const std::string& text) const {
    const std::string log = Log();
    std::size_t n = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n >= times;
  }

  kt::client::PartyEditorPart* editor_ = nullptr;
};

// A number typed into the number box and a party typed into the editor are
// added and called; the quick-dial list then holds both dials, and a party
// removed from the call list comes back from it and is called again.
TEST_F(ClientRequestsE2e, TypedPartiesAreCalledAndComeBackFromQuickDial) {
  UseAccount("requests1");
  Run([&](CTessarovalDlg& main) {
    LogIn(account_.user, account_.password);
    ASSERT_TRUE(WaitReady()) << Log();

    // The number box: Add puts the number on the call list, selected; Start
    // calls the moderator and then the number.
    ASSERT_TRUE(ui().SetText(Panel(), IDC_QUICK_DIAL, "(555) 010-0003"));
    ASSERT_TRUE(Press(IDC_ADD));
    ASSERT_LE(0, Row("555-010-0003"));
    EXPECT_EQ("555-010-0003", SelectedName());
    EXPECT_EQ("", ui().Text(Panel(), IDC_QUICK_DIAL));
    ASSERT_TRUE(Press(kt::console::IDC_START));
    ASSERT_TRUE(WaitStatusOf("555-010-0003", kPartyOn)) << Log();
    EXPECT_EQ(kPartyOn, ModeratorStatus());

    // Add with an empty box opens the editor; the party typed there joins the
    // conference with Dial.
    ASSERT_TRUE(Press(IDC_ADD));
    ASSERT_TRUE(EditorShown());
    EXPECT_FALSE(::IsWindowEnabled(main.m_hWnd));
    ASSERT_TRUE(ui().SetText(Editor(), kt::console::IDC_PARTY_NAME, "Eve Editor"));
    ASSERT_TRUE(ui().SetText(Editor(), kt::console::IDC_PARTY_WORK1, "555-010-0004"));
    ASSERT_TRUE(ui().Click(Editor(), IDOK));
    EXPECT_FALSE(EditorShown());
    EXPECT_TRUE(::IsWindowEnabled(main.m_hWnd));
    EXPECT_EQ("Eve Editor", SelectedName());
    ASSERT_TRUE(Press(IDC_DIAL));
    ASSERT_TRUE(WaitStatusOf("Eve Editor", kPartyOn)) << Log();

    // Both dials are in the quick-dial list (a sorted list, under its header).
    EXPECT_EQ((std::vector<std::string>{kt::console::kQuickDialHeader, "555-010-0003",
                                        "Eve Editor - 555-010-0004"}),
              QuickDialItems());

    // The number's party dropped and removed: the list entry puts it back,
    // selected, and Dial calls it again.
    parties().SelectParty(Row("555-010-0003"));
    ASSERT_TRUE(Press(kt::console::IDC_DROP));
    ASSERT_TRUE(WaitStatusOf("555-010-0003", kPartyOff)) << Log();
    ASSERT_TRUE(Press(kt::console::IDC_REMOVE));
    ASSERT_EQ(-1, Row("555-010-0003"));
    ASSERT_TRUE(PickQuickDial("555-010-0003"));
    ASSERT_LE(0, Row("555-010-0003"));
    EXPECT_EQ("555-010-0003", SelectedName());
    ASSERT_TRUE(Press(IDC_DIAL));
    ASSERT_TRUE(WaitStatusOf("555-010-0003", kPartyOn)) << Log();
    EXPECT_EQ(kPartyOn, StatusOf("Eve Editor"));
    EXPECT_EQ(3u, ServiceRequests("3,").size()) << "three party dials";
    // The second dial of the number renewed its entry.
    EXPECT_EQ((std::vector<std::string>{kt::console::kQuickDialHeader, "555-010-0003",
                                        "Eve Editor - 555-010-0004"}),
              QuickDialItems());

    ui().script().ExpectBox("End Call", kEndCallText, IDYES);
    ASSERT_TRUE(Press(kt::console::IDC_DROP_ALL));
    ASSERT_TRUE(WaitLogged("LegID=0: LEGDROPPED | CALLENDED")) << Log();
  });
  // Both parties are kept for the next start.
  std::vector<std::string> stored;
  for (const auto& item : SavedItems()) {
    if (item.groups == kt::console::kGroupDialPad) stored.push_back(item.name + " " + item.work1);
  }
  std::sort(stored.begin(), stored.end());
  EXPECT_EQ(
      (std::vector<std::string>{"555-010-0003 5550100003", "Ann Answer 5550100001", "Bob Answer 5550100002",
                                "Cy Busy 5550300001", "Di Fail 5550400001", "Eve Editor 5550100004"}),
      stored);
}

// Requests of other programs while the client runs: a band dial is refused
// while logged out; once logged in it adds the number with its page and
// calls it; a dial link while a party is dialling adds its number, which is
// called once that party's dial is cancelled.
TEST_F(ClientRequestsE2e, DialRequestsWhileLoggedOutLoggedInAndDialling) {
  UseAccount("requests2");
  Run([&](CTessarovalDlg&) {
    ui().Advance(kt::client::kDeferredStartMs);
    ASSERT_NE(nullptr, login_);
    const std::vector<std::string> band = {"cmd=20", "phone=(555) 010-0003", "type=1", "source=4",
                                           "src=http://example.com/team"};
    EXPECT_EQ("reply 2", SendRequest(band));
    EXPECT_EQ(4, parties().GetCount());
    EXPECT_EQ(-1, Row("555-010-0003"));

    Submit();
    ASSERT_TRUE(WaitReady()) << Log();
    EXPECT_EQ("reply 1", SendRequest(band));
    ASSERT_TRUE(WaitStatusOf("555-010-0003", kPartyOn)) << Log();
    EXPECT_EQ(kPartyOn, ModeratorStatus());
    // The page went to the service with the call.
    const std::vector<std::string> dials = ServiceRequests("3,");
    ASSERT_EQ(1u, dials.size());
    EXPECT_NE(std::string::npos, dials[0].find(",5550100003,")) << dials[0];
    EXPECT_NE(std::string::npos, dials[0].find("example.com/team")) << dials[0];

    // Cy's line is busy: her row stays dialling. A dial link meanwhile adds
    // its number, neither selected nor called yet.
    Pick(kCy);
    ASSERT_TRUE(Press(IDC_DIAL));
    ASSERT_TRUE(WaitStatus(kCy, kPartyBusy)) << Log();
    EXPECT_EQ("reply 1", SendRequest({"cmd=20", "phone=5550100005", "type=1", "source=5"}));
    ASSERT_LE(0, Row("555-010-0005"));
    EXPECT_EQ(kPartyOff, StatusOf("555-010-0005"));
    EXPECT_EQ(0, parties().GetCallId(Row("555-010-0005")));
    EXPECT_EQ("Cy Busy", SelectedName());
    EXPECT_EQ(2u, ServiceRequests("3,").size()) << "only the band's number and Cy were dialled";

    // Once Cy's dial is cancelled no party is dialling: the held number is called.
    ASSERT_TRUE(Press(kt::console::IDC_CANCEL_DIAL));
    ASSERT_TRUE(WaitStatusOf("555-010-0005", kPartyOn)) << Log();
    EXPECT_EQ(3u, ServiceRequests("3,").size());
    EXPECT_EQ(1u, ServiceRequests("20,").size()) << "one conference";
  });
}

// Dial links at once, the later ones while the service's start is under way
// (the moderator's call-back rings; the network's further reports are kept
// back meanwhile, which a real network may take as long to bring): one
// conference, and every party is called.
TEST_F(ClientRequestsE2e, DialLinksWhileTheConferenceStartsAreAllCalled) {
  UseAccount("requests8");
  Run([&](CTessarovalDlg& main) {
    LogIn(account_.user, account_.password);
    ASSERT_TRUE(WaitReady()) << Log();
    const auto link = [&](const std::string& number) { return SendDialLink(main.m_hWnd, number); };
    // The service's counts so far (a simulator kept up between runs has more).
    std::size_t conferences = ServiceRequests("20,").size();
    std::size_t dials = ServiceRequests("3,").size();
    std::size_t ends = 0;
    for (const int count : {3, 5}) {
      SCOPED_TRACE(std::to_string(count) + " links");
      std::vector<std::string> numbers;
      for (int i = 1; i <= count; ++i) numbers.push_back("555010010" + std::to_string(i));
      {
        MessageHold reports(main.m_hWnd, WM_SESSION_EVENT,
                            [&] { return ModeratorStatus() == kt::client::kPartyDialing; });
        EXPECT_EQ(QV_REPLY_ACCEPTED, link(numbers[0]));
        EXPECT_EQ(QV_REPLY_ACCEPTED, link(numbers[1]));
        ASSERT_TRUE(ui().RunUntil([&] { return ModeratorStatus() == kt::client::kPartyDialing; })) << Log();
        for (int i = 2; i < count; ++i) EXPECT_EQ(QV_REPLY_ACCEPTED, link(numbers[i]));
        ui().RunUntilIdle();
      }
      for (std::string name : numbers) {
        kt::client::FormatPhoneNumber(name);
        EXPECT_TRUE(WaitStatusOf(name, kPartyOn)) << name << "\n" << Log();
      }
      conferences += 1;
      dials += static_cast<std::size_t>(count);  // the start's party too
      EXPECT_EQ(conferences, ServiceRequests("20,").size()) << "one conference";
      EXPECT_EQ(dials, ServiceRequests("3,").size()) << "every party dialled once";
      // The next round starts once this conference's end has come back.
      ui().script().ExpectBox("End Call", kEndCallText, IDYES);
      ASSERT_TRUE(Press(kt::console::IDC_DROP_ALL));
      ++ends;
      ASSERT_TRUE(ui().RunUntil([&] { return LoggedTimes(ends, "LegID=0: LEGDROPPED | CALLENDED"); }))
          << Log();
    }
  });
}

// Dials into a running conference that the service answers at once: a
// refused one shows the refusal, ends, and the next held dial goes with no
// network warning; a busy one shows Cancel Dial, and cancelling it lets the
// last held dial go. (A start slower than the panel waits for: StartE2e.)
TEST_F(ClientRequestsE2e, HeldDialsMoveOnPastARefusedOrBusyDialAnswer) {
  UseAccount("requests9");
  // The refusal's report shows the installed help picture.
  fs::copy_file(KT_HELP_GIF, root_ / "install" / "help.gif");
  Run([&](CTessarovalDlg& main) {
    LogIn(account_.user, account_.password);
    ASSERT_TRUE(WaitReady()) << Log();
    const auto link = [&](const std::string& number) { return SendDialLink(main.m_hWnd, number); };
    const std::size_t boxes = ui().script().Boxes().size();
    // The service's counts so far (a simulator kept up between runs has more).
    const std::size_t conferences = ServiceRequests("20,").size();
    ASSERT_EQ(QV_REPLY_ACCEPTED, link("5550100201"));
    ASSERT_TRUE(WaitStatusOf("555-010-0201", kPartyOn)) << Log();

    std::string refusal;
    ui().script().OnModal(kt::client::IDD_PROBLEMS, [&](HWND dialog) {
      refusal = ui().Text(dialog, kt::client::IDC_PROBLEMS_TEXT);
      ::PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(QV_REPLY_ACCEPTED, link("5550500001"));  // refused
    EXPECT_EQ(QV_REPLY_ACCEPTED, link("5550600001"));  // line busy
    EXPECT_EQ(QV_REPLY_ACCEPTED, link("5550100205"));
    ASSERT_TRUE(WaitStatusOf("555-060-0001", kPartyBusy)) << Log();
    EXPECT_TRUE(refusal.starts_with("Your account is not authorized to make calls from")) << refusal;
    EXPECT_EQ(kPartyOff, StatusOf("555-050-0001"));
    EXPECT_EQ(0, parties().GetCallId(Row("555-050-0001")));
    EXPECT_EQ("555-060-0001", SelectedName());
    EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(Panel(), kt::console::IDC_CANCEL_DIAL)));
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(Panel(), kt::console::IDC_CANCEL_DIAL)));
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(Panel(), IDC_DIAL)));
    ui().Advance(kt::console::kStartDialMs);
    ui().RunUntilIdle();
    EXPECT_EQ(boxes, ui().script().Boxes().size()) << "no network warning for an answered dial";
    EXPECT_EQ(kPartyOff, StatusOf("555-010-0205")) << "one dial at a time";

    ASSERT_TRUE(Press(kt::console::IDC_CANCEL_DIAL));
    ASSERT_TRUE(WaitStatusOf("555-010-0205", kPartyOn)) << Log();
    EXPECT_EQ(kPartyOff, StatusOf("555-060-0001"));
    EXPECT_EQ(conferences + 1, ServiceRequests("20,").size()) << "one conference";
  });
}

// A band dial that arrives while the log-in completes (account accepted, the
// version answer not yet taken) is held and carried out right after it.
TEST_F(ClientRequestsE2e, ARequestDuringTheLogInsCompletionIsCarriedOutAfterIt) {
  UseAccount("requests3");
  Run([&](CTessarovalDlg& main) {
    ui().Advance(kt::client::kDeferredStartMs);
    ASSERT_NE(nullptr, login_);
    MessageHold version_answer(main.m_hWnd, WM_VERSION_INFO);
    Submit();
    ASSERT_TRUE(ui().RunUntil([&] {
      return State() == kStateLoggedIn && main.m_bLoginCompleting != 0 && version_answer.Held() > 0;
    })) << Log();

    EXPECT_EQ("reply 1",
              SendRequest({"cmd=20", "phone=5550100003", "type=1", "source=4", "src=http://a.example"}));
    EXPECT_TRUE(Logged("WM_INITZENTRIMAX held until the client is ready (log-in completing)")) << Log();
    EXPECT_EQ(-1, Row("555-010-0003"));

    version_answer.Release();
    ASSERT_TRUE(WaitStatusOf("555-010-0003", kPartyOn)) << Log();
    EXPECT_EQ(kPartyOn, ModeratorStatus());
    // The version answer's handling resumes the held request.
    EXPECT_TRUE(LoggedInOrder({"WM_INITZENTRIMAX held until the client is ready (log-in completing)",
                               "Resuming 1 held request(s)", "LegID=0 | CallId=0: CONNECTED",
                               "LegID=1 | CallId=*: CONNECTED"}));
    EXPECT_EQ(1u, ServiceRequests("20,").size()) << "one conference";
  });
}

// A dial link held while the log-in completes, whose version answer comes
// before its success: the number is added when the answer is taken and
// called once the success has come.
TEST_F(ClientRequestsE2e, ARequestHeldWhileTheVersionAnswerComesFirstIsCalledAfterTheSuccess) {
  UseAccount("requests7");
  Run([&](CTessarovalDlg& main) {
    ui().Advance(kt::client::kDeferredStartMs);
    ASSERT_NE(nullptr, login_);
    MessageHold success(Dialog(), WM_LOGIN_SUCCEEDED);
    MessageHold version_answer(main.m_hWnd, WM_VERSION_INFO);
    Submit();
    ASSERT_TRUE(ui().RunUntil([&] { return success.Held() > 0 && version_answer.Held() > 0; })) << Log();

    EXPECT_EQ("reply 1", SendRequest({"cmd=20", "phone=5550100003", "type=1", "source=5"}));
    EXPECT_TRUE(Logged("WM_INITZENTRIMAX held until the client is ready (log-in completing)")) << Log();
    version_answer.Release();
    ASSERT_TRUE(ui().RunUntil([&] { return Row("555-010-0003") >= 0; })) << Log();
    EXPECT_EQ("555-010-0003", SelectedName());
    EXPECT_EQ(0, parties().GetCallId(Row("555-010-0003")));

    success.Release();
    ASSERT_TRUE(WaitStatusOf("555-010-0003", kPartyOn)) << Log();
    EXPECT_EQ(0, main.m_nPendingAutoDial);
    EXPECT_EQ(1u, ServiceRequests("20,").size()) << "one conference";
  });
}

// A dial link while logged out adds and selects its number and opens the
// log-in; the number is called once the log-in has completed, also when the
// version answer is taken before the log-in's success.
TEST_F(ClientRequestsE2e, ADialLinkWhileLoggedOutIsCalledOnceLoggedIn) {
  UseAccount("requests5");
  Run([&](CTessarovalDlg& main) {
    ui().Advance(kt::client::kDeferredStartMs);
    ASSERT_NE(nullptr, login_);
    ASSERT_TRUE(ui().Click(Dialog(), IDCANCEL));
    ASSERT_FALSE(::IsWindowVisible(Dialog()));

    EXPECT_EQ("reply 1", SendRequest({"cmd=20", "phone=5550100003", "type=1", "source=5"}));
    ASSERT_LE(0, Row("555-010-0003"));
    EXPECT_EQ("555-010-0003", SelectedName());
    EXPECT_TRUE(::IsWindowVisible(Dialog()));

    MessageHold success(Dialog(), WM_LOGIN_SUCCEEDED);
    Submit();
    // The version answer was handled: its versions are stored, and its
    // handling cleared the flag that the account check set.
    ASSERT_TRUE(ui().RunUntil([&] {
      return success.Held() > 0 && main.LatestVersion(1)[0] != '\0' && main.m_bLoginCompleting == 0;
    })) << Log();
    success.Release();
    ASSERT_TRUE(WaitStatusOf("555-010-0003", kPartyOn)) << Log();
    EXPECT_EQ(kPartyOn, ModeratorStatus());
    EXPECT_EQ(0, main.m_nPendingAutoDial);
    EXPECT_EQ(1u, ServiceRequests("20,").size()) << "one conference";
    EXPECT_EQ(1u, ServiceRequests("3,").size()) << "one party dial";
  });
}

// A dial link that arrives before the start-up has loaded the call list is
// held; the start-up adds and selects its number and opens the log-in once,
// and the number is called once logged in (here the log-in's success comes
// before its version answer).
TEST_F(ClientRequestsE2e, ADialLinkBeforeTheStartUpIsCarriedOutAfterIt) {
  UseAccount("requests6");
  Run([&](CTessarovalDlg& main) {
    EXPECT_EQ("reply 1", SendRequest({"cmd=20", "phone=5550100003", "type=1", "source=5"}));
    EXPECT_TRUE(Logged("WM_INITZENTRIMAX held until the client is ready (starting)")) << Log();
    EXPECT_EQ(0, parties().GetCount());

    ui().Advance(kt::client::kDeferredStartMs);
    ASSERT_NE(nullptr, login_);
    ASSERT_LE(0, Row("555-010-0003"));
    EXPECT_EQ(5, parties().GetCount());
    EXPECT_EQ("555-010-0003", SelectedName());
    EXPECT_TRUE(::IsWindowVisible(Dialog()));

    MessageHold version_answer(main.m_hWnd, WM_VERSION_INFO);
    Submit();
    ASSERT_TRUE(ui().RunUntil([&] { return State() == kStateLoggedIn && version_answer.Held() > 0; }))
        << Log();
    EXPECT_EQ(kPartyOff, StatusOf("555-010-0003"));
    version_answer.Release();
    ASSERT_TRUE(WaitStatusOf("555-010-0003", kPartyOn)) << Log();
    EXPECT_EQ(0, main.m_nPendingAutoDial);
    EXPECT_EQ(1u, ServiceRequests("20,").size()) << "one conference";
    EXPECT_EQ(1u, ServiceRequests("60,").size()) << "one log-in";
  });
}

// A party in the conference, connected or still dialling, is edited: the
// editor locks the number it is called on and the default buttons; another
// number is changed and saved; the row keeps its call and can still be
// dropped.
TEST_F(ClientRequestsE2e, EditingAPartyInTheConferenceKeepsItsCall) {
  UseAccount("requests4");
  Run([&](CTessarovalDlg& main) {
    LogIn(account_.user, account_.password);
    ASSERT_TRUE(WaitReady()) << Log();
    ASSERT_TRUE(StartOn(kAnn));
    Pick(kCy);
    ASSERT_TRUE(Press(IDC_DIAL));
    ASSERT_TRUE(WaitStatus(kCy, kPartyBusy)) << Log();

    struct Case {
      Party party;
      PartyStatus status;
      const char* work2;
    } cases[] = {{kAnn, kPartyOn, "5550100006"}, {kCy, kPartyBusy, "5550100007"}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.party.name);
      ASSERT_EQ(c.status, Status(c.party));
      const int call_id = CallId(c.party);
      Pick(c.party);
      ASSERT_TRUE(ui().Command(Panel(), kt::console::ID_CONTEXT_EDIT));
      ASSERT_TRUE(EditorShown());
      EXPECT_EQ("Edit Party", ui().Text(Editor()));
      EXPECT_EQ(c.party.name, ui().Text(Editor(), kt::console::IDC_PARTY_NAME));
      EXPECT_FALSE(EditorEnabled(kt::console::IDC_PARTY_WORK1));
      EXPECT_FALSE(EditorEnabled(kt::console::IDC_PARTY_WORK1_EXT));
      for (const auto& field : kt::console::kPartyNumberFields)
        EXPECT_FALSE(EditorEnabled(field.default_button));
      ASSERT_TRUE(EditorEnabled(kt::console::IDC_PARTY_WORK2));
      ASSERT_TRUE(ui().SetText(Editor(), kt::console::IDC_PARTY_WORK2, c.work2));
      ASSERT_TRUE(ui().Click(Editor(), IDOK));
      EXPECT_FALSE(EditorShown());
      EXPECT_TRUE(::IsWindowEnabled(main.m_hWnd));
      ui().RunUntilIdle();
      EXPECT_EQ(c.status, Status(c.party));
      EXPECT_EQ(call_id, CallId(c.party));
      const int record = panel().Store().FindByDataId(c.party.data_id);
      ASSERT_LE(0, record);
      EXPECT_EQ(c.work2, panel().Store().Item(record).work2);
      EXPECT_EQ(c.party.number, panel().Store().Item(record).def);
    }

    // Both calls are still the rows': Cy's dial is cancelled, Ann dropped.
    Pick(kCy);
    ASSERT_TRUE(Press(kt::console::IDC_CANCEL_DIAL));
    EXPECT_EQ(kPartyOff, Status(kCy));
    Pick(kAnn);
    ASSERT_TRUE(Press(kt::console::IDC_DROP));
    ASSERT_TRUE(WaitStatus(kAnn, kPartyOff)) << Log();
  });
}

}  // namespace
