// The mirror: one toolkit window for each window of the UI thread that a
// person sees, kept like its window object (class, styles, text, state,
// position) and made, changed and destroyed as the window table changes.
// What a person does to it goes back as the messages of the window it
// mirrors; the mirror never changes a window object itself.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "mirror_keys.h"
#include "state_report.h"
#include "tray_mirror.h"
#include "win32/gdi.h"
#include "window_view.h"

class wxWindow;
class wxFrame;
class wxMenu;
class wxMenuBar;
class wxRadioButton;
class wxScrollBar;
typedef struct _GtkWidget GtkWidget;
typedef union _GdkEvent GdkEvent;
typedef struct _GtkComboBox GtkComboBox;

namespace kt::display {

class ReplayPanel;

// How long a list that opens waits again for the toolkit to have seen the
// end of the last one's grab.
inline constexpr unsigned kGrabSettleMs = 20;
// The most items a combo box's open list shows at a time.
inline constexpr int kMostVisibleItems = 30;

class Mirror {
 public:
  Mirror();
  ~Mirror();
  Mirror(const Mirror&) = delete;
  Mirror& operator=(const Mirror&) = delete;

  // Catches up with the window table (UI thread, window lock not held).
  void Sync();
  // The frame that shows the top-level window `hwnd`, if any.
  wxFrame* FrameOf(HWND hwnd) const;
  // True while a pop-up menu is open (for the state report); the frames'
  // stacking waits until it has closed, so that the menu stays on top.
  void SetPopupOpen(bool open) { popup_open_ = open; }
  // A message box opens or closes: while open it stays above every other frame.
  void SetBoxOpen(HWND box, bool open);

 private:
  struct Entry {
    HWND hwnd = nullptr;
    Entry* parent = nullptr;
    WindowView view;
    bool on_screen = false;         // a frame: its first paint is on the screen
    wxWindow* window = nullptr;     // the control, the panel, or the frame
    wxFrame* frame = nullptr;       // top-level windows
    ReplayPanel* canvas = nullptr;  // where its children live and its drawing shows
    wxScrollBar* vbar = nullptr;    // a drawn window's vertical scroll bar, once it had one
    bool thumb_held = false;        // the person drags its thumb: the bar's position is theirs
    bool stale = false;             // the toolkit may show a change our window refused
    bool click_focuses = false;     // a combo box: the press under way gave it the focus
    // A radio button's hidden partner in its toolkit group: a toolkit group
    // always has one button on, so ours shows off by turning the partner on.
    wxRadioButton* radio_off = nullptr;
    std::string menu_signature;
    std::map<int, UINT> menu_commands;  // toolkit id -> command
    // Frames: the owner and raise mark its window has now, and the owner
    // whose frame the toolkit was told it belongs to (transient-for).
    HWND owner = nullptr;
    std::uint64_t raised = 0;
    HWND toolkit_owner = nullptr;
    std::uint64_t foregrounded = 0;  // its window's foreground mark as last seen
  };

  Entry* Find(HWND hwnd) const;
  // The frame entry `e` lies in.
  static const Entry& FrameEntry(const Entry& e);
  // Shows `hwnd`'s state again at the next catch-up, whatever changed.
  void Touch(HWND hwnd);
  void Create(Entry& e);
  void CreateFrame(Entry& e);
  void CreateControl(Entry& e);
  void Update(Entry& e, const WindowView& now, bool fresh);
  void UpdateControl(Entry& e, const WindowView& now, bool fresh);
  void UpdateMenuBar(Entry& e);
  void ShowFrame(Entry& e, const WindowView& now);
  // The nearest window up `e`'s owner chain that has a frame (shown, with
  // `shown_only`), or null.
  Entry* OwnerFrame(const Entry& e, bool shown_only) const;
  // Tells the toolkit the frame of `e`'s owner, for a window manager to keep
  // it above that frame.
  void SetToolkitOwner(Entry& e);
  // Brings the frames' stacking on the screen in line with the window
  // system's: owned frames above their owners, most recently raised groups
  // higher, open message boxes on top; the active window's frame takes the
  // keyboard focus when it becomes active or shows.
  void Restack();
  // The shown frames in the order they should stack, bottom first.
  std::vector<HWND> WantedStacking() const;
  // Brings the frame of `e` forward on the screen, above other programs'
  // windows, restored when the window manager had minimised it, with the
  // keyboard focus.
  void Present(Entry& e);
  void PickLater(HWND combo, int index);
  void TakePicture(Entry& e);
  void Remove(HWND hwnd);
  // Makes a control's toolkit widget anew from `now`: for a look the toolkit
  // sets only when it makes the widget (an edit's password mask).
  void Remake(Entry& e, const WindowView& now);
  void SyncFocus();
  // Combo boxes' lists: the toolkit's shows while our control's is open.
  // The combo box whose toolkit widget is `widget`, if any.
  HWND ComboOf(GtkWidget* widget) const;
  // Sends a click on the toolkit's arrow to our control, and the toolkit's
  // list closing back to it.
  void WatchComboList(Entry& e);
  // A press on the toolkit's arrow of `hwnd`: our control takes the click,
  // then the toolkit the press (`press`, a copy the mirror now owns).
  void OpenListByPress(HWND hwnd, GdkEvent* press);
  // Opens `hwnd`'s toolkit list by the input that opened our control's.
  void OpenToolkitList(HWND hwnd, GtkComboBox* combo);
  // Keeps the open toolkit list of `combo` to at most kMostVisibleItems
  // items, scrolled to its selected one, its scroll bar shown.
  void FitToolkitList(GtkComboBox* combo);
  // Wakes the loop again shortly (a catch-up waits for the toolkit).
  void SettleSoon();
  void UnwatchComboList(Entry& e);
  // Opens and closes the toolkit's lists as our controls' are (after the
  // catch-up has given them their items, focus and stacking).
  void ShowComboLists();
  // The scrolled window of `e`'s toolkit list while it shows, else null.
  GtkWidget* ComboListScroller(const Entry& e) const;
  // Whether `e`'s toolkit list shows, with its items on the screen.
  bool ComboListShown(const Entry& e, std::vector<StateReport::Window::ListItem>* items) const;
  // The tip of the control `hwnd` as its tooltip gives it now, asking the
  // tool's owner when its text is a callback (the pointer came onto it).
  void ShowToolTip(HWND hwnd);
  void WriteState();
  // Scroll bars (mirror_scroll.cpp). Shows the vertical bar of the drawn
  // window `e` as `now` has it, and takes the person's use of it.
  void ShowScrollBar(Entry& e, const WindowView& now);
  // Shows the bars of the toolkit's scrolled window `scrolled` (a list
  // box's, an edit's, a combo box's list's) whenever its content is longer
  // than its window.
  static void ShowNativeScrollBars(GtkWidget* scrolled);
  // The wheel over the closed combo box `e`: it turns the box's choice only
  // while the box holds the keyboard focus; otherwise it scrolls the window
  // the box stands in (a choice the person never clicked stays as it was).
  static void WheelToParentUnlessFocused(Entry& e);
  // The items of the toolkit's list `list` (a tree view: a list box's, a
  // combo box's open list's) in view, where they show on the screen, with
  // the toolkit's `text` of each (by index).
  static void ItemsInView(GtkWidget* list, const std::function<std::string(int)>& text,
                          std::vector<StateReport::Window::ListItem>* items);
  // The vertical bar the toolkit shows for `e`, if any, in the report.
  void ReportScrollBar(const Entry& e, StateReport::Window* w) const;

  std::map<HWND, std::unique_ptr<Entry>> entries_;
  TrayMirror tray_;
  KeyRouter keys_;
  std::vector<HWND> order_;  // creation order of entries_
  HWND focus_ = nullptr;
  std::vector<HWND> stack_;      // shown frames as last stacked, bottom first
  std::vector<HWND> shown_now_;  // frames shown since then: their place is unknown
  std::vector<HWND> boxes_;      // open message boxes, in the order they opened
  HWND presented_ = nullptr;     // the frame last given the keyboard focus
  HWND forward_ = nullptr;       // made the foreground window since the last restack
  bool syncing_ = false;         // toolkit events raised by our own setters are not input
  bool popup_open_ = false;
  GdkEvent* list_press_ = nullptr;      // the press that opened a combo box's list,
  HWND list_press_for_ = nullptr;       // for the toolkit's list of this combo box
  bool replaying_ = false;              // that press goes to the toolkit itself
  unsigned settle_wake_ = 0;            // the toolkit's timer of SettleSoon
  std::set<const wxMenu*> open_menus_;  // the menu bar's drop-downs on the screen
  std::string state_path_;
  std::string last_state_;
  int first_paint_fd_ = -1;

  friend class ReplayPanel;
  friend struct MirrorInput;
  friend struct ComboListHooks;
};

}  // namespace kt::display
