// A long import on a real X server (Xvfb, no window manager), as a person
// meets it: two hundred contacts selected in the Outlook host program and
// added to the call list by the add-in's request, and two hundred contacts
// selected in the act program and brought by "Dial Selected Contacts" (a
// second start of the client with "99"). While the import keeps the window's
// thread busy, its progress window shows and its bar moves on the screen, and
// the main window's File menu opens.
//
// The import runs freely; to click at a moment when it is surely still
// running, the host is stopped (SIGSTOP) once the progress window shows: the
// client then waits in its next call to the host, with the import half done,
// while the click goes to the X server. The host goes on (SIGCONT), and the
// menu must open while the progress window is still up.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "act_program.h"
#include "outlook_program.h"
#include "program_on_display.h"

namespace {

namespace fs = std::filesystem;

constexpr char kMainTitle[] = "Tessaroval Desktop 3.0";
constexpr int kCancel = 2;  // IDCANCEL
constexpr int kCallList = 1003;
constexpr int kProgressBar = 12;
constexpr int kContacts = 200;

// Stops a process for as long as it lives (SIGSTOP, then SIGCONT).
class Stopped {
 public:
  explicit Stopped(pid_t pid) : pid_(pid) { kill(pid_, SIGSTOP); }
  ~Stopped() { kill(pid_, SIGCONT); }
  Stopped(const Stopped&) = delete;
  Stopped& operator=(const Stopped&) = delete;

 private:
  pid_t pid_;
};

// The contacts' names and numbers, the same for both hosts.
std::string Name(int i) { return "Person " + std::to_string(10000 + i).substr(1); }
std::string Number(int i) { return "(212) 555-" + std::to_string(10000 + i).substr(1); }

class ImportDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rig_.ok()) << "Xvfb did not start";
    root_ = InstallForDisplay(rig_);
    // The hosts register and serve below the client's root, as installed together.
    setenv("TESSAROVAL_ROOT", root_.c_str(), 1);
  }
  void TearDown() override {
    if (HasFailure()) rig_.Keep(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }

  // Starts the client, logged out: its log-in dialog is cancelled.
  void StartClient() {
    ASSERT_TRUE(rig_.Start(KT_PROGRAM_PATH, {}, env()));
    auto login = rig_.WaitFor([](const DisplayState& s) {
      const ShownWindow* d = s.FindFrame("Log In");
      return d && s.FindControl(*d, kCancel);
    });
    ASSERT_TRUE(login) << "the log-in dialog did not show";
    ASSERT_TRUE(rig_.Click(*login->FindControl(*login->FindFrame("Log In"), kCancel)));
    ASSERT_TRUE(rig_.WaitFor([](const DisplayState& s) {
      const ShownWindow* m = s.FindFrame(kMainTitle);
      return m && m->enabled && !m->menu_titles.empty() && !s.FindFrame("Log In");
    })) << "the main window did not take its input back";
  }

  // Once the import has begun (`begin`), with `host` its host: the progress
  // window titled `title` shows and its bar moves while the import runs, the
  // File menu opens meanwhile, and at the end every contact is on the call
  // list and the progress window is gone.
  void ExpectLiveWindowDuring(const std::string& title, pid_t host, const std::function<void()>& begin) {
    begin();
    std::optional<ShownWindow> progress;
    int first = -1;
    rig_.WaitFor([&](const DisplayState& s) {
      const ShownWindow* f = s.FindFrame(title);
      const ShownWindow* bar = f ? s.FindControl(*f, kProgressBar) : nullptr;
      if (!bar || bar->shown_value <= 0) return false;
      progress = *f;
      first = bar->shown_value;
      return true;
    });
    ASSERT_TRUE(progress) << "the progress window did not show while the import ran";
    ASSERT_LT(first, kContacts) << "the import ended before the test could act";
    std::optional<ShownWindow> main;
    {
      // The import waits in its next call to the host meanwhile.
      Stopped stopped(host);
      std::string why;
      EXPECT_TRUE(rig_.ScreenshotShows(*progress, &why)) << why;
      const DisplayState now = rig_.State();
      if (const ShownWindow* m = now.FindFrame(kMainTitle)) main = *m;
      ASSERT_TRUE(main && !main->menu_titles.empty()) << "the main window has no menu bar";
      const ShownWindow::Box& file = main->menu_titles[0];
      ASSERT_TRUE(rig_.ClickAt(file.x + file.width / 2, file.y + file.height / 2));
    }
    int later = -1;
    const auto opened = rig_.WaitFor([&](const DisplayState& s) {
      const ShownWindow* f = s.FindFrame(title);
      const ShownWindow* bar = f ? s.FindControl(*f, kProgressBar) : nullptr;
      if (bar) later = bar->shown_value;
      return s.menu_open && bar;
    });
    EXPECT_TRUE(opened) << "the File menu did not open while the import ran";
    EXPECT_GT(later, first) << "the progress bar did not move";
    ASSERT_TRUE(rig_.Key("Escape"));
    const auto done = rig_.WaitFor(
        [&](const DisplayState& s) {
          const ShownWindow* m = s.FindFrame(kMainTitle);
          const ShownWindow* list = m ? s.FindControl(*m, kCallList) : nullptr;
          return list && !s.FindFrame(title) && !s.menu_open &&
                 list->rows.size() == static_cast<std::size_t>(kContacts);
        },
        std::chrono::minutes(2));
    EXPECT_TRUE(done) << "the import did not end with every contact on the call list";
  }

  std::vector<std::string> env() const { return {"TESSAROVAL_ROOT=" + root_.string()}; }

  DisplayRig rig_;
  fs::path root_;
};

TEST_F(ImportDisplayTest, AddingManySelectedOutlookContactsKeepsTheWindowAlive) {
  OutlookProgram outlook;
  ASSERT_TRUE(outlook.Start({"--store", (root_ / "outlook.sqlite").string()}));
  std::string select = "select";
  for (int first = 1; first <= kContacts; first += 100) {
    // A hundred lines at a time: neither pipe fills while the other waits.
    for (int i = first; i < first + 100 && i <= kContacts; ++i) {
      outlook.program().Send("add-contact FullName=\"" + Name(i) + "\" BusinessTelephoneNumber=\"" +
                             Number(i) + "\"");
    }
    for (int i = first; i < first + 100 && i <= kContacts; ++i) {
      select += " " + outlook.program().ReadLine();
      ASSERT_EQ("ok", outlook.program().ReadLine());
    }
  }
  bool ok = false;
  outlook.Command("explorer folder Contacts", &ok);
  ASSERT_TRUE(ok);
  outlook.Command(select, &ok);
  ASSERT_TRUE(ok);
  StartClient();
  if (HasFatalFailure()) return;
  ExpectLiveWindowDuring("Adding selected Outlook contacts...", outlook.pid(), [&] {
    // The add-in's request for the contacts selected (an empty EntryID).
    EXPECT_EQ(0, KtHostProgram::Run(KT_REQUEST_PROBE_PATH, {"cmd=30", "source=1", "size=804"}));
  });
  EXPECT_EQ(0, rig_.Stop());
  EXPECT_EQ(0, outlook.Stop());
}

TEST_F(ImportDisplayTest, DialingManySelectedActContactsKeepsTheWindowAlive) {
  ASSERT_EQ(0, KtHostProgram::Run(KT_ACT_PATH, {"--register"}));
  ActProgram act;
  ASSERT_TRUE(act.Start({"--store", (root_ / "act.sqlite").string()}, root_.string()));
  std::string select = "select list";
  for (int first = 1; first <= kContacts; first += 100) {
    for (int i = first; i < first + 100 && i <= kContacts; ++i)
      act.Send("contact 26=\"" + Name(i) + "\" 35=\"" + Number(i) + "\"");
    for (int i = first; i < first + 100 && i <= kContacts; ++i) {
      const std::string id = act.Answer();
      ASSERT_EQ(12u, id.size()) << id;
      select += " " + id;
    }
  }
  ASSERT_EQ("ok", act.Command("view list"));
  ASSERT_EQ("ok", act.Command(select));
  StartClient();
  if (HasFatalFailure()) return;
  ExpectLiveWindowDuring("Adding selected ACT! contacts...", act.pid(), [&] {
    // "Dial Selected Contacts": a second start with "99" hands the request
    // to the running client and ends.
    EXPECT_EQ(0, rig_.RunToEnd(KT_PROGRAM_PATH, {"99"}, env()));
  });
  EXPECT_EQ(0, rig_.Stop());
  EXPECT_EQ(0, act.Stop());
}

}  // namespace
