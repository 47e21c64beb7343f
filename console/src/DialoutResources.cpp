// The conference panel's resources: template 187 and the context menu 136.
// Ids and captions are the system's; the geometry (dialog units) is ours:
// the moderator area along the top with the logo at its right, the call list
// in its border below, the column of call buttons at the right, and the
// number-entry area with the quick-dial box and Add along the bottom, the
// powered-by button beside it. The LOADING panel covers the call list and is
// shown instead of it. The frame pieces (disabled buttons the skin paints)
// border the areas without covering any control.
#include "console/Dialout.h"
#include "win32/dialog.h"
#include "win32/list_controls.h"
#include "win32/list_view.h"
#include "win32/menu.h"

namespace kt::console {
namespace {

using kt::ui::DialogItem;
using kt::ui::DialogTemplate;

// The call list's box and the button column.
constexpr short kListLeft = 3;
constexpr short kListTop = 33;
constexpr short kListWidth = 280;
constexpr short kListHeight = 170;
constexpr short kColumnLeft = 292;
constexpr short kColumnWidth = 56;
constexpr short kButtonHeight = 14;
constexpr short kButtonPitch = 17;

DialogItem Frame(UINT id, short x, short y, short cx, short cy) {
  return {.id = static_cast<int>(id),
          .kind = "Button",
          .x = x,
          .y = y,
          .cx = cx,
          .cy = cy,
          .style = BS_PUSHBUTTON | WS_DISABLED};
}

// A button of the right-hand column in slot `slot` (0 at the top).
DialogItem CallButton(UINT id, const char* text, int slot, bool hidden = false) {
  return {.id = static_cast<int>(id),
          .kind = "Button",
          .text = text,
          .x = kColumnLeft,
          .y = static_cast<short>(kListTop + slot * kButtonPitch),
          .cx = kColumnWidth,
          .cy = kButtonHeight,
          .style = BS_PUSHBUTTON | WS_TABSTOP,
          .hidden = hidden};
}

DialogItem Loading(UINT id, const char* text, short x, short y, short cx, short cy) {
  return {.id = static_cast<int>(id),
          .kind = "Button",
          .text = text,
          .x = x,
          .y = y,
          .cx = cx,
          .cy = cy,
          .style = BS_PUSHBUTTON | WS_DISABLED,
          .hidden = true};
}

const DialogTemplate& PanelTemplate() {
  constexpr short bar_y = kListTop + 86;
  static const DialogTemplate panel{
      .id = IDD_DIALOUT,
      .caption = "",
      .cx = 351,
      .cy = 246,
      .style = WS_CHILD | DS_CONTROL,
      .items =
          {
              // The moderator area.
              Frame(IDC_MOD_AREA_LEFT, 0, 0, 5, 26),
              Frame(IDC_MOD_AREA, 5, 0, 281, 4),
              {.id = IDC_MODERATOR_ROW,
               .kind = WC_LISTVIEWA,
               .x = 8,
               .y = 5,
               .cx = 225,
               .cy = 16,
               .style = LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_OWNERDRAWFIXED | LVS_SINGLESEL | WS_TABSTOP},
              {.id = IDC_MODERATOR_BUTTON,
               .kind = "Button",
               .text = "Moderator",
               .x = 237,
               .y = 6,
               .cx = 46,
               .cy = kButtonHeight,
               .style = BS_PUSHBUTTON | WS_TABSTOP},
              Frame(IDC_MOD_AREA_BOTTOM, 5, 22, 281, 4),
              {.id = IDC_LOGO,
               .kind = "Button",
               .text = "Tessaroval",
               .x = kColumnLeft,
               .y = 2,
               .cx = kColumnWidth,
               .cy = 24,
               .style = BS_PUSHBUTTON},
              // The call list in its border, and the LOADING panel over it.
              Frame(IDC_LIST_BORDER_TOP, 0, kListTop - 3, kListWidth + 6, 3),
              Frame(IDC_LIST_BORDER_LEFT, 0, kListTop, kListLeft, kListHeight),
              {.id = IDC_CALL_LIST,
               .kind = WC_LISTVIEWA,
               .x = kListLeft,
               .y = kListTop,
               .cx = kListWidth,
               .cy = kListHeight,
               .style = LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_SORTASCENDING | LVS_SHOWSELALWAYS | WS_TABSTOP},
              Frame(IDC_LIST_BORDER_RIGHT, kListLeft + kListWidth, kListTop, 3, kListHeight),
              Frame(IDC_LIST_BORDER_BOTTOM, 0, kListTop + kListHeight, kListWidth + 6, 3),
              Loading(IDC_LOADING_ABOVE, "", kListLeft, kListTop, kListWidth, bar_y - 16 - kListTop),
              Loading(IDC_LOADING, "LOADING...", kListLeft, bar_y - 16, kListWidth, 16),
              Loading(IDC_LOADING_LEFT, "", kListLeft, bar_y, 40, 10),
              {.id = IDC_PROGRESS,
               .kind = PROGRESS_CLASSA,
               .x = kListLeft + 40,
               .y = bar_y,
               .cx = kListWidth - 80,
               .cy = 10,
               .hidden = true},
              Loading(IDC_LOADING_RIGHT, "", kListLeft + kListWidth - 40, bar_y, 40, 10),
              Loading(IDC_LOADING_BELOW, "", kListLeft, bar_y + 10, kListWidth,
                      kListTop + kListHeight - bar_y - 10),
              // The call buttons; the buttons of one slot take turns.
              CallButton(IDC_DIAL, "Dial", 0, true),
              CallButton(IDC_START, "Start", 0),
              CallButton(IDC_CANCEL_DIAL, "Cancel Dial", 0, true),
              CallButton(IDC_DROP, "Drop", 1),
              CallButton(IDC_MUTE, "Mute", 2),
              CallButton(IDC_UNMUTE, "UnMute", 2, true),
              CallButton(IDC_HOLD, "Hold", 3),
              CallButton(IDC_UNHOLD, "Unhold", 3, true),
              CallButton(IDC_RECORD, "Record", 4),
              CallButton(IDC_STOP_RECORD, "Stop", 4, true),
              CallButton(IDC_DROP_ALL, "Drop All", 5),
              CallButton(IDC_REMOVE, "Remove", 6),
              CallButton(IDC_REMOVE_ALL, "Remove All", 7, true),
              // The number-entry area.
              Frame(IDC_PHONE_AREA_TOP, 0, 208, 286, 4),
              Frame(IDC_PHONE_AREA_LEFT, 0, 212, 5, 30),
              {.id = IDC_QUICK_DIAL,
               .kind = "ComboBox",
               .x = 8,
               .y = 219,
               .cx = 200,
               .cy = 90,
               .style = CBS_DROPDOWN | CBS_SORT | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP},
              {.id = IDC_ADD,
               .kind = "Button",
               .text = "Add",
               .x = 214,
               .y = 219,
               .cx = 56,
               .cy = kButtonHeight,
               .style = BS_PUSHBUTTON | WS_TABSTOP},
              Frame(IDC_PHONE_AREA_BOTTOM, 0, 242, 286, 4),
              {.id = IDC_POWERED_BY,
               .kind = "Button",
               .text = "Powered by",
               .x = kColumnLeft,
               .y = 212,
               .cx = kColumnWidth,
               .cy = 30,
               .style = BS_PUSHBUTTON},
              // Kept hidden: the group dial list's control and a combo box without a role.
              {.id = IDC_GROUP_STORE,
               .kind = WC_LISTVIEWA,
               .cx = 10,
               .cy = 10,
               .style = LVS_REPORT,
               .hidden = true},
              {.id = IDC_UNUSED_COMBO,
               .kind = "ComboBox",
               .cx = 10,
               .cy = 30,
               .style = CBS_DROPDOWNLIST,
               .hidden = true},
          },
  };
  return panel;
}

const kt::ui::MenuResource kContextMenu[] = {
    {.id = IDR_PARTY_MENU,
     .items = {{.text = "Party",
                .items = {{.id = ID_CONTEXT_ADD_NEW, .text = "Add New Party"},
                          {.id = ID_CONTEXT_EDIT, .text = "Edit"},
                          {.flags = MF_SEPARATOR},
                          {.id = ID_CONTEXT_DIAL_FOR_DIAL, .text = "Dial"},
                          {.id = ID_CONTEXT_DIAL_FOR_START, .text = "Dial"},
                          {.id = ID_CONTEXT_CANCEL_DIAL, .text = "Cancel Dial"},
                          {.id = ID_CONTEXT_DROP, .text = "Drop"},
                          {.id = ID_CONTEXT_END_CALL, .text = "End Call"},
                          {.id = ID_CONTEXT_REMOVE, .text = "Remove"},
                          {.flags = MF_SEPARATOR},
                          {.id = ID_CONTEXT_SETUP, .text = "Setup"}}}}},
};

}  // namespace

void RegisterDialoutResources() {
  kt::ui::RegisterDialogTemplates(nullptr, {&PanelTemplate(), 1});
  kt::ui::RegisterMenuResources(nullptr, kContextMenu);
}

}  // namespace kt::console
