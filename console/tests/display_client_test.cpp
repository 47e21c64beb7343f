// The program tessaroval on a real X server (Xvfb, no window manager),
// against the test rig's Jabber server and the service simulator, driven as
// a person would through xdotool; our window table's state is read from the
// display's state report at each step.
#include <gtest/gtest.h>
#include <strings.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "display_rig.h"
#include "rig_env.h"

namespace {

namespace fs = std::filesystem;

constexpr char kMainTitle[] = "Tessaroval Desktop 3.0";
constexpr int kOk = 1;      // IDOK
constexpr int kCancel = 2;  // IDCANCEL
// The status strip's buttons and texts.
constexpr int kLogIn = 1011;
constexpr int kLogOut = 1049;
constexpr int kOnHook = 1012;
constexpr int kOffHook = 1013;
constexpr int kNotRecording = 1015;
constexpr int kRecording = 1016;
constexpr int kCallTime = 1067;
constexpr int kStatusPane = 1297;
// The conference panel's.
constexpr int kCallList = 1003;
constexpr int kDial = 1006;
constexpr int kDropAll = 1010;
constexpr int kModeratorRow = 1012;
constexpr int kStart = 1030;
constexpr int kRecord = 1002;
constexpr int kStopRecord = 1014;
constexpr int kAdd = 1005;
constexpr int kNumberBox = 1315;
constexpr int kModeratorButton = 1312;
// The moderator set-up's and the help window's.
constexpr int kSetupIntro = 1064;
constexpr int kSetupName = 1107;
constexpr int kSetupWhatsThis = 1074;
constexpr int kHelpText = 1141;
// The log-in dialog's.
constexpr int kUserId = 1048;
constexpr int kPasscode = 1046;
constexpr int kPasscodeLabel = 1164;
constexpr int kUserIdLabel = 1323;
constexpr int kSignUp = 1341;
constexpr int kAuto = 1050;
constexpr int kYes = 6;  // IDYES

// The parties of the group dial list, with the simulator's numbers.
struct Party {
  int data_id;
  const char* name;
  const char* number;
};
constexpr Party kAnn{1, "Ann Answer", "5550100001"};
constexpr Party kCy{2, "Cy Busy", "5550300001"};
constexpr Party kParties[] = {kAnn, kCy};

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
    WriteFreshDataFolder(root / "appdata" / "Tessaroval");
    log_ = root / "appdata" / "Tessaroval" / "KQV.LOG";
    env_ = {"TESSAROVAL_ROOT=" + root.string(), "TESSAROVAL_CA_FILE=" + rig_env_.ca_file};
    ASSERT_TRUE(rig_.Start(program.string(), {}, env_));
  }
  void TearDown() override {
    if (HasFailure()) rig_.Keep(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }

  // What a fresh installation holds once set up: the moderator's record and
  // a group dial list whose parties are on the call list ("DialPad").
  static void WriteFreshDataFolder(const fs::path& data) {
    fs::create_directories(data);
    std::ofstream(data / "modinfo.cfg") << "NAME=Demo Moderator\nCOMPANY=Demo\nWORK1=5550100000\nWORK1EXT=\n"
                                        << "WORK2=\nWORK2EXT=\nMOBILE=\nHOME=\nOTHER=\nOTHEREXT=\nDEF=1\n";
    std::ofstream groups(data / "grpitems.dat", std::ios::binary);
    for (const Party& p : kParties) {
      groups
          << "ID=" << p.data_id << "\r\nCAT=DialPad\r\nNAME=" << p.name << "\r\nWORK1=" << p.number
          << "\r\nWORK1EXT=\r\nWORK2=\r\nWORK2EXT=\r\nMOBILE=\r\nHOME=\r\nOTHER=\r\nOTHEREXT=\r\nDEF=1\r\n";
    }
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

  // Once the controls `ids` of the frame `title` all show: each pair that
  // overlaps on the screen, as "<id> overlaps <id>".
  std::vector<std::string> Overlaps(const std::string& title, const std::vector<int>& ids) {
    std::vector<std::string> overlaps{"not all of them showed"};
    rig_.WaitFor([&](const DisplayState& s) {
      const ShownWindow* f = s.FindFrame(title);
      if (!f) return false;
      std::vector<const ShownWindow*> shown;
      for (int id : ids) {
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
    return overlaps;
  }

  // Waits until the control `id` of the frame `title` (of `kind` when
  // given) holds `ok`; says what it last showed when it did not.
  ::testing::AssertionResult Await(const std::string& title, int id,
                                   const std::function<bool(const ShownWindow&)>& ok,
                                   const std::string& kind = "") {
    std::optional<ShownWindow> seen;
    bool held = false;
    rig_.WaitFor([&](const DisplayState& s) {
      const ShownWindow* c = Find(s, title, id, kind);
      if (c) seen = *c;
      return held = c && ok(*c);
    });
    if (held) return ::testing::AssertionSuccess();
    if (!seen)
      return ::testing::AssertionFailure() << "control " << id << " of \"" << title << "\" never showed";
    return ::testing::AssertionFailure()
           << "control " << id << " of \"" << title << "\" shows \"" << seen->text << "\", visible "
           << seen->visible << ", enabled " << seen->enabled << ", rows: " << Rows(*seen);
  }

  // The control `id` (of `kind` when given) of the shown frame `title`.
  static const ShownWindow* Find(const DisplayState& s, const std::string& title, int id,
                                 const std::string& kind) {
    const ShownWindow* f = s.FindFrame(title);
    if (!f) return nullptr;
    for (const ShownWindow& w : s.windows) {
      if (w.root == f->hwnd && w.hwnd != f->hwnd && w.id == id && (kind.empty() || w.kind == kind)) return &w;
    }
    return nullptr;
  }
  // Once it takes a click: shown and enabled (the call list, say, takes
  // none while a dial or the end of a call is still unanswered).
  std::optional<ShownWindow> Control(const std::string& title, int id, const std::string& kind = "") {
    std::optional<ShownWindow> found;
    rig_.WaitFor([&](const DisplayState& s) {
      if (const ShownWindow* c = Find(s, title, id, kind); c && c->visible && c->enabled && c->width > 0)
        found = *c;
      return found.has_value();
    });
    return found;
  }

  // The cell of `list`'s row named `name` under the column `column` (any
  // case); empty when there is none.
  static std::string Cell(const ShownWindow& list, const std::string& name, const std::string& column) {
    const auto index = [&](const std::string& heading) -> std::size_t {
      for (std::size_t c = 0; c < list.columns.size(); ++c) {
        if (strcasecmp(list.columns[c].second.c_str(), heading.c_str()) == 0) return c;
      }
      return list.columns.size();
    };
    const std::size_t n = index("name");
    const std::size_t at = index(column);
    for (const ShownWindow::Row& r : list.rows) {
      if (n < r.cells.size() && at < r.cells.size() && r.cells[n] == name) return r.cells[at];
    }
    return "";
  }
  static std::string Rows(const ShownWindow& list) {
    std::string out;
    for (const ShownWindow::Row& r : list.rows) {
      out += r.selected ? "[*" : "[";
      for (const std::string& c : r.cells) out += " " + c;
      out += "]";
    }
    return out;
  }

  // Clicks the call list's row of `party` once the list takes clicks, and
  // waits until that row alone is selected.
  ::testing::AssertionResult SelectParty(const Party& party) {
    const auto list = Control(kMainTitle, kCallList, "list-view");
    if (!list) return ::testing::AssertionFailure() << "the call list did not show, or stayed disabled";
    for (const ShownWindow::Row& r : list->rows) {
      if (r.cells.empty() || r.cells[0] != party.name) continue;
      if (r.box.width == 0) return ::testing::AssertionFailure() << "no place reported for " << party.name;
      if (!rig_.ClickAt(r.box.x + std::min(20, r.box.width / 2), r.box.y + r.box.height / 2))
        return ::testing::AssertionFailure() << "xdotool failed";
      return Await(
          kMainTitle, kCallList,
          [&](const ShownWindow& w) {
            for (const ShownWindow::Row& row : w.rows) {
              if (row.selected != (!row.cells.empty() && row.cells[0] == party.name)) return false;
            }
            return true;
          },
          "list-view");
    }
    return ::testing::AssertionFailure() << party.name << " is not on the call list: " << Rows(*list);
  }

  // Clicks the button `id` of the frame `title` once it shows enabled.
  ::testing::AssertionResult Press(const std::string& title, int id) {
    std::optional<ShownWindow> button;
    if (auto held = Await(title, id,
                          [&](const ShownWindow& w) {
                            if (w.visible && w.enabled && w.width > 0) button = w;
                            return button.has_value();
                          });
        !held)
      return held;
    if (!rig_.Click(*button)) return ::testing::AssertionFailure() << "xdotool failed";
    return ::testing::AssertionSuccess();
  }

  // Watches the STATUS cell of `name` in the list `id` (of `kind`) until it
  // shows `last`; every text it showed meanwhile, in order, goes to `seen`.
  ::testing::AssertionResult FollowStatus(int id, const std::string& kind, const std::string& name,
                                          const std::string& last, std::vector<std::string>* seen) {
    const auto held = Await(
        kMainTitle, id,
        [&](const ShownWindow& w) {
          const std::string now = Cell(w, name, "status");
          if (!now.empty() && (seen->empty() || seen->back() != now)) seen->push_back(now);
          return now == last;
        },
        kind);
    if (held) return held;
    std::string shown;
    for (const std::string& t : *seen) shown += " \"" + t + "\"";
    return ::testing::AssertionFailure() << name << "'s status showed" << shown << "; " << held.message();
  }

  // Types `account` into the log-in dialog shown at start and logs in.
  ::testing::AssertionResult LogIn(const ktrig::Account& account) {
    const std::pair<int, std::string> fields[] = {{kUserId, account.user}, {kPasscode, account.password}};
    for (const auto& field : fields) {
      const auto edit = Control("Log In", field.first);
      if (!edit) return ::testing::AssertionFailure() << "the log-in dialog did not show";
      if (!rig_.Click(*edit) || !rig_.Type(field.second))
        return ::testing::AssertionFailure() << "xdotool failed";
      const std::size_t length = field.second.size();
      if (auto typed =
              Await("Log In", field.first, [&](const ShownWindow& w) { return w.text.size() == length; });
          !typed)
        return typed;
    }
    if (auto pressed = Press("Log In", kOk); !pressed) return pressed;
    return Await(kMainTitle, kLogOut, [](const ShownWindow& w) { return w.visible && w.enabled; });
  }

  // The program's log as it stands.
  std::string Log() const {
    std::ifstream in(log_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  ktrig::RigEnv rig_env_;
  DisplayRig rig_;
  fs::path log_;
  std::vector<std::string> env_;  // the program's
};

TEST_F(DisplayClientTest, MainWindowShowsAndAPersonUsesItsMenusAndBoxes) {
  // The main window shows at its size, painted.
  auto main = Frame(kMainTitle);
  ASSERT_TRUE(main) << "the main window did not show";
  EXPECT_EQ(main->table_width, main->width);
  EXPECT_EQ(main->table_height, main->height);
  EXPECT_GT(main->bar_height, 0) << "its menu bar shows";
  std::string why;
  EXPECT_TRUE(rig_.WaitFor([&](const DisplayState&) { return rig_.ScreenshotShows(*main, &why); },
                           std::chrono::minutes(2)))
      << why;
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
  EXPECT_EQ(std::vector<std::string>{}, Overlaps(kMainTitle, {1003, 1030, 1007, 1008, 1009, 1002, 1010, 1029,
                                                              1005, 1315, 1312, 1322, 1323}));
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
  // The rows' texts show whole where their cells have the room: the
  // moderator's name and number, each party's number with its type.
  const auto shows_whole = [&](int id, const std::vector<std::string>& texts) {
    return Await(
        kMainTitle, id,
        [&](const ShownWindow& w) {
          for (const std::string& text : texts)
            if (std::find(w.drawn.begin(), w.drawn.end(), text) == w.drawn.end()) return false;
          return w.cut.empty();
        },
        "list-view");
  };
  EXPECT_TRUE(shows_whole(kModeratorRow, {"Demo Moderator", "555-010-0000"}));
  EXPECT_TRUE(shows_whole(kCallList, {"555-010-0001 (W)", "555-030-0001 (W)"}));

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

  // A number typed into the number box shows with the caret after it, not
  // over its first character.
  const auto number_box = Control(kMainTitle, kNumberBox);
  ASSERT_TRUE(number_box) << "the number box did not show";
  ASSERT_TRUE(rig_.ClickAt(number_box->x + 20, number_box->y + std::min(10, number_box->height / 2)));
  ASSERT_TRUE(rig_.Type("(212)"));
  EXPECT_TRUE(Await(kMainTitle, kNumberBox,
                    [](const ShownWindow& w) { return w.text == "(212)" && w.shown_caret == 5; }));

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

  // The panel's "Moderator" button opens the set-up: every text whole, the
  // focus in the name box; "What's this?" opens the help window over it, and
  // Cancel gives the main window its input back.
  ASSERT_TRUE(Press(kMainTitle, kModeratorButton));
  unfitted = {"nothing reported"};
  rig_.WaitFor([&](const DisplayState& s) {
    const ShownWindow* d = s.FindFrame("Moderator Set Up");
    const ShownWindow* intro = d ? s.FindControl(*d, kSetupIntro) : nullptr;
    if (!intro || intro->need_width == 0) return false;
    unfitted = s.Unfitted(*d);
    return unfitted.empty();
  });
  EXPECT_EQ(std::vector<std::string>{}, unfitted);
  EXPECT_TRUE(Await("Moderator Set Up", kSetupName, [](const ShownWindow& w) { return w.focused; }));
  ASSERT_TRUE(Press("Moderator Set Up", kSetupWhatsThis));
  unfitted = {"the help window did not show its text"};
  rig_.WaitFor([&](const DisplayState& s) {
    const ShownWindow* h = s.FindFrame("Tessaroval Help");
    const ShownWindow* text = h ? s.FindControl(*h, kHelpText) : nullptr;
    if (!text || text->items.size() < 10) return false;
    unfitted = s.Unfitted(*h);
    return unfitted.empty();
  });
  EXPECT_EQ(std::vector<std::string>{}, unfitted);
  // Its picture shows: help.gif's blue at (24, 5) of the picture, which sits
  // 2 % of the width in and 16 pixels down.
  const auto help =
      rig_.WaitFor([](const DisplayState& s) { return s.FindFrame("Tessaroval Help") != nullptr; });
  ASSERT_TRUE(help);
  const ShownWindow* help_frame = help->FindFrame("Tessaroval Help");
  const int picture_x = help_frame->x + static_cast<int>(0.02 * help_frame->table_width);
  std::string blue;
  rig_.WaitFor(
      [&](const DisplayState&) {
        return (blue = rig_.PixelAt(picture_x + 24, help_frame->y + 16 + 5)) == "42,93,176";
      },
      std::chrono::minutes(2));
  EXPECT_EQ("42,93,176", blue) << "help.gif not drawn";
  ASSERT_TRUE(Press("Tessaroval Help", kOk));
  EXPECT_TRUE(rig_.WaitFor([](const DisplayState& s) {
    const ShownWindow* d = s.FindFrame("Moderator Set Up");
    return !s.FindFrame("Tessaroval Help") && d && d->enabled;
  })) << "the help window did not close, or the set-up stayed disabled";
  ASSERT_TRUE(Press("Moderator Set Up", kCancel));
  EXPECT_TRUE(rig_.WaitFor([](const DisplayState& s) {
    const ShownWindow* m = s.FindFrame(kMainTitle);
    return !s.FindFrame("Moderator Set Up") && m && m->enabled;
  })) << "the set-up did not close, or its owner stayed disabled";

  // SIGTERM ends the program through its own loop.
  EXPECT_EQ(0, rig_.Stop());
}

TEST_F(DisplayClientTest, APersonLogsInHoldsAConferenceAndEndsIt) {
  const ktrig::Account account = rig_env_.account("display1");
  ASSERT_FALSE(account.user.empty()) << "the simulator's account display1 is missing";
  ASSERT_TRUE(Frame(kMainTitle)) << "the main window did not show";

  // The log-in dialog shows at start, every text of it whole; the
  // moderator types and logs in.
  const auto user = Control("Log In", kUserId);
  ASSERT_TRUE(user) << "the log-in dialog did not show";
  std::vector<std::string> unfitted{"nothing reported"};
  rig_.WaitFor([&](const DisplayState& s) {
    const ShownWindow* d = s.FindFrame("Log In");
    if (!d) return false;
    for (int id : {kUserIdLabel, kPasscodeLabel, kSignUp}) {
      const ShownWindow* label = s.FindControl(*d, id);
      if (!label || label->need_width == 0) return false;
    }
    unfitted = s.Unfitted(*d);
    return unfitted.empty();
  });
  EXPECT_EQ(std::vector<std::string>{}, unfitted);
  if (const auto dialog = Frame("Log In")) {
    std::string why;
    EXPECT_TRUE(rig_.ScreenshotShows(*dialog, &why)) << why;
    // The logo shows centred on top (its dark frame, where the face would be).
    const std::string face = rig_.PixelAt(dialog->x + 2, dialog->y + 2);
    EXPECT_NE(face, rig_.PixelAt(dialog->x + dialog->width / 2, dialog->y + 7)) << "no logo on top";
    EXPECT_EQ(face, rig_.PixelAt(dialog->x + dialog->width / 2 - 100, dialog->y + 7))
        << "the logo is not centred";
  }
  EXPECT_EQ(std::vector<std::string>{}, Overlaps("Log In", {kUserIdLabel, kUserId, kPasscodeLabel, kPasscode,
                                                            kAuto, kOk, kCancel, kSignUp}));
  // The sign-up link takes the hand cursor.
  const auto link = Control("Log In", kSignUp);
  ASSERT_TRUE(link);
  ASSERT_TRUE(rig_.MoveTo(link->x + link->width / 2, link->y + link->height / 2));
  EXPECT_TRUE(Await("Log In", kSignUp, [](const ShownWindow& w) { return w.cursor == "hand"; }));
  ASSERT_TRUE(rig_.Click(*user));
  ASSERT_TRUE(rig_.Type(account.user));
  ASSERT_TRUE(Await("Log In", kUserId, [&](const ShownWindow& w) { return w.text == account.user; }));
  const auto passcode = Control("Log In", kPasscode);
  ASSERT_TRUE(passcode);
  ASSERT_TRUE(rig_.Click(*passcode));
  ASSERT_TRUE(rig_.Type(account.password));
  ASSERT_TRUE(Await("Log In", kPasscode, [&](const ShownWindow& w) {
    return w.text == std::string(account.password.size(), '*');
  }));
  ASSERT_TRUE(Press("Log In", kOk));
  // Logged in: the dialog is gone, "Log Out" replaces "Log In", the status
  // pane's "Please Log In" gives way to the panel's hint.
  ASSERT_TRUE(Await(kMainTitle, kLogOut, [](const ShownWindow& w) { return w.visible && w.enabled; }));
  EXPECT_TRUE(rig_.WaitFor([](const DisplayState& s) {
    const ShownWindow* m = s.FindFrame(kMainTitle);
    const ShownWindow* in = m ? s.FindControl(*m, kLogIn) : nullptr;
    return m && m->enabled && in && !in->visible && !s.FindFrame("Log In") && !s.FindFrame("Logging in...");
  })) << "the log-in dialog stayed, or \"Log In\" still shows";
  EXPECT_TRUE(Await(kMainTitle, kStatusPane, [](const ShownWindow& w) { return w.text != "Please Log In"; }));
  // The hint shows whole, as every other text of the window.
  unfitted = {"nothing reported"};
  rig_.WaitFor([&](const DisplayState& s) {
    const ShownWindow* f = s.FindFrame(kMainTitle);
    const ShownWindow* pane = f ? s.FindControl(*f, kStatusPane) : nullptr;
    if (!pane || pane->text == "Please Log In" || pane->need_width == 0) return false;
    unfitted = s.Unfitted(*f);
    return unfitted.empty();
  });
  EXPECT_EQ(std::vector<std::string>{}, unfitted);

  // Start on a party: the moderator's leg and the party's follow the
  // simulator to "ON"; the call clock counts.
  ASSERT_TRUE(SelectParty(kAnn));
  ASSERT_TRUE(Press(kMainTitle, kStart));
  std::vector<std::string> moderator, ann;
  EXPECT_TRUE(FollowStatus(kModeratorRow, "list-view", "Demo Moderator", "ON", &moderator));
  EXPECT_TRUE(FollowStatus(kCallList, "list-view", kAnn.name, "ON", &ann));
  // Each went from "OFF" through "Dialing" to "ON", and nowhere else (the
  // poll may miss a short step, never reorder them).
  for (const auto* seen : {&moderator, &ann}) {
    const std::vector<std::string> road{"OFF", "Dialing", "ON"};
    auto at = road.begin();
    for (const std::string& t : *seen) at = std::find(at, road.end(), t);
    EXPECT_NE(road.end(), at) << ::testing::PrintToString(*seen);
  }
  EXPECT_TRUE(Await(kMainTitle, kOffHook, [](const ShownWindow& w) { return w.visible; }));
  EXPECT_TRUE(Await(kMainTitle, kCallTime, [](const ShownWindow& w) {
    return w.text.rfind("Call Time: 00:00:0", 0) == 0 && w.text != "Call Time: 00:00:00";
  })) << "the call clock did not count";

  // Record: from the service's acknowledgement on, the indicator says
  // "Recording" without a break, its mark blinking with the call clock;
  // "Not Recording" shows again once the recording stopped.
  ASSERT_TRUE(Press(kMainTitle, kRecord));
  ASSERT_TRUE(Press("Start Recording", kOk)) << "the recording dialog did not show";
  std::set<std::string> marks;
  bool broken = false;
  rig_.WaitFor([&](const DisplayState& s) {
    const ShownWindow* on = Find(s, kMainTitle, kRecording, "push-button");
    const ShownWindow* off = Find(s, kMainTitle, kNotRecording, "push-button");
    if (!on || !off) return false;
    if (on->visible) marks.insert(on->text);
    broken = broken || (!marks.empty() && (!on->visible || off->visible));
    return marks.size() >= 2 || broken;
  });
  EXPECT_FALSE(broken) << "the indicator stopped saying \"Recording\" while recording";
  EXPECT_EQ((std::set<std::string>{"\xE2\x97\x8B Recording", "\xE2\x97\x8F Recording"}), marks)
      << "its mark did not blink";
  ASSERT_TRUE(Press(kMainTitle, kStopRecord));
  EXPECT_TRUE(Await(
      kMainTitle, kNotRecording, [](const ShownWindow& w) { return w.visible; }, "push-button"));

  // Dial the busy party.
  ASSERT_TRUE(SelectParty(kCy));
  ASSERT_TRUE(Press(kMainTitle, kDial));
  std::vector<std::string> cy;
  EXPECT_TRUE(FollowStatus(kCallList, "list-view", kCy.name, "Busy", &cy));

  // Drop All, answered Yes: the conference ends.
  ASSERT_TRUE(Press(kMainTitle, kDropAll));
  ASSERT_TRUE(Press("End Call", kYes)) << "the end-call question did not show";
  EXPECT_TRUE(Await(
      kMainTitle, kOnHook, [](const ShownWindow& w) { return w.visible; }, "push-button"));
  EXPECT_TRUE(
      Await(kMainTitle, kCallTime, [](const ShownWindow& w) { return w.text == "Call Time: 00:00:00"; }));
  EXPECT_TRUE(Await(
      kMainTitle, kCallList, [](const ShownWindow& w) { return Cell(w, kAnn.name, "status") != "ON"; },
      "list-view"));
  EXPECT_TRUE(rig_.WaitFor([](const DisplayState& s) {
    const ShownWindow* m = s.FindFrame(kMainTitle);
    return m && m->enabled && !s.FindFrame("End Call");
  })) << "the box stayed, or its owner stayed disabled";

  // The number box's list of the last-dialled parties, opened by a click on
  // its arrow, by F4 and by Alt+Down: each time it shows the parties as they
  // are now, the busy party dialled last among them. Picked from the list,
  // that party is the one selected on the call list.
  const auto box = Control(kMainTitle, kNumberBox);
  ASSERT_TRUE(box) << "the number box did not show";
  const auto quick_dial_shows = [&](const char* what) -> std::optional<ShownWindow> {
    std::optional<ShownWindow> shown;
    std::string seen = "nothing";
    Await(kMainTitle, kNumberBox, [&](const ShownWindow& w) {
      std::vector<std::string> texts;
      for (const ShownWindow::ListItem& item : w.list_items) texts.push_back(item.text);
      seen = "open " + std::to_string(w.list_open) + ", shown " + std::to_string(w.list_shown) + ", items " +
             ::testing::PrintToString(w.items) + ", on the screen " + ::testing::PrintToString(texts);
      const bool cy = std::any_of(texts.begin(), texts.end(),
                                  [](const std::string& t) { return t.rfind(kCy.name, 0) == 0; });
      if (w.list_open && w.list_shown == 1 && texts == w.items && cy) shown = w;
      return shown.has_value();
    });
    if (!shown) ADD_FAILURE() << what << ": the quick-dial list did not show the busy party: " << seen;
    return shown;
  };
  ASSERT_TRUE(SelectParty(kAnn));
  ASSERT_TRUE(rig_.ClickAt(box->x + box->width - 8, box->y + std::min(10, box->height / 2)));
  const auto by_click = quick_dial_shows("a click on the arrow");
  ASSERT_TRUE(by_click);
  for (const ShownWindow::ListItem& item : by_click->list_items) {
    if (item.text.rfind(kCy.name, 0) != 0) continue;
    ASSERT_TRUE(rig_.ClickAt(item.box.x + item.box.width / 2, item.box.y + item.box.height / 2));
    break;
  }
  EXPECT_TRUE(Await(
      kMainTitle, kCallList,
      [](const ShownWindow& w) {
        for (const ShownWindow::Row& row : w.rows) {
          if (row.selected != (!row.cells.empty() && row.cells[0] == kCy.name)) return false;
        }
        return true;
      },
      "list-view"))
      << "the party picked from the quick-dial list is not the one selected";
  EXPECT_TRUE(
      Await(kMainTitle, kNumberBox, [](const ShownWindow& w) { return !w.list_open && w.list_shown == 0; }));
  ASSERT_TRUE(rig_.ClickAt(box->x + 20, box->y + std::min(10, box->height / 2)));
  ASSERT_TRUE(Await(kMainTitle, kNumberBox, [](const ShownWindow& w) { return w.focused; }));
  for (const char* key : {"F4", "alt+Down"}) {
    ASSERT_TRUE(rig_.Key(key));
    quick_dial_shows(key);
    ASSERT_TRUE(rig_.Key("Escape"));
    EXPECT_TRUE(Await(kMainTitle, kNumberBox, [](const ShownWindow& w) {
      return !w.list_open && w.list_shown == 0;
    })) << key;
  }

  // A number typed into the number box (a click into its edit, then the
  // keys) and added: its party joins the call list, selected.
  ASSERT_TRUE(rig_.ClickAt(box->x + 20, box->y + std::min(10, box->height / 2)));
  ASSERT_TRUE(rig_.Type("5550100002"));
  EXPECT_TRUE(Await(kMainTitle, kNumberBox, [](const ShownWindow& w) { return w.text == "5550100002"; }))
      << "the typed number did not reach the number box";
  ASSERT_TRUE(Press(kMainTitle, kAdd));
  EXPECT_TRUE(Await(
      kMainTitle, kCallList,
      [](const ShownWindow& w) {
        for (const ShownWindow::Row& r : w.rows) {
          if (!r.cells.empty() && r.cells[0] == "555-010-0002") return r.selected;
        }
        return false;
      },
      "list-view"))
      << "the added party did not show selected";

  // Log out.
  ASSERT_TRUE(Press(kMainTitle, kLogOut));
  EXPECT_TRUE(Await(kMainTitle, kLogIn, [](const ShownWindow& w) { return w.visible; }));
  EXPECT_TRUE(Await(kMainTitle, kStatusPane, [](const ShownWindow& w) { return w.text == "Please Log In"; }));
  EXPECT_EQ(0, rig_.Stop());
}

// "-r" while the running copy holds a conference: that copy asks "Exit Now?"
// once, whether the take-over's close asks it or comes while the moderator's
// Exit asks it already (then that box answers it), and the new copy waits
// for it showing nothing a person could use (no main window, no Log In box,
// so nobody logs in there and takes the conference's session). Watched for
// the whole wait, past the 10 s where either fault showed. Answered Yes, the
// running copy ends the conference and goes; only then does the new copy
// show its main window, logged out. The parameter: the moderator picked Exit
// before the take-over.
class DisplayTakeOverTest : public DisplayClientTest, public ::testing::WithParamInterface<bool> {};

TEST_P(DisplayTakeOverTest, TheRunningCopyAsksExitNowOnceAndTheNewCopyShowsNothingMeanwhile) {
  const bool exit_first = GetParam();
  // An account each: the two run side by side.
  const std::string name = exit_first ? "display3" : "display2";
  const ktrig::Account account = rig_env_.account(name);
  ASSERT_FALSE(account.user.empty()) << "the simulator's account " << name << " is missing";
  ASSERT_TRUE(LogIn(account));
  ASSERT_TRUE(SelectParty(kAnn));
  ASSERT_TRUE(Press(kMainTitle, kStart));
  std::vector<std::string> ann;
  ASSERT_TRUE(FollowStatus(kCallList, "list-view", kAnn.name, "ON", &ann));

  if (exit_first) {
    // "File" > "Exit and Log Off", by its key once the open menu has an item lit.
    const auto main = Frame(kMainTitle);
    ASSERT_TRUE(main);
    ASSERT_FALSE(main->menu_titles.empty());
    const ShownWindow::Box file = main->menu_titles[0];
    ASSERT_TRUE(rig_.ClickAt(file.x + file.width / 2, file.y + file.height / 2));
    ASSERT_TRUE(rig_.WaitFor([](const DisplayState& s) { return s.menu_open; })) << "the menu did not open";
    ASSERT_TRUE(rig_.Key("Down"));
    ASSERT_TRUE(rig_.Key("x"));
    ASSERT_TRUE(Frame("Exit Now?")) << "the running copy did not ask";
  }

  ASSERT_TRUE(rig_.StartOther(KT_PROGRAM_PATH, {"-r"}, env_));
  ASSERT_TRUE(Frame("Exit Now?")) << "the running copy did not ask";
  const auto started = std::chrono::steady_clock::now();
  constexpr auto kWatched = std::chrono::seconds(12);
  // Until the new copy waits (and the take-over's close has been answered by
  // the open box) and the watch is over: never a second box, never a window
  // of the new copy.
  std::string shown;
  int most_boxes = 0;
  bool answered = false;
  bool waiting = false;
  rig_.WaitFor(
      [&](const DisplayState& s) {
        int boxes = 0;
        for (const ShownWindow& w : s.windows) boxes += w.kind == "frame" && w.shown && w.text == "Exit Now?";
        most_boxes = std::max(most_boxes, boxes);
        for (const ShownWindow& w : rig_.OtherState().windows) {
          if (w.kind == "frame" && w.shown) shown += " \"" + w.text + "\"";
        }
        const std::string log = Log();
        answered = log.find("The exit question is open already: its answer decides") != std::string::npos;
        waiting = log.find("this copy waits for it with no window") != std::string::npos;
        const bool watched =
            (answered || !exit_first) && waiting && std::chrono::steady_clock::now() - started >= kWatched;
        return watched || most_boxes > 1 || !shown.empty();
      },
      kWatched + std::chrono::seconds(60));
  EXPECT_EQ(1, most_boxes) << "the running copy asked again over its open question";
  EXPECT_EQ("", shown) << "the waiting copy showed windows";
  EXPECT_EQ(exit_first, answered) << "the take-over's close was not answered by the open box";
  ASSERT_TRUE(waiting) << "the new copy did not wait for the running one";
  EXPECT_TRUE(rig_.OtherRunning());

  // One Yes: the running copy ends, no box left behind.
  ASSERT_TRUE(Press("Exit Now?", kYes));
  EXPECT_TRUE(rig_.WaitFor([&](const DisplayState&) { return !rig_.Running(); }))
      << "the running copy did not end";
  EXPECT_EQ(0, rig_.Stop());
  const auto taken = rig_.WaitFor([&](const DisplayState&) {
    const DisplayState other = rig_.OtherState();
    return other.FindFrame(kMainTitle) && other.FindFrame("Log In");
  });
  EXPECT_TRUE(taken) << "the new copy did not show its main window and Log In box once it took over";
  EXPECT_EQ(0, rig_.StopOther());
  const std::string log = Log();
  EXPECT_NE(std::string::npos, log.find("***Primary instance reassigned***"));
  EXPECT_EQ(std::string::npos, log.find("Login detected from another workstation"));
}

INSTANTIATE_TEST_SUITE_P(Asked, DisplayTakeOverTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("AlreadyByExit") : std::string("ByTheTakeOver");
                         });

}  // namespace
