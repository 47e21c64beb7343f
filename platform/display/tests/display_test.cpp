// The display under a real X server (Xvfb, no window manager), driven as a
// person would through xdotool: the probe program's controls show our
// windows' state and take input as their messages; a message box is a modal
// window answered by a click; a modal dialog's timer ticks while a pop-up
// menu is open; owned windows stack above their owners, and a window made
// the foreground window above another program's.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "display_rig.h"
#include "display_text.h"
#include "win32/dialog.h"

namespace {

constexpr int kUserId = 101;
constexpr int kPasscode = 102;
constexpr int kRemember = 103;
constexpr int kCountry = 105;
constexpr int kParties = 106;
constexpr int kTabs = 108;
constexpr int kDirect = 602;
constexpr int kOperator = 603;
constexpr int kThinLetters = 801;
constexpr int kOpenModal = 110;
constexpr int kAsk = 111;
constexpr int kResult = 112;
constexpr int kTicks = 201;
constexpr int kPicked = 203;
constexpr int kPop = 202;
constexpr int kNumbers = 604;
constexpr int kDialCode = 605;
constexpr int kDetails = 606;
constexpr int kHideOwner = 701;
constexpr int kShowOwner = 702;
constexpr int kOpenOther = 703;
constexpr int kForegroundOwner = 704;
constexpr int kOk = 1;     // IDOK
constexpr int kClose = 2;  // IDCANCEL
constexpr int kYes = 6;    // IDYES

class DisplayProbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(rig_.ok()) << "Xvfb did not start";
    ASSERT_TRUE(rig_.Start(KT_PROBE_PATH, {}));
    auto state = rig_.WaitFor([](const DisplayState& s) {
      const ShownWindow* f = s.FindFrame("Display probe");
      return f && s.FindControl(*f, kUserId);
    });
    ASSERT_TRUE(state) << "the probe's window did not show";
    state_ = *state;
    main_ = *state_.FindFrame("Display probe");
  }
  void TearDown() override {
    if (HasFailure()) rig_.Keep(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }

  // The control `id` of the frame titled `title`, once `done` holds for it.
  std::optional<ShownWindow> Await(const std::string& title, int id,
                                   const std::function<bool(const ShownWindow&)>& done) {
    std::optional<ShownWindow> found;
    rig_.WaitFor([&](const DisplayState& s) {
      for (const ShownWindow& f : s.windows) {
        if (f.kind != "frame" || !f.shown || f.text != title) continue;
        const ShownWindow* c = s.FindControl(f, id);
        if (c && done(*c)) found = *c;
      }
      return found.has_value();
    });
    return found;
  }
  // With the button held on the party list's first divider, moves the mouse
  // to `x` in the list until the first column is `x` wide (GTK may fold the
  // first moves after a press into one it does not pass on: the mouse keeps
  // moving, as a person's does).
  bool HeldDividerFollowsTo(const ShownWindow& list, int x) {
    for (int i = 0; i < 20; ++i) {
      if (!rig_.MoveTo(list.x + x + i % 2, list.y + 8)) return false;
      const bool follows = rig_.WaitFor(
                                   [x](const DisplayState& s) {
                                     const ShownWindow* f = s.FindFrame("Display probe");
                                     const ShownWindow* l = f ? s.FindControl(*f, kParties) : nullptr;
                                     return l && l->columns.size() == 3 && l->columns[0].first >= x &&
                                            l->columns[0].first <= x + 1;
                                   },
                                   std::chrono::milliseconds(300))
                               .has_value();
      if (follows) return true;
    }
    return false;
  }
  ShownWindow Control(int id) {
    const DisplayState state = rig_.State();
    const ShownWindow* c = state.FindControl(main_, id);
    return c ? *c : ShownWindow{};
  }

  DisplayRig rig_;
  DisplayState state_;
  ShownWindow main_;
};

TEST_F(DisplayProbeTest, ShowsTheDialogAtItsSizeAndEveryControlKind) {
  // Painting follows the first report: a blank window is looked at again
  // (only a broken test waits two minutes).
  std::string why;
  EXPECT_TRUE(rig_.WaitFor([&](const DisplayState&) { return rig_.ScreenshotShows(main_, &why); },
                           std::chrono::minutes(2)))
      << why;
  // 300 x 190 dialog units at the dialog font's base units.
  EXPECT_EQ(kt::ui::DialogUnitsToPixelsX(300), main_.width);
  EXPECT_EQ(kt::ui::DialogUnitsToPixelsY(190), main_.height);
  EXPECT_EQ(main_.table_width, main_.width);
  EXPECT_EQ(main_.table_height, main_.height);
  EXPECT_GT(main_.bar_height, 0) << "the menu bar shows";
  const ShownWindow list = Control(kParties);
  EXPECT_EQ("list-view", list.kind);
  ASSERT_EQ(3u, list.rows.size());
  EXPECT_EQ((std::vector<std::string>{"Bob", "Ringing", "2"}), list.rows[1].cells);
  EXPECT_EQ((std::vector<std::string>{"Canada", "Germany", "Japan"}), Control(kCountry).items);
  // Alice's image: red inside, the list's white through its transparent border.
  EXPECT_EQ("255,0,0", rig_.PixelAt(list.x + 2 + 8, list.y + 20 + 8));
  EXPECT_EQ("255,255,255", rig_.PixelAt(list.x + 2 + 1, list.y + 20 + 1));
  EXPECT_EQ((std::vector<std::string>{"Dial", "Book"}), Control(kTabs).items);
  // The toolkit's radio buttons show our group's state, the one left off too.
  EXPECT_EQ(1, Control(kDirect).shown_check);
  EXPECT_EQ(0, Control(kOperator).shown_check);
}

// The toolkit's widgets draw their labels in the window's font with thin
// padding: each label fits the size our layout gave its control, as our
// text metrics measured it.
TEST_F(DisplayProbeTest, LabelsFitTheSizesOurLayoutGaveTheirControls) {
  std::vector<std::string> unfitted{"nothing reported"};
  rig_.WaitFor([&](const DisplayState& s) {
    const ShownWindow* f = s.FindFrame("Display probe");
    const ShownWindow* ok = f ? s.FindControl(*f, kOk) : nullptr;
    if (ok && ok->need_width > 0) unfitted = s.Unfitted(*f);
    return unfitted.empty();
  });
  EXPECT_EQ(std::vector<std::string>{}, unfitted);
}

// A line drawn in a rectangle narrower than it is in the real font shows
// narrowed, every letter of it: the probe's twelve thin letters apart show as
// twelve strokes, none cut by the rectangle's edge.
TEST_F(DisplayProbeTest, ATextNarrowerThanItsLineShowsNarrowedNotCut) {
  std::optional<ShownWindow> letters;
  rig_.WaitFor([&](const DisplayState& s) {
    const ShownWindow* f = s.FindFrame("Display probe");
    const ShownWindow* c = f ? s.FindControl(*f, kThinLetters) : nullptr;
    if (c && !c->drawn.empty()) letters = *c;
    return letters.has_value();
  });
  ASSERT_TRUE(letters) << "the probe's line did not show";
  EXPECT_EQ(std::vector<std::string>{}, letters->cut) << "the rectangle leaves room for the line narrowed";
  // Read again until the line shows its strokes (a repaint may be on its
  // way); only a broken test waits two minutes.
  int strokes = -1;
  std::string columns;
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (strokes != 12 && std::chrono::steady_clock::now() < until) {
    const std::vector<int> darkest =
        rig_.DarkestByColumn(letters->x, letters->y, letters->width, letters->height);
    strokes = 0;
    columns.clear();
    bool in_stroke = false;
    for (int grey : darkest) {
      const bool ink = grey < 160;
      if (ink && !in_stroke) ++strokes;
      in_stroke = ink;
      columns += ink ? '#' : '.';
    }
    if (strokes != 12) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_EQ(12, strokes) << columns;
}

TEST_F(DisplayProbeTest, TypingClicksAndPicksReachOurControls) {
  ASSERT_TRUE(rig_.Click(Control(kUserId)));
  ASSERT_TRUE(rig_.Type("moderator"));
  EXPECT_TRUE(Await("Display probe", kUserId, [](const ShownWindow& w) { return w.text == "moderator"; }));
  // The caret keys move our edit's caret, where it inserts and deletes.
  ASSERT_TRUE(rig_.Key("Home"));
  ASSERT_TRUE(rig_.Type("the "));
  EXPECT_TRUE(
      Await("Display probe", kUserId, [](const ShownWindow& w) { return w.text == "the moderator"; }));
  // A selection shows GTK's caret at its moving end, as our edit has it.
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(rig_.Key("shift+Right"));
  EXPECT_TRUE(Await("Display probe", kUserId, [](const ShownWindow& w) { return w.shown_caret == 6; }));
  ASSERT_TRUE(rig_.Key("End"));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(rig_.Key("shift+Left"));
  EXPECT_TRUE(Await("Display probe", kUserId, [](const ShownWindow& w) { return w.shown_caret == 10; }))
      << "a selection made leftwards shows the caret at its left end";
  // Ctrl with an arrow moves our caret by word.
  ASSERT_TRUE(rig_.Key("End"));
  ASSERT_TRUE(rig_.Key("ctrl+Left"));
  EXPECT_TRUE(Await("Display probe", kUserId, [](const ShownWindow& w) { return w.shown_caret == 4; }));
  ASSERT_TRUE(rig_.Key("End"));
  ASSERT_TRUE(rig_.Key("Left"));
  ASSERT_TRUE(rig_.Key("Delete"));
  EXPECT_TRUE(Await("Display probe", kUserId, [](const ShownWindow& w) { return w.text == "the moderato"; }));
  // Where a click puts GTK's caret is where our edit inserts: past the text, its end.
  ASSERT_TRUE(rig_.Key("Home"));
  const ShownWindow user = Control(kUserId);
  ASSERT_TRUE(rig_.ClickAt(user.x + user.width - 6, user.y + user.height / 2));
  ASSERT_TRUE(rig_.Type("X"));
  EXPECT_TRUE(
      Await("Display probe", kUserId, [](const ShownWindow& w) { return w.text == "the moderatoX"; }));
  // Ctrl+letter is no letter typed.
  ASSERT_TRUE(rig_.Key("ctrl+b"));
  ASSERT_TRUE(rig_.Type("Y"));
  EXPECT_TRUE(
      Await("Display probe", kUserId, [](const ShownWindow& w) { return w.text == "the moderatoXY"; }));
  // A selection dragged leftwards keeps our caret at its left end: Shift+Right moves that end.
  ASSERT_TRUE(
      rig_.Drag(user.x + user.width - 4, user.y + user.height / 2, user.x + 2, user.y + user.height / 2));
  ASSERT_TRUE(rig_.Key("shift+Right"));
  EXPECT_TRUE(Await("Display probe", kUserId, [](const ShownWindow& w) { return w.shown_caret == 1; }));
  // The passcode edit takes digits only, and its text is never reported.
  ASSERT_TRUE(rig_.Click(Control(kPasscode)));
  ASSERT_TRUE(rig_.Type("12ab34"));
  EXPECT_TRUE(Await("Display probe", kPasscode, [](const ShownWindow& w) { return w.text == "****"; }));

  ASSERT_TRUE(rig_.Click(Control(kRemember)));
  EXPECT_TRUE(Await("Display probe", kRemember, [](const ShownWindow& w) { return w.check == 1; }));

  // The second row, clicked, is our list's selected row; the third,
  // clicked with Ctrl, joins it.
  const ShownWindow list = Control(kParties);
  ASSERT_TRUE(rig_.ClickAt(list.x + 20, list.y + 20 + 16 + 8));
  EXPECT_TRUE(Await("Display probe", kParties, [](const ShownWindow& w) {
    return w.rows.size() == 3 && !w.rows[0].selected && w.rows[1].selected && !w.rows[2].selected;
  }));
  ASSERT_TRUE(rig_.ClickWith("ctrl", list.x + 20, list.y + 20 + 2 * 16 + 8));
  EXPECT_TRUE(Await("Display probe", kParties, [](const ShownWindow& w) {
    return w.rows.size() == 3 && !w.rows[0].selected && w.rows[1].selected && w.rows[2].selected;
  }));

  // The combo box's drop-down is GTK's; its second item, clicked once the
  // list shows, is our combo box's selection, and the list closes.
  const ShownWindow combo = Control(kCountry);
  ASSERT_TRUE(rig_.Click(combo));
  const auto dropped = Await("Display probe", kCountry, [](const ShownWindow& w) {
    return w.list_shown == 1 && w.list_items.size() > 1;
  });
  ASSERT_TRUE(dropped) << "the list did not show";
  const ShownWindow::Box second = dropped->list_items[1].box;
  ASSERT_TRUE(rig_.ClickAt(second.x + second.width / 2, second.y + second.height / 2));
  EXPECT_TRUE(Await("Display probe", kCountry,
                    [](const ShownWindow& w) { return w.selection == 1 && w.list_shown == 0; }));

  // The second tab.
  const ShownWindow tabs = Control(kTabs);
  ASSERT_TRUE(rig_.ClickAt(tabs.x + 50, tabs.y + 10));
  EXPECT_TRUE(Await("Display probe", kTabs, [](const ShownWindow& w) { return w.selection == 1; }));
}

// A click into a combo box's text that gives it the focus leaves its whole
// text selected, as the control selects it on taking the focus, and GTK shows
// that; a click into it while it has the focus puts our caret where GTK
// shows its own, as in an edit. What is typed next goes there.
TEST_F(DisplayProbeTest, AClickInAComboBoxsTextSelectsItOrPutsOurCaretWhereItShows) {
  const ShownWindow dial_code = Control(kDialCode);
  const int middle = dial_code.y + std::min(10, dial_code.height / 2);
  ASSERT_TRUE(rig_.ClickAt(dial_code.x + 20, middle));
  ASSERT_TRUE(rig_.Type("4412"));
  ASSERT_TRUE(Await("Display probe", kDialCode, [](const ShownWindow& w) { return w.text == "4412"; }));
  std::string seen;
  const auto selection = [&](const ShownWindow& w) {
    seen = "GTK's " + std::to_string(w.shown_from) + "-" + std::to_string(w.shown_to) + ", ours " +
           std::to_string(w.selection_from) + "-" + std::to_string(w.selection_to);
    return std::make_pair(w.selection_from, w.selection_to);
  };
  // Away, and back by a click between the digits: all of it selected.
  ASSERT_TRUE(rig_.Click(Control(kUserId)));
  ASSERT_TRUE(Await("Display probe", kUserId, [](const ShownWindow& w) { return w.focused; }));
  ASSERT_TRUE(rig_.ClickAt(dial_code.x + 8, middle));
  EXPECT_TRUE(Await("Display probe", kDialCode, [&](const ShownWindow& w) {
    return w.focused && selection(w) == std::make_pair(0L, 4L) && w.shown_from == 0 && w.shown_to == 4;
  })) << seen;
  ASSERT_TRUE(rig_.Type("33"));
  ASSERT_TRUE(Await("Display probe", kDialCode, [](const ShownWindow& w) { return w.text == "33"; }));
  ASSERT_TRUE(rig_.Type("4412"));
  ASSERT_TRUE(Await("Display probe", kDialCode, [](const ShownWindow& w) { return w.text == "334412"; }));
  // Clicked again between the first digits: GTK's caret there, and ours.
  ASSERT_TRUE(rig_.ClickAt(dial_code.x + 8, middle));
  const auto placed = Await("Display probe", kDialCode, [&](const ShownWindow& w) {
    return w.shown_caret > 0 && w.shown_caret < 6 &&
           selection(w) == std::make_pair(w.shown_caret, w.shown_caret);
  });
  ASSERT_TRUE(placed) << seen;
  ASSERT_TRUE(rig_.Type("+"));
  std::string want = "334412";
  want.insert(static_cast<std::size_t>(placed->shown_caret), "+");
  EXPECT_TRUE(Await("Display probe", kDialCode, [&](const ShownWindow& w) { return w.text == want; }));
}

// Every way of opening a combo box's list tells the program first (the
// probe fills the list as it opens, its last item counting the openings),
// and the list on the screen then holds the items of this opening; Esc
// closes it, ours with it. An item clicked in it is our control's pick.
TEST_F(DisplayProbeTest, EveryWayOfOpeningAComboListShowsTheItemsFilledForIt) {
  const ShownWindow dial_code = Control(kDialCode);
  const ShownWindow country = Control(kCountry);
  const int middle = dial_code.y + dial_code.height / 2;
  // The list of `id` open on the screen with the items our control holds,
  // the last being `last`.
  // (What it showed last when it did not.)
  const auto list_shows = [&](int id, const std::string& last) -> std::optional<ShownWindow> {
    std::string seen;
    auto shows = Await("Display probe", id, [&](const ShownWindow& w) {
      std::vector<std::string> shown;
      for (const ShownWindow::ListItem& item : w.list_items) shown.push_back(item.text);
      seen = "open " + std::to_string(w.list_open) + ", shown " + std::to_string(w.list_shown) + ", items " +
             ::testing::PrintToString(w.items) + ", on the screen " + ::testing::PrintToString(shown);
      return w.list_open && w.list_shown == 1 && shown == w.items && !shown.empty() && shown.back() == last;
    });
    if (!shows) ADD_FAILURE() << "the list of " << id << " did not show up to \"" << last << "\": " << seen;
    return shows;
  };
  const auto list_closed = [&](int id) {
    return Await("Display probe", id, [](const ShownWindow& w) { return !w.list_open && w.list_shown == 0; });
  };
  struct Way {
    const char* what;
    int id;
    std::function<bool()> open;
    const char* last;
  };
  const Way ways[] = {
      {"a click on the arrow", kDialCode,
       [&] { return rig_.ClickAt(dial_code.x + dial_code.width - 8, middle); }, "drop 1"},
      // The focus is in the box since the click.
      {"F4", kDialCode, [&] { return rig_.Key("F4"); }, "drop 2"},
      {"Alt+Down", kDialCode, [&] { return rig_.Key("alt+Down"); }, "drop 3"},
      {"a click on a drop-down list's face", kCountry, [&] { return rig_.Click(country); }, "drop 1"},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    ASSERT_TRUE(way.open());
    list_shows(way.id, way.last);
    ASSERT_TRUE(rig_.Key("Escape"));
    EXPECT_TRUE(list_closed(way.id));
  }
  ASSERT_TRUE(rig_.Running()) << "an Esc reached the dialog";

  // The second item of the list, clicked, is our control's pick.
  ASSERT_TRUE(rig_.ClickAt(dial_code.x + dial_code.width - 8, middle));
  const auto open = list_shows(kDialCode, "drop 4");
  ASSERT_TRUE(open);
  ASSERT_EQ(3u, open->list_items.size());
  const ShownWindow::Box second = open->list_items[1].box;
  ASSERT_TRUE(rig_.ClickAt(second.x + second.width / 2, second.y + second.height / 2));
  EXPECT_TRUE(Await("Display probe", kDialCode, [](const ShownWindow& w) {
    return w.selection == 1 && w.text == "+49" && !w.list_open && w.list_shown == 0;
  }));
}

// The header is drawn by the display; a click on a column is the list's
// LVN_COLUMNCLICK to its parent, a dragged column edge our header's drag,
// which the column follows while the button is down, under the list's rules
// (Status and the hidden column are not dragged, Party ends at least 100
// wide). The hidden (0 wide) column draws nothing, during a drag or after.
TEST_F(DisplayProbeTest, ListHeaderTakesColumnClicksAndDrags) {
  const ShownWindow list = Control(kParties);
  // The header's face right of its last shown column, `right` from the left.
  // Polled: a repaint may be on its way; only a broken test waits two minutes.
  const auto header_blank_after = [&](int right) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!rig_.Plain(list.x + right + 2, list.y + 3, list.width - right - 5, 14)) {
      if (std::chrono::steady_clock::now() >= until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
  };
  EXPECT_TRUE(header_blank_after(150 + 120)) << "the hidden column's label shows";
  ASSERT_TRUE(rig_.ClickAt(list.x + 150 + 60, list.y + 8));
  EXPECT_TRUE(Await("Display probe", kResult, [](const ShownWindow& w) { return w.text == "column 1"; }));
  ASSERT_LT(150 + 120 + 20, list.width);
  ASSERT_TRUE(rig_.Drag(list.x + 150 + 120, list.y + 8, list.x + 150 + 120 + 20, list.y + 8));
  // Held: the column is where the divider is, below the width it ends at.
  ASSERT_TRUE(rig_.Press(list.x + 150, list.y + 8));
  EXPECT_TRUE(HeldDividerFollowsTo(list, 60)) << "the column does not follow the drag";
  EXPECT_TRUE(header_blank_after(60 + 120)) << "the hidden column's label shows during the drag";
  ASSERT_TRUE(rig_.Release());
  EXPECT_TRUE(Await("Display probe", kParties, [](const ShownWindow& w) {
    return w.columns.size() == 3 && w.columns[0].first == 100 && w.columns[1].first == 120 &&
           w.columns[2].first == 0;
  }));
  EXPECT_TRUE(header_blank_after(100 + 120)) << "the hidden column's label shows after the drag";
  ASSERT_TRUE(rig_.Drag(list.x + 100, list.y + 8, list.x + 190, list.y + 8));
  EXPECT_TRUE(Await("Display probe", kParties, [](const ShownWindow& w) {
    return w.columns.size() == 3 && w.columns[0].first == 190 && w.columns[1].first == 120;
  }));
}

// Esc while a divider is held: the drag ends with the column back at its
// width before the drag; the list hears of no completed resize (the Party
// column's 100-wide rule would show one), and the release that follows
// changes nothing. The Esc goes no further: the dialog stays.
TEST_F(DisplayProbeTest, EscDuringAHeaderDragPutsTheColumnBack) {
  const ShownWindow list = Control(kParties);
  ASSERT_TRUE(rig_.ClickAt(list.x + 150 + 60, list.y + 8));
  ASSERT_TRUE(Await("Display probe", kResult, [](const ShownWindow& w) { return w.text == "column 1"; }));
  ASSERT_TRUE(rig_.Press(list.x + 150, list.y + 8));
  ASSERT_TRUE(HeldDividerFollowsTo(list, 60)) << "the column does not follow the drag";
  ASSERT_TRUE(rig_.Key("Escape"));
  EXPECT_TRUE(Await("Display probe", kParties, [](const ShownWindow& w) {
    return w.columns.size() == 3 && w.columns[0].first == 150;
  })) << "the column is not back at its width";
  ASSERT_TRUE(rig_.MoveTo(list.x + 40, list.y + 8));
  ASSERT_TRUE(rig_.Release());
  // Typing after the release: once it shows, the release has been handled.
  ASSERT_TRUE(rig_.Click(Control(kUserId)));
  ASSERT_TRUE(rig_.Type("k"));
  ASSERT_TRUE(Await("Display probe", kUserId, [](const ShownWindow& w) { return w.text == "k"; }));
  EXPECT_EQ("column 1", Control(kResult).text) << "the list was told of a completed resize";
  EXPECT_EQ(150, Control(kParties).columns.at(0).first);
}

// Tabs typed as fast as the X server takes them, Shift on and off between
// them: each moves the focus by the Shift held when it was pressed (back to
// OK, then forward three, back one).
TEST_F(DisplayProbeTest, FastTabsEachMoveByTheirOwnShift) {
  ASSERT_TRUE(rig_.Click(Control(kUserId)));
  ASSERT_TRUE(Await("Display probe", kUserId, [](const ShownWindow& w) { return w.focused; }));
  ASSERT_TRUE(rig_.Keys({"shift+Tab", "Tab", "Tab", "Tab", "shift+Tab"}));
  EXPECT_TRUE(Await("Display probe", kPasscode, [](const ShownWindow& w) { return w.focused; }))
      << "the focus ended elsewhere";
}

// A passcode shown after the edit was made: GTK's edit is made again unmasked.
TEST_F(DisplayProbeTest, APasswordEditUnmaskedLaterShowsItsText) {
  ASSERT_TRUE(rig_.Click(Control(kPasscode)));
  ASSERT_TRUE(rig_.Type("12"));
  EXPECT_TRUE(Await("Display probe", kPasscode,
                    [](const ShownWindow& w) { return w.text == "**" && w.shown_password == 1; }));
  ASSERT_TRUE(rig_.PickMenu(main_, 0, 2));
  EXPECT_TRUE(Await("Display probe", kPasscode,
                    [](const ShownWindow& w) { return w.text == "12" && w.shown_password == 0; }));
  ASSERT_TRUE(rig_.Type("3"));
  EXPECT_TRUE(Await("Display probe", kPasscode, [](const ShownWindow& w) { return w.text == "123"; }))
      << "the new edit has the focus and types at our caret";
}

// A control hidden when its window first showed is made when it is shown:
// it shows with its label, and a click on it reaches our button.
TEST_F(DisplayProbeTest, AControlHiddenAtFirstShowsWhenShownLater) {
  ASSERT_TRUE(rig_.PickMenu(main_, 0, 3));
  auto details = Await("Display probe", kDetails, [](const ShownWindow& w) { return w.shown; });
  ASSERT_TRUE(details) << "the button did not show";
  EXPECT_EQ("push-button", details->kind);
  EXPECT_EQ("Details", details->text);
  // The widget is made when the button is shown; a click sent the moment
  // the report says so may reach the X server before the widget is mapped
  // there (a person's click comes later), so it is sent again a few times.
  bool clicked = false;
  for (int i = 0; i < 5 && !clicked; ++i) {
    ASSERT_TRUE(rig_.Click(*details));
    clicked = rig_.WaitFor(
                      [](const DisplayState& s) {
                        for (const ShownWindow& f : s.windows) {
                          if (f.kind != "frame" || !f.shown || f.text != "Display probe") continue;
                          const ShownWindow* c = s.FindControl(f, kResult);
                          if (c && c->text == "details") return true;
                        }
                        return false;
                      },
                      std::chrono::seconds(2))
                  .has_value();
  }
  EXPECT_TRUE(clicked) << "a click on the button did not reach it";
}

// A tool whose text is a callback shows what its owner answers when the
// pointer comes onto it.
TEST_F(DisplayProbeTest, ACallbackTipIsTheOwnersAnswerWhenShown) {
  ASSERT_TRUE(rig_.Click(Control(kUserId)));
  ASSERT_TRUE(rig_.Type("alice"));
  EXPECT_TRUE(Await("Display probe", kUserId, [](const ShownWindow& w) { return w.text == "alice"; }));
  const ShownWindow ask = Control(kAsk);
  ASSERT_TRUE(rig_.MoveTo(ask.x + ask.width / 2, ask.y + ask.height / 2));
  EXPECT_TRUE(Await("Display probe", kAsk, [](const ShownWindow& w) { return w.tip == "Ask alice"; }));
}

// A tip never takes a click meant for what lies under it: with the Ask
// button's tip showing over the list box below, a click made the moment the
// pointer reaches the tip's place picks the list box's row there.
TEST_F(DisplayProbeTest, ATipLetsAClickThroughToWhatLiesUnderIt) {
  const ShownWindow ask = Control(kAsk);
  ASSERT_TRUE(rig_.MoveTo(ask.x + ask.width / 2, ask.y + ask.height - 2));
  const auto tip = rig_.WaitForTip();
  ASSERT_TRUE(tip) << "no tip showed for the Ask button";
  const int x = tip->x + tip->width / 2;
  const int y = tip->y + tip->height / 2;
  // The control under the tip's middle: the smallest shown one holding it.
  const DisplayState now = rig_.State();
  const ShownWindow* under = nullptr;
  for (const ShownWindow& w : now.windows) {
    if (w.root != main_.hwnd || w.hwnd == main_.hwnd || !w.visible || w.width == 0) continue;
    if (x < w.x || y < w.y || x >= w.x + w.width || y >= w.y + w.height) continue;
    if (!under || w.width * w.height < under->width * under->height) under = &w;
  }
  ASSERT_TRUE(under && under->id == kNumbers)
      << "the tip at " << tip->x << "," << tip->y << " " << tip->width << "x" << tip->height
      << " is not over the list box below the button";
  ASSERT_EQ(-1, under->selection);
  ASSERT_TRUE(rig_.ClickAt(x, y));
  EXPECT_TRUE(Await("Display probe", kNumbers, [](const ShownWindow& w) { return w.selection >= 0; }))
      << "the click did not reach the list box under the tip";
}

TEST_F(DisplayProbeTest, MenuBarPickReachesTheWindowAsItsCommand) {
  // "File", then its first item "Say hello".
  ASSERT_TRUE(rig_.PickMenu(main_, 0, 0));
  EXPECT_TRUE(Await("Display probe", kResult, [](const ShownWindow& w) { return w.text == "hello"; }));
}

// A menu of the menu bar, opened by a click, takes the keys: Esc closes it
// (and goes no further: the dialog's Esc would end the probe), the arrows
// move in it and Enter picks the item they lit.
TEST_F(DisplayProbeTest, AnOpenMenuTakesEscAndTheArrows) {
  const ShownWindow::Box title = main_.menu_titles.at(0);
  const auto open_file = [&] {
    return rig_.ClickAt(title.x + title.width / 2, title.y + title.height / 2) &&
           rig_.WaitFor([](const DisplayState& s) { return s.menu_open; }).has_value();
  };
  ASSERT_TRUE(open_file()) << "the menu did not open";
  ASSERT_TRUE(rig_.Key("Escape"));
  EXPECT_TRUE(rig_.WaitFor([](const DisplayState& s) { return !s.menu_open; })) << "Esc left the menu open";
  ASSERT_TRUE(rig_.Running()) << "Esc reached the dialog under the menu";

  ASSERT_TRUE(open_file()) << "the menu did not open again";
  // Down lights "Say hello", then "Exit"; Up goes back to "Say hello".
  ASSERT_TRUE(rig_.Key("Down"));
  ASSERT_TRUE(rig_.Key("Down"));
  ASSERT_TRUE(rig_.Key("Up"));
  ASSERT_TRUE(rig_.Key("Return"));
  EXPECT_TRUE(Await("Display probe", kResult, [](const ShownWindow& w) { return w.text == "hello"; }));
  EXPECT_TRUE(rig_.Running());
}

TEST_F(DisplayProbeTest, MessageBoxIsAModalWindowAnsweredByAClick) {
  ASSERT_TRUE(rig_.Click(Control(kAsk)));
  auto yes = Await("Display probe", kYes, [](const ShownWindow& w) { return w.shown; });
  ASSERT_TRUE(yes) << "the box did not show";
  const DisplayState open = rig_.State();
  const ShownWindow* main_now = nullptr;
  for (const ShownWindow& w : open.windows)
    if (w.hwnd == main_.hwnd) main_now = &w;
  ASSERT_TRUE(main_now);
  EXPECT_FALSE(main_now->enabled) << "its owner takes no input while it is open";
  // A click on the owner does nothing meanwhile.
  ASSERT_TRUE(rig_.Click(Control(kAsk)));
  ASSERT_TRUE(rig_.Click(*yes));
  EXPECT_TRUE(Await("Display probe", kResult, [](const ShownWindow& w) { return w.text == "yes"; }));
  auto after = rig_.WaitFor([&](const DisplayState& s) {
    for (const ShownWindow& w : s.windows)
      if (w.hwnd == main_.hwnd) return w.enabled;
    return false;
  });
  ASSERT_TRUE(after);
  int boxes = 0;
  for (const ShownWindow& w : after->windows) boxes += w.kind == "frame" && w.hwnd != main_.hwnd && w.shown;
  EXPECT_EQ(0, boxes) << "one box, answered once";
}

// Our loop runs at every depth: while the pop-up menu's own loop runs, the
// modal dialog's timer still ticks and the dialog still repaints.
TEST_F(DisplayProbeTest, ModalDialogTimerTicksWhileAPopupMenuIsOpen) {
  ASSERT_TRUE(rig_.Click(Control(kOpenModal)));
  auto pop = Await("Modal probe", kPop, [](const ShownWindow& w) { return w.shown; });
  ASSERT_TRUE(pop);
  ASSERT_TRUE(rig_.Click(*pop));
  auto open = rig_.WaitFor([](const DisplayState& s) { return s.popup_open; });
  ASSERT_TRUE(open) << "the pop-up menu did not open";
  const ShownWindow* modal = open->FindFrame("Modal probe");
  ASSERT_TRUE(modal);
  const int ticks_at_open = std::stoi(open->FindControl(*modal, kTicks)->text);
  auto later = rig_.WaitFor([&](const DisplayState& s) {
    const ShownWindow* f = s.FindFrame("Modal probe");
    const ShownWindow* t = f ? s.FindControl(*f, kTicks) : nullptr;
    return s.popup_open && t && std::stoi(t->text) >= ticks_at_open + 5;
  });
  EXPECT_TRUE(later) << "no timer ticked while the pop-up was open";
  ASSERT_TRUE(rig_.Key("Escape"));
  EXPECT_TRUE(Await("Modal probe", kPicked, [](const ShownWindow& w) { return w.text == "dismissed"; }));
  auto close = Await("Modal probe", kClose, [](const ShownWindow& w) { return w.shown; });
  ASSERT_TRUE(close);
  ASSERT_TRUE(rig_.Click(*close));
  EXPECT_TRUE(rig_.WaitFor([](const DisplayState& s) { return !s.FindFrame("Modal probe"); }));
}

// An owned window stays above its owner on the X screen however the owner
// comes back or forward (shown again, made the foreground); the foreground
// window's group goes above another window, the owned one still on top.
TEST_F(DisplayProbeTest, OwnedWindowStaysAboveItsOwner) {
  // The frames' titles in the X stacking, bottom first, once it is `want`.
  auto stacked = [this](const std::vector<std::string>& want) {
    std::vector<std::string> now;
    rig_.WaitFor(
        [&](const DisplayState&) {
          now.clear();
          for (const std::string& title : rig_.Stacking())
            if (title.ends_with(" probe")) now.push_back(title);
          return now == want;
        },
        std::chrono::minutes(2));
    return now;
  };
  auto click = [this](int id) {
    auto button = Await("Owned probe", id, [](const ShownWindow& w) { return w.shown; });
    return button && rig_.Click(*button);
  };
  auto main_shown = [this](bool shown) {
    return rig_
        .WaitFor([&](const DisplayState& s) { return (s.FindFrame("Display probe") != nullptr) == shown; })
        .has_value();
  };
  ASSERT_TRUE(rig_.PickMenu(main_, 0, 4));
  const std::vector<std::string> owned_on_top{"Display probe", "Owned probe"};
  EXPECT_EQ(owned_on_top, stacked(owned_on_top));
  // The owner hidden, then shown (and so activated) again.
  ASSERT_TRUE(click(kHideOwner));
  ASSERT_TRUE(main_shown(false));
  ASSERT_TRUE(click(kShowOwner));
  ASSERT_TRUE(main_shown(true));
  EXPECT_EQ(owned_on_top, stacked(owned_on_top)) << "the owner came back above its owned window";
  // A window of its own group shows on top; the owner made the foreground
  // brings its group above it, its owned window still the highest.
  ASSERT_TRUE(click(kOpenOther));
  const std::vector<std::string> other_on_top{"Display probe", "Owned probe", "Other probe"};
  EXPECT_EQ(other_on_top, stacked(other_on_top));
  ASSERT_TRUE(click(kForegroundOwner));
  const std::vector<std::string> group_on_top{"Other probe", "Display probe", "Owned probe"};
  EXPECT_EQ(group_on_top, stacked(group_on_top));
}

// A window whose queue is never empty (a flood of reports) still shows, takes
// the person's clicks and answers a message box: our loop gives the toolkit
// a turn now and then while it takes one message after another.
TEST(DisplayFloodTest, AQueueThatIsNeverEmptyStillTakesClicksAndShows) {
  DisplayRig rig;
  ASSERT_TRUE(rig.ok()) << "Xvfb did not start";
  ASSERT_TRUE(rig.Start(KT_PROBE_PATH, {}, {"PROBE_FLOOD=1"}));
  const auto find = [](const DisplayState& s, int id) -> const ShownWindow* {
    const ShownWindow* f = s.FindFrame("Display probe");
    return f ? s.FindControl(*f, id) : nullptr;
  };
  auto state = rig.WaitFor([&](const DisplayState& s) { return find(s, kAsk) != nullptr; });
  ASSERT_TRUE(state) << "the window did not show while its queue was full";
  ASSERT_TRUE(rig.Click(*find(*state, kAsk)));
  // The box's own loop takes the flood too.
  auto yes = rig.WaitFor([](const DisplayState& s) {
    for (const ShownWindow& f : s.windows) {
      if (f.kind != "frame" || !f.shown || f.text != "Display probe") continue;
      const ShownWindow* b = s.FindControl(f, kYes);
      if (b && b->shown) return true;
    }
    return false;
  });
  ASSERT_TRUE(yes) << "the click did not open the box";
  const ShownWindow* button = nullptr;
  for (const ShownWindow& f : yes->windows) {
    if (f.kind == "frame" && f.shown && f.text == "Display probe" && yes->FindControl(f, kYes))
      button = yes->FindControl(f, kYes);
  }
  ASSERT_TRUE(button);
  ASSERT_TRUE(rig.Click(*button));
  EXPECT_TRUE(rig.WaitFor([&](const DisplayState& s) {
    const ShownWindow* result = find(s, kResult);
    return result && result->text == "yes";
  })) << "the box's answer did not reach the window";
  // A pick from the menu bar, and one from a pop-up menu, whose loop is the
  // toolkit's: "Pop" in the modal dialog.
  auto main = rig.State();
  ASSERT_TRUE(main.FindFrame("Display probe"));
  ASSERT_TRUE(rig.PickMenu(*main.FindFrame("Display probe"), 0, 0));
  EXPECT_TRUE(rig.WaitFor([&](const DisplayState& s) {
    const ShownWindow* result = find(s, kResult);
    return result && result->text == "hello";
  })) << "the menu's command did not reach the window";
  ASSERT_TRUE(rig.Click(*find(main, kOpenModal)));
  auto modal = rig.WaitFor([](const DisplayState& s) {
    const ShownWindow* f = s.FindFrame("Modal probe");
    return f && s.FindControl(*f, kPop);
  });
  ASSERT_TRUE(modal) << "the modal dialog did not show";
  ASSERT_TRUE(rig.Click(*modal->FindControl(*modal->FindFrame("Modal probe"), kPop)));
  ASSERT_TRUE(rig.WaitFor([](const DisplayState& s) { return s.popup_open; })) << "the pop-up did not open";
  ASSERT_TRUE(rig.Key("Escape"));
  EXPECT_TRUE(rig.WaitFor([](const DisplayState& s) {
    const ShownWindow* f = s.FindFrame("Modal probe");
    const ShownWindow* picked = f ? s.FindControl(*f, kPicked) : nullptr;
    return picked && picked->text == "dismissed" && !s.popup_open;
  })) << "the pop-up did not take its key";
  if (HasFailure()) rig.Keep("AQueueThatIsNeverEmptyStillTakesClicksAndShows");
}

// The program making its window the foreground window, its active window
// all along, brings it above another program's window that covers it, on a
// bare X server and under a window manager; under one, a window it had
// minimised comes back too.
TEST(DisplayForegroundTest, TheForegroundWindowComesAboveAnotherProgramsWindow) {
  for (const bool managed : {false, true}) {
    SCOPED_TRACE(managed ? "under a window manager" : "no window manager");
    DisplayRig rig;
    ASSERT_TRUE(rig.ok()) << "Xvfb did not start";
    if (managed) {
      ASSERT_TRUE(rig.StartWindowManager()) << "openbox did not start (scripts/deps.sh installs it)";
    }
    ASSERT_TRUE(rig.Start(KT_PROBE_PATH, {}));
    const auto shown = rig.WaitFor([](const DisplayState& s) {
      const ShownWindow* f = s.FindFrame("Display probe");
      return f && s.FindControl(*f, kUserId);
    });
    ASSERT_TRUE(shown) << "the probe's window did not show";
    const ShownWindow main = *shown->FindFrame("Display probe");
    const std::vector<std::string> covered{"Display probe", "Other program"};
    const std::vector<std::string> in_front{"Other program", "Display probe"};
    ASSERT_TRUE(
        rig.OpenOtherWindow("Other program", main.x - 40, main.y - 60, main.width + 80, main.height + 120));
    ASSERT_EQ(covered, rig.StackedAs(covered));
    ASSERT_TRUE(rig.Signal(SIGUSR2));
    EXPECT_EQ(in_front, rig.StackedAs(in_front)) << "it stayed under the other program's window";
    if (managed) {
      ASSERT_TRUE(rig.Minimize("Display probe"));
      const std::vector<std::string> gone{"Other program"};
      ASSERT_EQ(gone, rig.StackedAs(gone)) << "the window manager did not minimise it";
      ASSERT_TRUE(rig.Signal(SIGUSR2));
      EXPECT_EQ(in_front, rig.StackedAs(in_front)) << "it stayed minimised";
    }
    if (::testing::Test::HasFailure()) rig.Keep(managed ? "ForegroundUnderAWindowManager" : "Foreground");
    EXPECT_EQ(0, rig.Stop());
  }
}

// A name read from another program arrives in Windows-1252: shown as UTF-8 it
// would be blank (a party row with no name).
TEST(DisplayTextTest, ShowsUtf8AsItIsAndOtherTextAsWindows1252) {
  struct Case {
    const char* what;
    std::string_view text;
    const wchar_t* shown;
  };
  const Case cases[] = {
      {"empty", "", L""},
      {"ASCII", "Ann Lee", L"Ann Lee"},
      {"UTF-8", "Mo\xC3\x9F \xE2\x82\xAC", L"Mo\u00DF \u20AC"},
      {"Windows-1252 letter", "Cara D\xED\x61z", L"Cara D\u00EDaz"},
      {"Windows-1252 quotes and euro", "\x93Q\x94 \x80", L"\u201CQ\u201D \u20AC"},
      {"a byte Windows-1252 leaves undefined", "a\x81z", L"a\u0081z"},
      {"a cut UTF-8 sequence", "ab\xC3", L"ab\u00C3"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::wstring(c.shown), kt::display::DisplayText(c.text).ToStdWstring()) << c.what;
  }
}

// The private screen takes only clients that hold its cookie.
TEST(DisplayStartTest, PrivateScreenRefusesClientsWithoutItsCookie) {
  DisplayRig rig;
  ASSERT_TRUE(rig.ok());
  const std::string probe = "DISPLAY=" + rig.display() + " XAUTHORITY=";
  EXPECT_NE(0, std::system((probe + "/dev/null xdotool getmouselocation >/dev/null 2>&1").c_str()));
  EXPECT_EQ(0, std::system((probe + rig.xauthority() + " xdotool getmouselocation >/dev/null 2>&1").c_str()));
}

// A display that cannot be opened ends the program at once with a message;
// it never waits.
TEST(DisplayStartTest, ScreenThatCannotBeOpenedFailsFast) {
  DisplayRig rig;
  ASSERT_TRUE(rig.ok());
  ASSERT_TRUE(rig.Start(KT_PROBE_PATH, {}, {"DISPLAY=:987654"}));
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (rig.Running() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(rig.Running()) << "it waits";
  EXPECT_EQ(1, rig.Stop());
  std::ifstream log(rig.folder() + "/program.log");
  const std::string output((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(std::string::npos, output.find("cannot open the display \":987654\"")) << output;
}

}  // namespace
