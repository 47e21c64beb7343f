// The command bars of one Outlook window (an explorer or an inspector), as an
// add-in sees them through the window's CommandBars property, and what the
// host's script does with them: click a control, dump the bars.
//
// Each window owns one CommandBarSet. It starts with the built-in bars
// "Menu Bar" and "Standard" (which cannot be deleted) and holds the bars an
// add-in adds. Every object handed out (the CommandBars collection, a bar, a
// Controls collection, a control) is the same object on every call, so that an
// add-in's event sink on a button and the identity of a bar survive between
// calls. The members, by the dispatch ids of outlook/office.h:
//
//   CommandBars   Count; Item(index from 1 | name) [default]; Add(Name, Position, MenuBar, Temporary)
//                 (a name is unique among the window's bars, compared without
//                 regard to case: Add of a taken name fails with E_INVALIDARG)
//   CommandBar    Controls; Delete(); Enabled; FindControl(Type, Id, Tag, Visible, Recursive);
//                 Left; Name; Position; Protection; RowIndex; Visible
//   Controls      Count; Item(index from 1) [default]; Add(Type, Id, Parameter, Before, Temporary)
//                 (Type msoControlButton or msoControlPopup; Before n puts the
//                 new control at position n, none appends)
//   control       BeginGroup; Caption; DescriptionText; Enabled; HelpFile; OnAction;
//                 Parameter (kept as text: a number put is its decimal text); Tag;
//                 TooltipText; Type (read only); Visible; Delete()
//   button        + PasteFace() (the CF_BITMAP on the clipboard becomes its face;
//                 none there: E_FAIL and the face stays); Style (0 to 3); the Click event
//                 through its connection point DIID_CommandBarButtonEvents
//   popup         + Controls
//
// FindControl matches every criterion given (Visible true: visible controls
// only) and answers the first match or Nothing; Recursive searches the
// controls of popups too. A deleted bar or control, and every object of a
// closed window, fails each later call with E_FAIL; nothing crashes.
//
// Only the host's object thread touches a set and its objects.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "win32/comptr.h"

namespace kt::outlookhost {

namespace bars {
class BarCollection;
}

class CommandBarSet {
 public:
  CommandBarSet();
  // Closes the set (see Close).
  ~CommandBarSet();
  CommandBarSet(const CommandBarSet&) = delete;
  CommandBarSet& operator=(const CommandBarSet&) = delete;
  // A moved-from set counts as closed and holds no collection.
  CommandBarSet(CommandBarSet&& other) noexcept;
  CommandBarSet& operator=(CommandBarSet&& other) noexcept;

  // The window's CommandBars collection (the same object on every call).
  ComPtr<IDispatch> Collection() const;

  // The window closed: its bars and controls go (temporary or not), their
  // sinks are let go, and every object handed out fails from then on.
  void Close();
  bool closed() const;

 private:
  ComPtr<bars::BarCollection> bars_;
};

// Clicks a control as the user does: the bar named `barName` (without regard
// to case), then the positions of `path` ("3": its third control; "2.1": the
// first control of the popup at position 2). The bar and every control on the
// way must be visible and enabled, and the last one a button. Fires
// Click(Ctrl, CancelDefault) on every sink of the button, Ctrl the button and
// CancelDefault a VT_BYREF|VT_BOOL false; then, as Office shares a button's
// events among the buttons with its Tag, on the sinks of every other button
// of any open window with the same non-empty Tag (Ctrl still the clicked
// one). False with the reason in *error when the click cannot be made.
bool ClickControl(CommandBarSet& set, std::string_view barName, std::string_view path, std::string* error);

// The window's bars as text, one line a bar and one a control (nested
// controls indented two more blanks), each line starting with `indent`;
// values quoted as in the script (Quote):
//   bar "NAME" [builtin] [temporary] [menubar] position=P row=R left=L protection=N enabled=on|off
//   visible=on|off
//     1 button "CAPTION" tag="TAG" parameter="P" style=S face=WxH:HASH|default
//         visible=on|off enabled=on|off group=on|off onaction="A" description="D"
//         helpfile="H" tooltip="T" [temporary] sinks=N
//     2 popup "CAPTION" tag="TAG" parameter="P" visible=... (as a button's, without
//         style, face and sinks)
//       1 button ...
// (a control is one line; HASH: eight hex digits of the face's pixels).
std::string DumpBars(const CommandBarSet& set, std::string_view indent = "");

}  // namespace kt::outlookhost
