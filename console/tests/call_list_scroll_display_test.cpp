// The call list longer than its window, on a real X server (Xvfb, no window
// manager), scrolled as a person scrolls it: with 25 parties (and with
// 1,026) its scroll bar shows; a turn of the wheel over the list brings row
// 20 into view, where a click selects it; the bar's arrow moves it a row and
// its thumb dragged to the bar's end shows the last row, which a click
// selects too. No service is needed: the program stays logged out.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "program_on_display.h"

namespace {

namespace fs = std::filesystem;

constexpr char kMainTitle[] = "Tessaroval Desktop 3.0";
constexpr int kCallList = 1003;
constexpr int kHeader = 20;  // the list's header above its rows
constexpr int kArrow = 15;   // an arrow's length at each end of a bar
constexpr int kWheelDown = 5;
constexpr std::size_t kNumberColumn = 2;  // NUMBER
constexpr int kChooser = 101;             // the list's number chooser

class CallListScrollDisplayTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rig_.ok()) << "Xvfb did not start";
    const fs::path root = InstallForDisplay(rig_);
    // The parties on the call list ("DialPad"), in the order their names sort.
    std::vector<std::pair<int, std::string>> parties;
    for (int id = 1; id <= GetParam(); ++id) {
      char name[32];
      std::snprintf(name, sizeof name, "Party %04d", id);
      parties.emplace_back(id, name);
    }
    WriteCallList(root, parties);
    ASSERT_TRUE(rig_.Start(KT_PROGRAM_PATH, {}, {"TESSAROVAL_ROOT=" + root.string()}));
    // Logged out, the program offers the log-in dialog; Cancel it.
    std::string why;
    ASSERT_TRUE(CancelLogIn(rig_, kMainTitle, &why)) << why;
  }
  void TearDown() override {
    if (HasFailure()) rig_.Keep(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }

  // The call list once `done` holds for it (and the main window takes input).
  std::optional<ShownWindow> CallList(const std::function<bool(const ShownWindow&)>& done) {
    std::optional<ShownWindow> list;
    rig_.WaitFor([&](const DisplayState& s) {
      const ShownWindow* m = s.FindFrame(kMainTitle);
      const ShownWindow* l =
          m && m->enabled && !s.FindFrame("Log In") ? s.FindControl(*m, kCallList) : nullptr;
      if (l && l->kind == "list-view" && l->visible && done(*l)) list = *l;
      return list.has_value();
    });
    return list;
  }

  DisplayRig rig_;
};

// Where row `row` of `list` shows whole below the header, if it does.
std::optional<ShownWindow::Box> InView(const ShownWindow& list, std::size_t row) {
  if (row >= list.rows.size()) return std::nullopt;
  const ShownWindow::Box& b = list.rows[row].box;
  if (b.height <= 0 || b.y < list.y + kHeader || b.y + b.height > list.y + list.height) return std::nullopt;
  return b;
}

// What the call list shows now: its top row and the rows selected.
std::string ShownNow(const DisplayState& s) {
  const ShownWindow* m = s.FindFrame(kMainTitle);
  const ShownWindow* l = m ? s.FindControl(*m, kCallList) : nullptr;
  if (!l) return "no call list";
  std::string shown = "top " + std::to_string(l->scroll_position) + ", selected:";
  for (std::size_t i = 0; i < l->rows.size(); ++i) {
    if (l->rows[i].selected) shown += " " + std::to_string(i);
  }
  return shown;
}

bool OnlySelected(const ShownWindow& list, std::size_t row) {
  for (std::size_t i = 0; i < list.rows.size(); ++i) {
    if (list.rows[i].selected != (i == row)) return false;
  }
  return true;
}

TEST_P(CallListScrollDisplayTest, TheWheelBarAndThumbReachEveryRowAndAClickSelectsIt) {
  const std::size_t count = static_cast<std::size_t>(GetParam());
  auto list = CallList([&](const ShownWindow& l) {
    return l.rows.size() == count && l.rows[0].box.height > 0 && l.scroll_bar.width > 0;
  });
  ASSERT_TRUE(list) << "the call list did not show its parties with a scroll bar";
  EXPECT_EQ(GetParam(), list->scroll_range);
  EXPECT_LT(list->scroll_page, 20) << "row 20 shows at first";
  EXPECT_FALSE(InView(*list, 20));

  // The wheel over the list, a notch at a time, until row 20 shows; a click selects it.
  const int x = list->x + list->width / 3, y = list->y + list->height / 2;
  for (int notch = 0; notch < 20 && list && !InView(*list, 20); ++notch) {
    const int from = list->scroll_position;
    ASSERT_TRUE(rig_.ClickAt(x, y, kWheelDown));
    list = CallList([from](const ShownWindow& l) { return l.scroll_position > from; });
  }
  ASSERT_TRUE(list && InView(*list, 20)) << "the wheel did not bring row 20 into view";
  const ShownWindow::Box row = *InView(*list, 20);
  ASSERT_TRUE(rig_.ClickAt(row.x + 20, row.y + row.height / 2));
  EXPECT_TRUE(CallList([](const ShownWindow& l) { return OnlySelected(l, 20); }))
      << "row 20 was not selected (" << ShownNow(rig_.State()) << ")";

  // The bar's down arrow: a row.
  const ShownWindow::Box bar = list->scroll_bar;
  const int at = list->scroll_position;
  ASSERT_TRUE(rig_.ClickAt(bar.x + bar.width / 2, bar.y + bar.height - kArrow / 2));
  list = CallList([at](const ShownWindow& l) { return l.scroll_position == at + 1; });
  ASSERT_TRUE(list) << "the down arrow did not move the list a row";

  // The thumb dragged past the bar's end: the last row shows, and a click selects it.
  const int trough = bar.height - 2 * kArrow;
  const int thumb =
      bar.y + kArrow +
      static_cast<int>(static_cast<long long>(trough) * (2 * list->scroll_position + list->scroll_page) /
                       (2 * static_cast<long long>(list->scroll_range)));
  ASSERT_TRUE(rig_.Press(bar.x + bar.width / 2, thumb));
  ASSERT_TRUE(rig_.MoveTo(bar.x + bar.width / 2, thumb + trough / 2));
  ASSERT_TRUE(rig_.MoveTo(bar.x + bar.width / 2, bar.y + bar.height + 40));
  ASSERT_TRUE(rig_.Release());
  list = CallList([&](const ShownWindow& l) { return InView(l, count - 1).has_value(); });
  ASSERT_TRUE(list) << "the dragged thumb did not show the last row";
  const ShownWindow::Box last = *InView(*list, count - 1);
  ASSERT_TRUE(rig_.ClickAt(last.x + 20, last.y + last.height / 2));
  EXPECT_TRUE(CallList([&](const ShownWindow& l) { return OnlySelected(l, count - 1); }))
      << "the last row was not selected (" << ShownNow(rig_.State()) << ")";
  EXPECT_EQ(0, rig_.Stop());
}

// The number chooser opens over a row's number clicked: a turn of
// the wheel there scrolls the list, not the chooser's choice, and the
// chooser, which stood over that row, goes; no party's number changes.
TEST_P(CallListScrollDisplayTest, TheWheelOverTheNumberChooserScrollsTheListAndLeavesTheNumbers) {
  auto list = CallList([](const ShownWindow& l) {
    return l.rows.size() > 2 && l.rows[2].box.height > 0 && l.columns.size() > kNumberColumn &&
           l.scroll_bar.width > 0;
  });
  ASSERT_TRUE(list) << "the call list did not show its parties with a scroll bar";
  const ShownWindow before = *list;
  int x = list->rows[2].box.x + list->columns[kNumberColumn].first / 2;
  for (std::size_t c = 0; c < kNumberColumn; ++c) x += list->columns[c].first;
  const int y = list->rows[2].box.y + list->rows[2].box.height / 2;
  // The chooser: our list's child combo box over the number cell.
  const auto chooser = [&](const DisplayState& s) -> const ShownWindow* {
    for (const ShownWindow& w : s.windows) {
      if (w.kind == "combo-box" && w.id == kChooser && w.x <= x && x < w.x + w.width && w.y >= before.y &&
          w.y < before.y + before.height)
        return &w;
    }
    return nullptr;
  };
  ASSERT_TRUE(rig_.ClickAt(x, y));
  ASSERT_TRUE(rig_.WaitFor([&](const DisplayState& s) {
    const ShownWindow* c = chooser(s);
    return c && c->visible && c->shown;
  })) << "the number chooser did not open over the number clicked";

  ASSERT_TRUE(rig_.ClickAt(x, y, kWheelDown));
  // (CallList waits for the main window to take input: no dialog opened.)
  list = CallList([](const ShownWindow& l) { return l.scroll_position > 0; });
  ASSERT_TRUE(list) << "the wheel over the chooser did not scroll the list";
  EXPECT_TRUE(rig_.WaitFor([&](const DisplayState& s) {
    const ShownWindow* c = chooser(s);
    return !c || !c->visible;
  })) << "the chooser stayed over a row that moved";
  ASSERT_EQ(before.rows.size(), list->rows.size());
  for (std::size_t i = 0; i < list->rows.size(); ++i)
    EXPECT_EQ(before.rows[i].cells, list->rows[i].cells) << "row " << i;
  EXPECT_EQ(0, rig_.Stop());
}

INSTANTIATE_TEST_SUITE_P(Parties, CallListScrollDisplayTest, ::testing::Values(25, 1026));

}  // namespace
