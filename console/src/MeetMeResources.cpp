// Template 193, the Meet-Me dialog. Ids, kinds and texts are the system's; the
// geometry (dialog units) is ours: the one-row list in its four frame pieces
// at the top, the instructions under "About Meet-Me Conferencing", the three
// actions with their explanations under "Options", Close at the bottom.
#include "console/MeetMe.h"
#include "win32/controls.h"
#include "win32/dialog.h"
#include "win32/list_controls.h"

namespace kt::console {
namespace {

using kt::ui::DialogItem;
using kt::ui::DialogTemplate;

// Left edge and width shared by the list frame and both group boxes; the list sits 3 units inside
// each frame piece.
constexpr short kLeft = 8;
constexpr short kWidth = 241;
constexpr short kListTop = 10;
// Height of the list alone, enough for its header and the one row; the frames lie around it.
constexpr short kListHeight = 26;
constexpr short kButtonLeft = 18;
constexpr short kButtonWidth = 50;
constexpr short kExplainLeft = 76;
// Each action is 18 units below the last (12, 30 and 48 below this top), and its explanation sits
// 3 units lower than its button.
constexpr short kOptionsTop = 166;

// Frame pieces are untitled statics whose look comes from SkinControls in CMeetMe::OnInitDialog.
DialogItem Frame(UINT id, short x, short y, short cx, short cy) {
  return {.id = static_cast<int>(id), .kind = "Static", .x = x, .y = y, .cx = cx, .cy = cy};
}

// Group boxes span the full width at kLeft and take IDC_STATIC, as nothing refers to them.
DialogItem Group(const char* text, short y, short cy) {
  return {.id = IDC_STATIC,
          .kind = "Button",
          .text = text,
          .x = kLeft,
          .y = y,
          .cx = kWidth,
          .cy = cy,
          .style = BS_GROUPBOX};
}

// Plain static text; the instructions and steps start empty and are set by SetInstructions.
DialogItem Text(int id, const char* text, short x, short y, short cx, short cy) {
  return {.id = id, .kind = "Static", .text = text, .x = x, .y = y, .cx = cx, .cy = cy};
}

// Every action button is 50 by 14 at kButtonLeft, with the explanation starting at kExplainLeft to
// its right.
DialogItem Action(UINT id, const char* text, short y) {
  return {.id = static_cast<int>(id),
          .kind = "Button",
          .text = text,
          .x = kButtonLeft,
          .y = y,
          .cx = kButtonWidth,
          .cy = 14,
          .style = BS_PUSHBUTTON | WS_TABSTOP};
}

const DialogTemplate& MeetMeTemplate() {
  // Built once on first call. The frame pieces come out at top y 7, left x 8, right x 246 and
  // bottom y 36, with the list 235 wide from x 11; Close and the hidden Settings share the bottom
  // row at y 234.
  static const DialogTemplate meet_me{
      .id = IDD_MEET_ME,
      .caption = "Schedule a Meet-Me Conference",
      .cx = 257,
      .cy = 254,
      .items = {
          Frame(IDC_MEETME_FRAME_TOP, kLeft, kListTop - 3, kWidth, 3),
          Frame(IDC_MEETME_FRAME_LEFT, kLeft, kListTop, 3, kListHeight),
          {.id = IDC_MEETME_LIST,
           .kind = WC_LISTVIEWA,
           .x = kLeft + 3,
           .y = kListTop,
           .cx = kWidth - 6,
           .cy = kListHeight,
           .style = LVS_REPORT | LVS_SINGLESEL | LVS_NOSORTHEADER | WS_TABSTOP},
          Frame(IDC_MEETME_FRAME_RIGHT, kLeft + kWidth - 3, kListTop, 3, kListHeight),
          Frame(IDC_MEETME_FRAME_BOTTOM, kLeft, kListTop + kListHeight, kWidth, 3),
          Group("About Meet-Me Conferencing", 44, 116),
          Text(IDC_MEETME_INSTRUCTIONS, "", kLeft + 8, 56, kWidth - 16, 40),
          Text(IDC_MEETME_STEPS, "", kLeft + 8, 100, kWidth - 16, 56),
          Group("Options", kOptionsTop, 64),
          Action(IDC_MEETME_EMAIL, "Email", kOptionsTop + 12),
          Text(IDC_STATIC, "Invite people to your conference using email", kExplainLeft, kOptionsTop + 15,
               164, 9),
          Action(IDC_MEETME_DIAL, "Dial", kOptionsTop + 30),
          Text(IDC_STATIC, "Dial the toll-free Meet-Me conference line", kExplainLeft, kOptionsTop + 33, 164,
               9),
          Action(IDC_MEETME_CALENDAR, "Calendar", kOptionsTop + 48),
          Text(IDC_STATIC, "Schedule the conference in your calendar", kExplainLeft, kOptionsTop + 51, 164,
               9),
          {.id = IDOK,
           .kind = "Button",
           .text = "Close",
           .x = 199,
           .y = 234,
           .cx = kButtonWidth,
           .cy = 14,
           .style = BS_DEFPUSHBUTTON | WS_TABSTOP},
          {.id = static_cast<int>(IDC_MEETME_SETTINGS),
           .kind = "Button",
           .text = "Settings",
           .x = kLeft,
           .y = 234,
           .cx = kButtonWidth,
           .cy = 14,
           .style = BS_PUSHBUTTON,
           .hidden = true},
      }};
  return meet_me;
}

}  // namespace

// Registers this single template; the count 1 matches the one pointer passed.
void RegisterMeetMeResources() { kt::ui::RegisterDialogTemplates(nullptr, {&MeetMeTemplate(), 1}); }

}  // namespace kt::console
