// An opt-in report of what the display shows, for tests in another process:
// with TESSAROVAL_DISPLAY_STATE naming a file, the display rewrites it
// (temporary file and rename) whenever what it shows changed. Password
// edits report their length only.
//
//   popup 0|1
//   window <hwnd hex> <kind> <shown 0|1> <x> <y> <width> <height>
//   root <hwnd hex of its top-level window>
//   class <class name>
//   size <width> <height>                     (our window's client area)
//   id <control id>
//   text <escaped text>
//   flags <visible> <enabled> <focused> <check> <selection>
//   menubar <x> <y> <width> <height>
//   menutitle <x> <y> <width> <height>         (each title of the menu bar)
//   need <width> <height>                     (a toolkit widget's natural size:
//                                              its label under its font and padding;
//                                              a static's: what its painted text needs)
//   shown-password 0|1                         (an edit: whether the toolkit's masks it)
//   shown-caret <characters>                   (an edit, a combo box's edit: where
//                                              the toolkit's caret is)
//   shown-value <value>                        (a progress bar: the value the
//                                              toolkit's bar shows, from its range's start)
//   selection <from> <to>                      (an edit, a combo box's edit: our
//                                              selection, in characters)
//   shown-selection <from> <to>                (the toolkit's, in characters)
//   drawn <escaped text>                      (a line of text the window system
//                                              drew, as the display shows it)
//   drawnbox <x> <y> <width> <height>         (where the line above shows)
//   cut <escaped text>                        (a line of text the window system drew
//                                              that the display could not show
//                                              whole in its rectangle)
//   tip <escaped text>                        (a control's tip, once the pointer
//                                              has been on it)
//   cursor hand|wait                          (the pointer's shape over it, once the
//                                              pointer has been on it; else the arrow)
//   item <escaped text>                       (combo, list box, tab)
//   list <open 0|1> <shown 0|1>               (a combo box: whether our control's
//                                              list is open, and the toolkit's shows)
//   listitem <x> <y> <width> <height> <escaped text>
//                                             (each item of the toolkit's list while
//                                              it shows, as the toolkit holds it; a
//                                              list box's items in view)
//   column <width> <escaped text>             (list view)
//   row <selected 0|1> <escaped cell>\t...    (list view)
//   rowbox <x> <y> <width> <height>           (list view: the row above, on the screen)
//   scrollbar <x> <y> <width> <height> <position> <page> <range>
//                                             (the vertical scroll bar the toolkit shows
//                                              for it, in the bar's units: rows of a list
//                                              view, pixels of a toolkit widget)
//   end
//
// Co-ordinates are the screen's (a frame's: its client area's). A frame is
// shown once it has painted. Texts escape
// backslash, tab and newline as \\, \t and \n.
#pragma once

#include <string>
#include <vector>

#include "window_view.h"

namespace kt::display {

struct StateReport {
  struct Window {
    const WindowView* view = nullptr;
    int x = 0, y = 0, width = 0, height = 0;
    bool shown = false;
    struct Box {
      int x = 0, y = 0, width = 0, height = 0;
    };
    int need_width = 0, need_height = 0;  // toolkit widgets
    int shown_check = -1;                 // what a toolkit check box or radio button shows
    std::string tip;                      // the tip the toolkit shows for it
    std::string cursor;                   // "hand", "wait"; empty: the arrow
    std::vector<std::string> drawn;       // lines of drawn text, as shown
    std::vector<Box> drawn_boxes;         // where each shows, on the screen
    std::vector<std::string> cut;         // those shown cut, whole
    int shown_password = -1;              // an edit: whether the toolkit's masks it
    long shown_caret = -1;                // an edit: the toolkit's caret, in characters
    int shown_value = -1;                 // a progress bar: the toolkit's bar's value
    // An edit: our selection and the toolkit's, in characters (-1: not one).
    long selection_from = -1, selection_to = -1;
    long shown_from = -1, shown_to = -1;
    Box menu_bar;
    std::vector<Box> menu_titles;  // each title of the menu bar
    std::vector<Box> row_boxes;    // a list view's rows, in order
    struct ListItem {
      Box box;
      std::string text;
    };
    int list_shown = -1;               // a combo box: whether the toolkit's list shows
    std::vector<ListItem> list_items;  // its items on the screen while it shows
    Box scroll_bar;                    // its vertical scroll bar on the screen (none: 0 wide)
    int scroll_position = 0, scroll_page = 0, scroll_range = 0;
  };
  bool popup_open = false;
  bool menu_open = false;  // a drop-down of a menu bar shows
  std::vector<Window> windows;

  std::string Render() const;
};

// Writes `text` to `path` through a temporary file beside it; false (and a
// message on standard error) when it could not.
bool WriteStateFile(const std::string& path, const std::string& text);

}  // namespace kt::display
