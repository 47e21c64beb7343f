// Scrolling on a real X server (Xvfb, no window manager), driven as a person
// would through xdotool: every control that scrolls (a list view the display
// draws, a list box, a combo box's open list, a multi-line edit) shows its
// scroll bar while it holds more than it shows, and moves by the wheel over
// it, a click on either arrow of its bar and the bar's thumb dragged; the
// wheel brings a later row into view, where a click selects it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include "display_rig.h"

namespace {

constexpr int kLongList = 901;
constexpr int kLongListBox = 902;
constexpr int kLongCombo = 903;
constexpr int kLongEdit = 904;
constexpr int kEasedPager = 905;
constexpr int kArrow = 15;  // an arrow's length at each end of a bar
constexpr int kWheelDown = 5;
constexpr int kHeader = 20;  // a list view's header above its rows

// `w` shows its scroll bar, and more than the bar's page to scroll through.
bool Scrolls(const ShownWindow& w) { return w.scroll_bar.width > 0 && w.scroll_range > w.scroll_page; }

class DisplayScrollTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rig_.ok()) << "Xvfb did not start";
    ASSERT_TRUE(rig_.Start(KT_PROBE_PATH, {}, {"PROBE_SCROLL=1"}));
    ASSERT_TRUE(Await(kLongEdit, [](const ShownWindow& w) { return w.shown && Scrolls(w); }))
        << "the scroll probe did not show";
  }
  void TearDown() override {
    if (HasFailure()) rig_.Keep(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }

  // The control `id` of the scroll probe once `done` holds for it.
  std::optional<ShownWindow> Await(int id, const std::function<bool(const ShownWindow&)>& done) {
    std::optional<ShownWindow> found;
    rig_.WaitFor([&](const DisplayState& s) {
      const ShownWindow* frame = s.FindFrame("Scroll probe");
      const ShownWindow* c = frame ? s.FindControl(*frame, id) : nullptr;
      if (c && done(*c)) found = *c;
      return found.has_value();
    });
    return found;
  }
  // Opens the combo box's list by a click on its face: the combo box with
  // the list on the screen.
  std::optional<ShownWindow> OpenList() {
    auto combo = Await(kLongCombo, [](const ShownWindow& w) { return w.shown; });
    if (!combo || !rig_.Click(*combo)) return std::nullopt;
    return Await(kLongCombo, [](const ShownWindow& w) {
      return w.list_shown == 1 && !w.list_items.empty() && Scrolls(w);
    });
  }
  // A notch of the wheel at (x, y), once its turn showed on control `id`'s bar.
  std::optional<ShownWindow> Turn(int id, int x, int y, int from) {
    if (!rig_.ClickAt(x, y, kWheelDown)) return std::nullopt;
    return Await(id, [from](const ShownWindow& w) { return w.scroll_position > from; });
  }

  DisplayRig rig_;
};

// Where a person turns the wheel over `w`: over its open list for a combo box.
std::pair<int, int> Over(const ShownWindow& w) {
  if (w.kind == "combo-box" && !w.list_items.empty()) {
    const ShownWindow::Box& item = w.list_items.front().box;
    return {item.x + item.width / 2, item.y + item.height / 2};
  }
  return {w.x + w.width / 3, w.y + w.height / 2};
}

TEST_F(DisplayScrollTest, EveryScrollingControlMovesByWheelArrowsAndThumb) {
  const struct {
    const char* what;
    int id;
  } controls[] = {
      {"list view", kLongList}, {"list box", kLongListBox}, {"combo list", kLongCombo}, {"edit", kLongEdit}};
  for (const auto& control : controls) {
    SCOPED_TRACE(control.what);
    if (control.id == kLongCombo) {
      ASSERT_TRUE(OpenList()) << "the list did not open";
    }
    auto now = Await(control.id, Scrolls);
    ASSERT_TRUE(now) << "no scroll bar shows";

    // The wheel, a notch towards the person: a later part comes into view.
    const auto [x, y] = Over(*now);
    now = Turn(control.id, x, y, now->scroll_position);
    ASSERT_TRUE(now) << "the wheel did not scroll it";

    // Each arrow moves it a step.
    const ShownWindow::Box bar = now->scroll_bar;
    int at = now->scroll_position;
    ASSERT_TRUE(rig_.ClickAt(bar.x + bar.width / 2, bar.y + bar.height - kArrow / 2));
    now = Await(control.id, [at](const ShownWindow& w) { return w.scroll_position > at; });
    ASSERT_TRUE(now) << "the down arrow did not scroll it";
    at = now->scroll_position;
    ASSERT_TRUE(rig_.ClickAt(bar.x + bar.width / 2, bar.y + kArrow / 2));
    now = Await(control.id, [at](const ShownWindow& w) { return w.scroll_position < at; });
    ASSERT_TRUE(now) << "the up arrow did not scroll it";

    // The thumb, held and dragged down the bar.
    at = now->scroll_position;
    const int trough = bar.height - 2 * kArrow;
    const int thumb = bar.y + kArrow +
                      static_cast<int>(static_cast<long long>(trough) * (2 * at + now->scroll_page) /
                                       (2 * static_cast<long long>(now->scroll_range)));
    ASSERT_TRUE(rig_.Press(bar.x + bar.width / 2, thumb));
    ASSERT_TRUE(rig_.MoveTo(bar.x + bar.width / 2, thumb + trough / 8));
    ASSERT_TRUE(rig_.MoveTo(bar.x + bar.width / 2, thumb + trough / 4));
    ASSERT_TRUE(rig_.Release());
    EXPECT_TRUE(Await(control.id, [at](const ShownWindow& w) { return w.scroll_position > at; }))
        << "the dragged thumb did not scroll it";
    if (control.id == kLongCombo) {
      ASSERT_TRUE(rig_.Key("Escape"));
    }
  }
}

// A row below what a list shows at first comes into view by the wheel, and a
// click there selects it: our control's row (the list view the display
// draws: our control keeps the scroll position), the toolkit's item (a list
// box, a combo box's open list, which shows 30 items at a time).
TEST_F(DisplayScrollTest, TheWheelBringsALaterRowIntoViewWhereAClickSelectsIt) {
  const struct {
    int id;
    int row;
    const char* text;  // the toolkit's item's
  } lists[] = {{kLongList, 20, ""}, {kLongListBox, 20, "Item 20"}, {kLongCombo, 40, "Choice 40"}};
  for (const auto& list : lists) {
    SCOPED_TRACE(list.id);
    // The row in view in `w`: where to click it.
    const auto in_view = [&](const ShownWindow& w) -> std::optional<ShownWindow::Box> {
      if (w.kind == "list-view") {
        if (w.rows.size() <= static_cast<std::size_t>(list.row)) return std::nullopt;
        const ShownWindow::Box& b = w.rows[static_cast<std::size_t>(list.row)].box;
        const bool inside = b.height > 0 && b.y >= w.y + kHeader && b.y + b.height <= w.y + w.height;
        return inside ? std::optional(b) : std::nullopt;
      }
      for (const ShownWindow::ListItem& item : w.list_items) {
        if (item.text == list.text && item.box.height > 10) return item.box;
      }
      return std::nullopt;
    };
    std::optional<ShownWindow> now = list.id == kLongCombo ? OpenList() : Await(list.id, Scrolls);
    ASSERT_TRUE(now);
    EXPECT_FALSE(in_view(*now)) << "the row shows before any scrolling";
    const auto [x, y] = Over(*now);
    for (int notch = 0; notch < 40 && now && !in_view(*now); ++notch)
      now = Turn(list.id, x, y, now->scroll_position);
    ASSERT_TRUE(now && in_view(*now)) << "the wheel did not bring the row into view";
    const ShownWindow::Box row = *in_view(*now);
    ASSERT_TRUE(rig_.ClickAt(row.x + row.width / 2, row.y + row.height / 2));
    const std::size_t index = static_cast<std::size_t>(list.row);
    EXPECT_TRUE(Await(list.id, [&](const ShownWindow& w) {
      return w.selection == list.row || (w.rows.size() > index && w.rows[index].selected);
    })) << "the click did not select the row";
  }
}

// The thumb lands where the person drops it, even in a window that lags
// behind the thumb while it is dragged: the bar under the mouse is the
// person's until the release, not put back to where the window stands.
TEST_F(DisplayScrollTest, AThumbDroppedAtTheEndLandsThereInAWindowThatLagsBehindIt) {
  constexpr int kLast = 90;  // 100 lines, 10 a page
  const auto shows = [](const ShownWindow& w, const std::string& text) {
    return std::find(w.drawn.begin(), w.drawn.end(), text) != w.drawn.end();
  };
  auto pager = Await(kEasedPager, [&](const ShownWindow& w) { return Scrolls(w) && shows(w, "Top 0"); });
  ASSERT_TRUE(pager) << "the pager did not show its bar";
  const ShownWindow::Box bar = pager->scroll_bar;
  const int thumb = bar.y + kArrow +
                    static_cast<int>(static_cast<long long>(bar.height - 2 * kArrow) * pager->scroll_page /
                                     (2 * static_cast<long long>(pager->scroll_range)));
  ASSERT_TRUE(rig_.Press(bar.x + bar.width / 2, thumb));
  ASSERT_TRUE(rig_.MoveTo(bar.x + bar.width / 2, bar.y + bar.height + 40));
  // The window followed half-way; the thumb stays under the mouse.
  ASSERT_TRUE(Await(kEasedPager, [&](const ShownWindow& w) { return shows(w, "Top 45"); }))
      << "the pager did not follow the dragged thumb";
  EXPECT_TRUE(Await(kEasedPager, [&](const ShownWindow& w) { return w.scroll_position == kLast; }))
      << "the held thumb was moved away from the mouse";
  ASSERT_TRUE(rig_.Release());
  EXPECT_TRUE(Await(kEasedPager, [&](const ShownWindow& w) {
    return shows(w, "Top " + std::to_string(kLast)) && w.scroll_position == kLast;
  })) << "the dropped thumb did not land at the end";
}

}  // namespace
