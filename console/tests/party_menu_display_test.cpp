// The conference panel's context menu on a real X server (Xvfb, no window
// manager), reached as a person reaches it: a right click with the mouse on
// the call list, on a party's row or on the list's empty part below the
// rows. The menu shows, and an item picked from it with the keys acts: Edit
// opens the party editor on that party, Add New Party opens it empty. No
// service is needed: the program stays logged out.
#include <gtest/gtest.h>

#include <filesystem>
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
constexpr int kPartyName = 1107;

class PartyMenuDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rig_.ok()) << "Xvfb did not start";
    const fs::path root = InstallForDisplay(rig_);
    // Two parties on the call list ("DialPad").
    WriteCallList(root, {{1, "Ann Answer"}, {2, "Cy Busy"}});
    ASSERT_TRUE(rig_.Start(KT_PROGRAM_PATH, {}, {"TESSAROVAL_ROOT=" + root.string()}));
    // Logged out, the program offers the log-in dialog; Cancel it.
    std::string why;
    ASSERT_TRUE(CancelLogIn(rig_, kMainTitle, &why)) << why;
    ASSERT_TRUE(MainTakesInput()) << "the main window did not take its input back";
  }
  void TearDown() override {
    if (HasFailure()) rig_.Keep(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }

  bool MainTakesInput() {
    return rig_
        .WaitFor([](const DisplayState& s) {
          const ShownWindow* m = s.FindFrame(kMainTitle);
          return m && m->enabled && !s.FindFrame("Log In") && !s.FindFrame("Add Party") &&
                 !s.FindFrame("Edit Party") && !s.popup_open;
        })
        .has_value();
  }
  // The call list once it shows both parties.
  std::optional<ShownWindow> CallList() {
    std::optional<ShownWindow> list;
    rig_.WaitFor([&](const DisplayState& s) {
      const ShownWindow* m = s.FindFrame(kMainTitle);
      const ShownWindow* l = m ? s.FindControl(*m, kCallList) : nullptr;
      if (l && l->kind == "list-view" && l->visible && l->rows.size() == 2 && l->rows[1].box.height > 0)
        list = *l;
      return list.has_value();
    });
    return list;
  }
  // Right-clicks at (x, y), waits for the menu, walks `downs` items down
  // and picks that item; the party editor titled `title` then shows with
  // `name` in its name box.
  ::testing::AssertionResult PickFromMenuAt(int x, int y, int downs, const std::string& title,
                                            const std::string& name) {
    if (!rig_.ClickAt(x, y, 3)) return ::testing::AssertionFailure() << "xdotool failed";
    if (!rig_.WaitFor([](const DisplayState& s) { return s.popup_open; }))
      return ::testing::AssertionFailure() << "no menu showed for a right click at " << x << "," << y;
    std::vector<std::string> keys(static_cast<std::size_t>(downs), "Down");
    keys.push_back("Return");
    if (!rig_.Keys(keys)) return ::testing::AssertionFailure() << "xdotool failed";
    std::string shown = "(no editor)";
    const auto editor = rig_.WaitFor([&](const DisplayState& s) {
      const ShownWindow* d = s.FindFrame(title);
      const ShownWindow* box = d ? s.FindControl(*d, kPartyName) : nullptr;
      if (box) shown = "\"" + box->text + "\"";
      return box && box->text == name;
    });
    if (!editor)
      return ::testing::AssertionFailure()
             << "\"" << title << "\" did not show \"" << name << "\": " << shown;
    const ShownWindow* d = editor->FindFrame(title);
    if (!rig_.Click(*editor->FindControl(*d, kCancel)))
      return ::testing::AssertionFailure() << "xdotool failed";
    if (!MainTakesInput()) return ::testing::AssertionFailure() << "the editor did not close";
    return ::testing::AssertionSuccess();
  }

  DisplayRig rig_;
};

TEST_F(PartyMenuDisplayTest, ARightClickOnTheCallListOpensTheMenuWhoseItemsAct) {
  const auto list = CallList();
  ASSERT_TRUE(list) << "the call list did not show both parties";
  // On Cy's row: the row is selected and the menu is about that party;
  // its Edit (after Dial and a separator) opens the editor on Cy.
  const ShownWindow::Row& cy = list->rows[1];
  ASSERT_EQ("Cy Busy", cy.cells.at(0));
  EXPECT_TRUE(PickFromMenuAt(cy.box.x + 20, cy.box.y + cy.box.height / 2, 2, "Edit Party", "Cy Busy"));
  // On the empty part below the rows: Add New Party, first, opens it empty.
  const int below = cy.box.y + cy.box.height + (list->y + list->height - cy.box.y - cy.box.height) / 2;
  ASSERT_LT(below, list->y + list->height - 2) << "no empty part below the rows";
  EXPECT_TRUE(PickFromMenuAt(list->x + 20, below, 1, "Add Party", ""));
  EXPECT_EQ(0, rig_.Stop());
}

}  // namespace
