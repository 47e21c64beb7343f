// The conference panel's call list on a real X server (Xvfb, no window
// manager): a long name's row keeps the list's font; and the context menu,
// reached as a person reaches it: a right click with the mouse on
// the call list, on a party's row or on the list's empty part below the
// rows. The menu shows, and an item picked from it with the keys acts: Edit
// opens the party editor on that party, Add New Party opens it empty. No
// service is needed: the program stays logged out.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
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
    WriteCallList(root, Parties());
    ASSERT_TRUE(rig_.Start(KT_PROGRAM_PATH, {}, {"TESSAROVAL_ROOT=" + root.string()}));
    std::string why;
    ASSERT_TRUE(CancelLogIn(rig_, kMainTitle, &why)) << why;
  }
  void TearDown() override {
    if (HasFailure()) rig_.Keep(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }

  virtual std::vector<std::string> Parties() const { return {"Ann Answer", "Cy Busy"}; }

  bool MainTakesInput() {
    return rig_
        .WaitFor([](const DisplayState& s) {
          const ShownWindow* m = s.FindFrame(kMainTitle);
          return m && m->enabled && !s.FindFrame("Log In") && !s.FindFrame("Add Party") &&
                 !s.FindFrame("Edit Party") && !s.popup_open;
        })
        .has_value();
  }
  // The call list once it shows every party.
  std::optional<ShownWindow> CallList() {
    const std::size_t parties = Parties().size();
    std::optional<ShownWindow> list;
    rig_.WaitFor([&](const DisplayState& s) {
      const ShownWindow* m = s.FindFrame(kMainTitle);
      const ShownWindow* l = m ? s.FindControl(*m, kCallList) : nullptr;
      if (l && l->kind == "list-view" && l->visible && l->rows.size() == parties &&
          l->rows.back().box.height > 0 && l->drawn.size() >= parties)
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

// A name far longer than its cell shows in the list's font, cut with an
// ellipsis, as the other rows' names show: its first letters are the same
// pixels as those of the same letters on a short name's row.
class LongNameDisplayTest : public PartyMenuDisplayTest {
 protected:
  std::vector<std::string> Parties() const override {
    std::string long_name = "Ann Answer";
    while (long_name.size() < 200) long_name += " Ann Answer";
    return {"Ann Answer", long_name.substr(0, 200)};
  }
};

TEST_F(LongNameDisplayTest, ALongNameKeepsTheListsFontAndIsCutWithAnEllipsis) {
  auto list = CallList();
  ASSERT_TRUE(list) << "the call list did not show both parties";
  // A click below the rows leaves none selected: both names dark on white.
  const ShownWindow::Box last = list->rows.back().box;
  ASSERT_LT(last.y + last.height + 10, list->y + list->height) << "no empty part below the rows";
  ASSERT_TRUE(rig_.ClickAt(list->x + 20, last.y + last.height + 10));
  list.reset();
  rig_.WaitFor([&](const DisplayState& s) {
    const ShownWindow* m = s.FindFrame(kMainTitle);
    const ShownWindow* l = m ? s.FindControl(*m, kCallList) : nullptr;
    if (!l || l->rows.size() != 2 || l->rows[0].selected || l->rows[1].selected) return false;
    list = *l;
    return true;
  });
  ASSERT_TRUE(list) << "a row stayed selected";
  const auto name_shown = [](const ShownWindow& l, std::size_t row) -> std::optional<ShownWindow::Box> {
    for (std::size_t i = 0; i < l.drawn.size() && i < l.drawn_boxes.size(); ++i) {
      const ShownWindow::Box& b = l.drawn_boxes[i];
      const ShownWindow::Box& r = l.rows[row].box;
      if (l.drawn[i].rfind("Ann Answer", 0) == 0 && b.y >= r.y && b.y < r.y + r.height) return b;
    }
    return std::nullopt;
  };
  const auto short_name = name_shown(*list, 0);
  const auto long_name = name_shown(*list, 1);
  ASSERT_TRUE(short_name && long_name) << "the names did not show";
  ASSERT_EQ(1u, list->cut.size()) << "only the long name is cut";
  EXPECT_EQ(0u, list->cut[0].rfind("Ann Answer Ann Answer", 0));
  bool ellipsis = false;
  for (const std::string& text : list->drawn)
    ellipsis = ellipsis || (text.rfind("Ann Answer Ann", 0) == 0 && text.size() > 3 &&
                            text.substr(text.size() - 3) == "...");
  EXPECT_TRUE(ellipsis) << ::testing::PrintToString(list->drawn);
  // The first letters: the same strokes at the same places, row for row
  // (read again while a repaint may be on its way; only a broken test waits
  // two minutes).
  const int width = short_name->width;
  std::vector<int> upper, lower;
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while ((upper.empty() || upper != lower) && std::chrono::steady_clock::now() < until) {
    upper = rig_.DarkestByColumn(short_name->x, short_name->y, width, short_name->height);
    lower = rig_.DarkestByColumn(long_name->x, long_name->y, width, long_name->height);
    if (upper != lower) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_FALSE(upper.empty());
  EXPECT_EQ(upper, lower) << "the long name's letters are drawn narrower";
  EXPECT_EQ(0, rig_.Stop());
}

}  // namespace
