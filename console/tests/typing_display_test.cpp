// Typing into the dialogs that open with their focus on a filled edit, on a
// real X server (Xvfb, no window manager) through xdotool: as each opens,
// the screen shows the edit's text selected exactly as our edit holds it,
// and the letters a person types replace that text, never go in before it.
// No service is needed: the program stays logged out.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "program_on_display.h"

namespace {

namespace fs = std::filesystem;

constexpr char kMainTitle[] = "Tessaroval Desktop 3.0";
constexpr int kCancel = 2;  // IDCANCEL
constexpr int kCallList = 1003;
constexpr int kModeratorButton = 1312;
constexpr int kName = 1107;  // the set-up's name box and the party editor's

class TypingDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rig_.ok()) << "Xvfb did not start";
    const fs::path root = InstallForDisplay(rig_);
    WriteCallList(root, {"Jos\xC3\xA9 N\xC3\xBA\xC3\xB1\x65z"});
    ASSERT_TRUE(rig_.Start(KT_PROGRAM_PATH, {}, {"TESSAROVAL_ROOT=" + root.string()}));
    std::string why;
    ASSERT_TRUE(CancelLogIn(rig_, kMainTitle, &why)) << why;
  }
  void TearDown() override {
    if (HasFailure()) rig_.Keep(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }

  std::optional<ShownWindow> Shown(const std::string& title, int id) {
    std::optional<ShownWindow> found;
    rig_.WaitFor([&](const DisplayState& s) {
      const ShownWindow* f = s.FindFrame(title);
      const ShownWindow* c = f ? s.FindControl(*f, id) : nullptr;
      if (c && c->visible && c->width > 0) found = *c;
      return found.has_value();
    });
    return found;
  }

  DisplayRig rig_;
};

// How a person opens a dialog from the main window.
struct Opening {
  const char* what;
  std::function<bool()> open;
  const char* title;
  const char* filled;  // the edit's text as it opens
};

TEST_F(TypingDisplayTest, TypingReplacesTheTextEachDialogShowsSelectedAsItOpens) {
  const auto moderator_button = [this] {
    const auto button = Shown(kMainTitle, kModeratorButton);
    return button && rig_.Click(*button);
  };
  const auto edit_party = [this] {
    // A right click on the party's row; Edit comes after Dial and a separator.
    const auto list = Shown(kMainTitle, kCallList);
    if (!list || list->rows.empty() || list->rows[0].box.height == 0) return false;
    const ShownWindow::Box& row = list->rows[0].box;
    return rig_.ClickAt(row.x + 20, row.y + row.height / 2, 3) &&
           rig_.WaitFor([](const DisplayState& s) { return s.popup_open; }) &&
           rig_.Keys({"Down", "Down", "Return"});
  };
  const std::vector<Opening> openings = {
      {"the moderator set-up", moderator_button, "Moderator Set Up", "Mo Derator"},
      {"the set-up opened again", moderator_button, "Moderator Set Up", "Mo Derator"},
      {"the party editor on a party", edit_party, "Edit Party", "Jos\xC3\xA9 N\xC3\xBA\xC3\xB1\x65z"},
      {"the party editor again", edit_party, "Edit Party", "Jos\xC3\xA9 N\xC3\xBA\xC3\xB1\x65z"},
  };
  for (const Opening& o : openings) {
    SCOPED_TRACE(o.what);
    ASSERT_TRUE(o.open()) << "could not open it";
    // Focused, filled, its whole text selected on the screen as in our edit.
    std::optional<ShownWindow> seen;
    const bool selected = rig_.WaitFor([&](const DisplayState& s) {
                                const ShownWindow* f = s.FindFrame(o.title);
                                const ShownWindow* e = f ? s.FindControl(*f, kName) : nullptr;
                                if (e) seen = *e;
                                return e && e->focused && e->text == o.filled && e->selection_from == 0 &&
                                       e->selection_to > 0 && e->shown_from == e->selection_from &&
                                       e->shown_to == e->selection_to;
                              })
                              .has_value();
    ASSERT_TRUE(selected) << (seen ? "it shows \"" + seen->text + "\", focused " +
                                         std::to_string(seen->focused) + ", selected " +
                                         std::to_string(seen->selection_from) + "-" +
                                         std::to_string(seen->selection_to) + ", on the screen " +
                                         std::to_string(seen->shown_from) + "-" +
                                         std::to_string(seen->shown_to)
                                   : std::string("it did not show"));
    ASSERT_TRUE(rig_.Type("Ann"));
    std::string text = "(none)";
    EXPECT_TRUE(rig_.WaitFor([&](const DisplayState& s) {
      const ShownWindow* f = s.FindFrame(o.title);
      const ShownWindow* e = f ? s.FindControl(*f, kName) : nullptr;
      if (e) text = e->text;
      return e && e->text == "Ann" && e->shown_from == 3 && e->shown_to == 3;
    })) << "typed over it: \""
        << text << "\"";
    const auto cancel = Shown(o.title, kCancel);
    ASSERT_TRUE(cancel);
    ASSERT_TRUE(rig_.Click(*cancel));
    ASSERT_TRUE(rig_.WaitFor([&](const DisplayState& s) {
      const ShownWindow* m = s.FindFrame(kMainTitle);
      return m && m->enabled && !s.FindFrame(o.title);
    })) << "it did not close";
  }
  EXPECT_EQ(0, rig_.Stop());
}

// The log-in dialog, at start and opened again from "File" > "Log In",
// takes the keys typed at once into its User ID box, with no click first:
// on a bare screen (the keyboard goes to the window under the pointer,
// which is on the dialog) and under a window manager (which gives the
// dialog the keyboard as it opens). The parameter: under a window manager.
class LogInTypingDisplayTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rig_.ok()) << "Xvfb did not start";
    if (GetParam()) {
      ASSERT_TRUE(rig_.StartWindowManager()) << "openbox did not start (scripts/deps.sh installs it)";
    }
    ASSERT_TRUE(rig_.Start(KT_PROGRAM_PATH, {}, {"TESSAROVAL_ROOT=" + InstallForDisplay(rig_).string()}));
  }
  void TearDown() override {
    if (HasFailure()) rig_.Keep(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }

  // Once the log-in dialog shows with its User ID box focused, types `text`
  // and waits until the box holds it.
  ::testing::AssertionResult TypeUserId(const std::string& text) {
    std::optional<ShownWindow> dialog;
    rig_.WaitFor([&](const DisplayState& s) {
      const ShownWindow* d = s.FindFrame("Log In");
      const ShownWindow* user = d ? s.FindControl(*d, kUserId) : nullptr;
      if (user && user->focused && d->enabled) dialog = *d;
      return dialog.has_value();
    });
    if (!dialog)
      return ::testing::AssertionFailure() << "the log-in dialog did not show with User ID focused";
    if (!GetParam() && !rig_.MoveTo(dialog->x + dialog->width / 2, dialog->y + 4))
      return ::testing::AssertionFailure() << "xdotool failed";
    if (!rig_.Type(text)) return ::testing::AssertionFailure() << "xdotool failed";
    std::string shown = "(none)";
    const bool typed = rig_.WaitFor([&](const DisplayState& s) {
                             const ShownWindow* d = s.FindFrame("Log In");
                             const ShownWindow* user = d ? s.FindControl(*d, kUserId) : nullptr;
                             if (user) shown = user->text;
                             return user && user->text == text;
                           })
                           .has_value();
    if (!typed) return ::testing::AssertionFailure() << "User ID shows \"" << shown << "\"";
    return ::testing::AssertionSuccess();
  }

  static constexpr int kUserId = 1048;
  DisplayRig rig_;
};

TEST_P(LogInTypingDisplayTest, TheLogInDialogTakesTypedKeysWithNoClickFirst) {
  EXPECT_TRUE(TypeUserId("demo")) << "at start";
  std::string why;
  ASSERT_TRUE(CancelLogIn(rig_, kMainTitle, &why)) << why;
  const auto main = rig_.WaitFor([](const DisplayState& s) { return s.FindFrame(kMainTitle) != nullptr; });
  ASSERT_TRUE(main);
  ASSERT_TRUE(rig_.PickMenu(*main->FindFrame(kMainTitle), 0, 0));  // "File" > "Log In"
  EXPECT_TRUE(TypeUserId("ann")) << "opened from the menu";
  EXPECT_EQ(0, rig_.Stop());
}

INSTANTIATE_TEST_SUITE_P(Screens, LogInTypingDisplayTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("UnderAWindowManager") : std::string("Bare");
                         });

}  // namespace
