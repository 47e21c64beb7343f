// The program tessaroval on a real X server (Xvfb, no window manager),
// against the test rig's Jabber server and the service simulator, driven as
// a person would through xdotool; our window table's state is read from the
// display's state report at each step.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "display_rig.h"
#include "rig_env.h"

namespace {

namespace fs = std::filesystem;

constexpr char kMainTitle[] = "Tessaroval Desktop 3.0";
constexpr int kOk = 1;      // IDOK
constexpr int kCancel = 2;  // IDCANCEL
// The status strip's buttons.
constexpr int kLogIn = 1011;
constexpr int kOnHook = 1012;
constexpr int kNotRecording = 1015;

class DisplayClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(ktrig::load(rig_env_, &error)) << error;
    ASSERT_TRUE(rig_.ok()) << "Xvfb did not start";
    // What the installation writes: the program, its folder and the service.
    const fs::path root = fs::path(rig_.folder()) / "client";
    fs::create_directories(root / "machine");
    const fs::path program = KT_PROGRAM_PATH;
    std::ofstream reg(root / "machine" / "machine.reg");
    char port[16];
    std::snprintf(port, sizeof port, "%08x", rig_env_.tls_port);
    reg << "TESSAROVAL REGISTRY 1\n[SOFTWARE\\Tessaroval\\Tessaroval]\n"
        << "\"InstallPath\" = sz:\"" << program.parent_path().string() << "\"\n"
        << "\"AppExecName\" = sz:\"" << program.filename().string() << "\"\n"
        << "\"SvrIp\" = sz:\"" << rig_env_.domain << "\"\n"
        << "\"DirectPort\" = dword:" << port << "\nEND\n";
    reg.close();
    ASSERT_TRUE(rig_.Start(program.string(), {},
                           {"TESSAROVAL_ROOT=" + root.string(), "TESSAROVAL_CA_FILE=" + rig_env_.ca_file}));
  }
  void TearDown() override {
    if (HasFailure()) rig_.Keep(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }

  // The frame titled `title` once it is shown, with the control `id` when asked.
  std::optional<ShownWindow> Frame(const std::string& title) {
    std::optional<ShownWindow> found;
    rig_.WaitFor([&](const DisplayState& s) {
      if (const ShownWindow* f = s.FindFrame(title)) found = *f;
      return found.has_value();
    });
    return found;
  }

  ktrig::RigEnv rig_env_;
  DisplayRig rig_;
};

TEST_F(DisplayClientTest, MainWindowShowsAndAPersonUsesItsMenusAndBoxes) {
  // The main window shows at its size, painted.
  auto main = Frame(kMainTitle);
  ASSERT_TRUE(main) << "the main window did not show";
  EXPECT_EQ(main->table_width, main->width);
  EXPECT_EQ(main->table_height, main->height);
  EXPECT_GT(main->bar_height, 0) << "its menu bar shows";
  std::string why;
  bool shows = false;
  for (int i = 0; i < 50 && !(shows = rig_.ScreenshotShows(*main, &why)); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(shows) << why;
  // The status strip's buttons show their whole labels.
  std::vector<std::string> unfitted{"nothing reported"};
  rig_.WaitFor([&](const DisplayState& s) {
    const ShownWindow* f = s.FindFrame(kMainTitle);
    if (!f) return false;
    for (int id : {kOnHook, kNotRecording, kLogIn}) {
      const ShownWindow* b = s.FindControl(*f, id);
      if (!b || b->need_width == 0) return false;
    }
    unfitted = s.Unfitted(*f);
    return unfitted.empty();
  });
  EXPECT_EQ(std::vector<std::string>{}, unfitted);

  // The conference panel fills the window: its call list, its buttons and
  // the quick-dial box show, each in a place of its own.
  const int panel_ids[] = {1003, 1030, 1007, 1008, 1009, 1002, 1010, 1029, 1005, 1315, 1312, 1322, 1323};
  std::vector<std::string> overlaps{"nothing reported"};
  rig_.WaitFor([&](const DisplayState& s) {
    const ShownWindow* f = s.FindFrame(kMainTitle);
    if (!f) return false;
    std::vector<const ShownWindow*> shown;
    for (int id : panel_ids) {
      const ShownWindow* c = s.FindControl(*f, id);
      if (!c || !c->visible || c->width == 0) return false;
      shown.push_back(c);
    }
    overlaps.clear();
    for (std::size_t i = 0; i < shown.size(); ++i) {
      for (std::size_t j = i + 1; j < shown.size(); ++j) {
        const ShownWindow& a = *shown[i];
        const ShownWindow& b = *shown[j];
        if (a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height)
          overlaps.push_back(std::to_string(a.id) + " overlaps " + std::to_string(b.id));
      }
    }
    return true;
  });
  EXPECT_EQ(std::vector<std::string>{}, overlaps);
  // The moderator row's white texts show on its dark background (the row
  // shares its id with the status strip's "On Hook").
  std::optional<ShownWindow> moderator_row;
  rig_.WaitFor([&](const DisplayState& s) {
    const ShownWindow* f = s.FindFrame(kMainTitle);
    for (const ShownWindow& w : s.windows) {
      if (f && w.root == f->hwnd && w.id == 1012 && w.kind == "list-view" && w.visible && !w.rows.empty())
        moderator_row = w;
    }
    return moderator_row.has_value();
  });
  ASSERT_TRUE(moderator_row) << "the moderator row did not show";
  EXPECT_EQ("44,62,92", rig_.PixelAt(moderator_row->x + moderator_row->width - 4,
                                     moderator_row->y + moderator_row->height / 2));

  // The program ends its start a second after its window shows, from a
  // timer: logged out, it shows the log-in dialog and disables its window
  // meanwhile. Cancel closes the dialog and gives the window its input back.
  auto login = rig_.WaitFor([](const DisplayState& s) {
    const ShownWindow* d = s.FindFrame("Log In");
    return d && s.FindControl(*d, kCancel);
  });
  ASSERT_TRUE(login) << "the log-in dialog did not show";
  ASSERT_TRUE(rig_.Click(*login->FindControl(*login->FindFrame("Log In"), kCancel)));
  EXPECT_TRUE(rig_.WaitFor([](const DisplayState& s) {
    const ShownWindow* m = s.FindFrame(kMainTitle);
    return !s.FindFrame("Log In") && m && m->enabled;
  })) << "the log-in dialog did not close, or its owner stayed disabled";

  // "View" > "Connected Parties" with no conference: the program's WM_COMMAND
  // handler answers with a message box, a real modal window.
  ASSERT_EQ(6u, main->menu_titles.size());
  ASSERT_TRUE(rig_.PickMenu(*main, 2, 0));
  auto box = Frame("No Connected Parties");
  ASSERT_TRUE(box) << "the box did not show";
  auto ok = rig_.WaitFor([&](const DisplayState& s) {
    const ShownWindow* b = s.FindFrame("No Connected Parties");
    const ShownWindow* m = s.FindFrame(kMainTitle);
    return b && s.FindControl(*b, kOk) && m && !m->enabled;
  });
  ASSERT_TRUE(ok) << "the box has no OK button, or its owner still takes input";
  const ShownWindow* box_now = ok->FindFrame("No Connected Parties");
  bool says = false;
  for (const ShownWindow& w : ok->windows)
    says = says || (w.root == box_now->hwnd && w.text == "There are no connected parties.");
  EXPECT_TRUE(says) << "the box's text";
  ASSERT_TRUE(rig_.Click(*ok->FindControl(*box_now, kOk)));
  EXPECT_TRUE(rig_.WaitFor([](const DisplayState& s) {
    const ShownWindow* m = s.FindFrame(kMainTitle);
    return !s.FindFrame("No Connected Parties") && m && m->enabled;
  })) << "the box did not close, or its owner stayed disabled";

  // Still to come, with the windows they need:
  // - log in: type the demo account's user id and passcode
  //   (rig_env_.account("demo")) into the log-in dialog, click "Log In", see
  //   the main window's status strip say the moderator is logged in (needs
  //   the network events turned into the log-in events);
  // - the conference panel: start a conference;
  // - the call list: dial a party (a number of the simulator's e2e.conf
  //   that answers), see its row's status go from ringing to connected;
  // - end the conference, log out.

  // SIGTERM ends the program through its own loop.
  EXPECT_EQ(0, rig_.Stop());
}

}  // namespace
