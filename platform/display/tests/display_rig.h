// A test rig for programs on the display: a private X server (Xvfb, started
// and stopped by pid), the program under test started on it with the
// display's state report switched on, a person's input through the X server
// (xdotool), and screenshots (ImageMagick) as smoke checks. On request a
// window manager (openbox) runs on the screen too, and another program's
// window can be put over the program's.
//
//   DisplayRig rig;                                  // Xvfb on a free display
//   ASSERT_TRUE(rig.Start(KT_PROBE_PATH, {}));
//   auto main = rig.WaitFor([](const DisplayState& s) { return s.FindFrame("Display probe"); });
//   rig.ClickAt(*edit); rig.Type("moderator");
//   EXPECT_TRUE(rig.WaitFor([](const DisplayState& s) { ... text == "moderator" ... }));
//   rig.ExpectScreenshotShows(*main);                // not blank, the frame's size
//
// Screenshots and the program's standard error are kept in KT_DISPLAY_KEEP
// (beside the test log) when a test fails.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct ShownWindow {
  unsigned hwnd = 0;
  unsigned root = 0;  // its top-level window
  std::string kind;   // "frame", "edit", "push-button", "list-view", ...
  bool shown = false;
  int x = 0, y = 0, width = 0, height = 0;  // screen
  std::string class_name;
  int table_width = 0, table_height = 0;  // our window's client area
  int id = 0;
  std::string text;
  bool visible = false, enabled = false, focused = false;
  unsigned check = 0;
  int selection = -1;
  int need_width = 0, need_height = 0;  // a toolkit widget's natural size (its label)
  int shown_check = -1;                 // what a toolkit check box or radio button shows (-1: not one)
  std::string tip;                      // its tip, once the pointer has been on it
  std::string cursor;                   // the pointer's shape over it ("hand", "wait"; empty: arrow)
  std::vector<std::string> drawn;       // lines of text drawn in it, as shown
  std::vector<std::string> cut;         // those that show cut, whole
  int shown_password = -1;              // an edit: whether GTK's masks it (-1: not an edit)
  long shown_caret = -1;                // an edit or combo box: where GTK's caret is, in characters
  int shown_value = -1;                 // a progress bar: the value GTK's bar shows (-1: not one)
  // An edit or combo box's edit: our selection and GTK's, in characters (-1: not one).
  long selection_from = -1, selection_to = -1;
  long shown_from = -1, shown_to = -1;
  int bar_x = 0, bar_y = 0, bar_width = 0, bar_height = 0;  // a frame's menu bar
  struct Box {
    int x = 0, y = 0, width = 0, height = 0;
  };
  std::vector<Box> menu_titles;  // its titles, in order
  std::vector<Box> drawn_boxes;  // where each of `drawn` shows on the screen
  // A combo box: whether our control's list is open, whether the toolkit's
  // shows (-1: not reported), and the toolkit's items on the screen.
  bool list_open = false;
  int list_shown = -1;
  struct ListItem {
    Box box;
    std::string text;
  };
  std::vector<ListItem> list_items;  // (a list box: its items in view)
  // The vertical scroll bar the toolkit shows for it (a combo box: for its
  // open list), in the bar's units; none: 0 wide.
  Box scroll_bar;
  int scroll_position = 0, scroll_page = 0, scroll_range = 0;
  std::vector<std::string> items;
  std::vector<std::pair<int, std::string>> columns;
  struct Row {
    bool selected = false;
    std::vector<std::string> cells;
    Box box;  // on the screen
  };
  std::vector<Row> rows;
};

struct DisplayState {
  bool popup_open = false;
  bool menu_open = false;  // a drop-down of a menu bar shows
  std::vector<ShownWindow> windows;

  // The shown top-level window titled `title`.
  const ShownWindow* FindFrame(const std::string& title) const;
  // The control `id` inside the top-level window `frame`.
  const ShownWindow* FindControl(const ShownWindow& frame, int id) const;
  // The shown toolkit widgets of `frame` (buttons, check boxes, radio
  // buttons, group boxes, edits) that ask for more than the size our window
  // table gives them, and the statics whose painted text does not fit, as
  // "<kind> \"<text>\" needs WxH in WxH", and each text drawn in a window
  // of `frame` (a list's cell, a box's line) that shows cut, as
  // "<kind> shows \"<text>\" cut"; empty when all fit. Hidden and other
  // drawn ones report no natural size and are left out.
  std::vector<std::string> Unfitted(const ShownWindow& frame) const;
  // Parses the report the display writes (TESSAROVAL_DISPLAY_STATE).
  static DisplayState Parse(const std::string& text);
};

class DisplayRig {
 public:
  DisplayRig();
  ~DisplayRig();
  DisplayRig(const DisplayRig&) = delete;
  DisplayRig& operator=(const DisplayRig&) = delete;

  bool ok() const { return xvfb_pid_ > 0; }
  const std::string& display() const { return display_; }
  // The X authority file with the display's cookie (XAUTHORITY).
  const std::string& xauthority() const { return xauthority_; }
  const std::string& folder() const { return folder_; }

  // Starts `program` on the display with `env` ("NAME=value") added.
  bool Start(const std::string& program, const std::vector<std::string>& args,
             const std::vector<std::string>& env = {});
  // Runs another program on the display (a second copy of the program, say)
  // with `env` added, its report and output apart from the program's, and
  // waits for its end: its exit status (-1: killed, or still running after
  // two minutes, a broken test).
  int RunToEnd(const std::string& program, const std::vector<std::string>& args,
               const std::vector<std::string>& env = {});
  // Starts another program on the display as RunToEnd does, without waiting
  // for it: its report is OtherState's, and StopOther ends it as Stop ends
  // the program (the rig's end stops it too).
  bool StartOther(const std::string& program, const std::vector<std::string>& args,
                  const std::vector<std::string>& env = {});
  bool OtherRunning();
  int StopOther();
  // SIGTERM, then SIGKILL after 15 s; its exit status (-1: killed or none).
  int Stop();
  bool Running();
  // Sends the program `sig`.
  bool Signal(int sig);
  // Waits until the program has ended by itself (Stop() then reads its
  // exit status); false when it still runs after `limit`.
  bool WaitForEnd(std::chrono::milliseconds limit = std::chrono::minutes(2));

  // Starts a window manager (openbox) on the display and waits until it
  // manages windows; false when it did not. It stops with the display.
  bool StartWindowManager();
  // Maps a plain window of another X client, titled `title`, at (x, y) of
  // the screen: another program's window, kept until the rig ends.
  bool OpenOtherWindow(const std::string& title, int x, int y, int width, int height);
  // Minimises the top-level window titled `title` through the window manager.
  bool Minimize(const std::string& title);

  DisplayState State() const;
  // Polls the report until `done` holds (the state that held it); nullopt
  // when it did not within `limit`. The limit only ends a broken test: a
  // program competing with a loaded machine (two busy cores, a flooded
  // queue) may take most of a minute, and a pass comes as early as it can.
  std::optional<DisplayState> WaitFor(const std::function<bool(const DisplayState&)>& done,
                                      std::chrono::milliseconds limit = std::chrono::minutes(2));
  // The report of the other program (RunToEnd, StartOther).
  DisplayState OtherState() const;

  // Input through the X server.
  bool ClickAt(int x, int y, int button = 1);
  // A left click with a key held ("ctrl", "shift").
  bool ClickWith(const std::string& key, int x, int y);
  bool Click(const ShownWindow& w) { return ClickAt(w.x + w.width / 2, w.y + w.height / 2); }
  // Opens the menu-bar title `title` (0 first) of frame `w` and clicks its
  // item `item` (0 first; separators count as items).
  bool PickMenu(const ShownWindow& w, std::size_t title, int item);
  bool Drag(int from_x, int from_y, int to_x, int to_y);
  // The left button pressed at a point and held (MoveTo drags), then released.
  bool Press(int x, int y);
  bool Release();
  bool MoveTo(int x, int y);
  bool Type(const std::string& text);
  bool Key(const std::string& keysym);
  // Several keys at once, as fast as the X server takes them.
  bool Keys(const std::vector<std::string>& keysyms);

  // A screenshot of `w`'s screen rectangle: false (and why) when it cannot
  // be taken, is not of `w`'s size, or shows one colour only.
  bool ScreenshotShows(const ShownWindow& w, std::string* why);
  // True when the screen's rectangle shows one colour only (nothing drawn on it).
  bool Plain(int x, int y, int width, int height);
  // The colour at a point of the screen as "r,g,b"; empty when unreadable.
  std::string PixelAt(int x, int y);
  // The darkest grey (0-255) in each column of the screen's rectangle, left
  // to right; empty when unreadable.
  std::vector<int> DarkestByColumn(int x, int y, int width, int height);
  // The titles of the mapped top-level windows as the X server stacks them,
  // bottom first (the screen's own children; under a window manager, the
  // windows inside its frames).
  std::vector<std::string> Stacking();
  // Those of the titles `want` in the X stacking, bottom first, once they
  // stack so; what they last showed when they did not within two minutes
  // ("(none shows)" when none did).
  std::vector<std::string> StackedAs(const std::vector<std::string>& want);
  // The screen rectangle of a tip window (an X window typed as a tooltip)
  // once one shows; none when none did within `limit`.
  std::optional<ShownWindow::Box> WaitForTip(std::chrono::milliseconds limit = std::chrono::seconds(120));
  // What the program wrote on its standard error so far.
  std::string ProgramLog() const;
  // Keeps the screenshots and the program's standard error (call on failure).
  void Keep(const std::string& test_name);

 private:
  bool Run(const std::vector<std::string>& argv);
  // A screenshot of a rectangle of the screen: its size and the standard
  // deviation of its colours (0: one colour); false when none was taken.
  bool Shot(int x, int y, int width, int height, int* shot_width, int* shot_height, double* deviation);
  // xdotool's words for a pointer move to (x, y). Waiting for the move
  // (--sync) only when the pointer is elsewhere: a synced move to where it
  // already is waits seconds for a motion that never comes.
  std::vector<std::string> MoveWords(int x, int y);
  // The environment of a program on the display, its report in `state`.
  std::vector<std::string> ProgramEnvironment(const std::string& state,
                                              const std::vector<std::string>& env) const;
  std::string folder_;
  std::string display_;
  std::string xauthority_;
  // A connection to the display with the rig's cookie (null: none).
  struct _XDisplay* OpenDisplay() const;
  pid_t xvfb_pid_ = -1;
  pid_t program_pid_ = -1;
  pid_t other_pid_ = -1;  // StartOther's
  pid_t wm_pid_ = -1;
  struct _XDisplay* other_ = nullptr;  // the other program's connection
  int shots_ = 0;
  int pointer_x_ = -1, pointer_y_ = -1;  // where our last move left the pointer
};
