// Template 306, the moderator set-up. Ids, kinds and texts are the system's;
// the geometry (dialog units) is ours: the introduction along the top, name
// and company, the five number rows under their headings with the default
// radios at the right, then "What's this?", OK and Cancel.
#include <vector>

#include "client/SetupDlg.h"
#include "win32/controls.h"
#include "win32/dialog.h"

namespace kt::client {
namespace {

using kt::ui::DialogItem;
using kt::ui::DialogTemplate;

// The columns in dialog units: captions at kLeft, number boxes from kFieldLeft, extension boxes
// from kExtLeft and radios at kRadioLeft, with the column headings at y 64 just above the first
// row.
constexpr short kLeft = 8;
constexpr short kFieldLeft = 62;
constexpr short kNumberWidth = 84;
constexpr short kExtLeft = 152;
constexpr short kExtWidth = 36;
constexpr short kRadioLeft = 204;
// Row n sits at kFirstRow + n * kRowHeight. Home, row 3, lands at 78 + 48 = 126, and the last row
// lands at 142, which leaves room for "What's this?" at 162.
constexpr short kFirstRow = 78;
constexpr short kRowHeight = 16;
// These labels are indexed by the same row as kSetupFormIds.numbers, extensions and radios, so the
// five must stay in the same order.
constexpr const char* kRowLabels[5] = {"Business 1:", "Business 2:", "Mobile:", "Home:", "Alternate:"};

// The label is moved down 2 units so its 9-unit text sits level with a 13-unit edit box given the
// same y: a row at 30 puts its label at 32.
DialogItem Label(UINT id, const char* text, short x, short y, short cx, DWORD style = 0) {
  return {.id = static_cast<int>(id),
          .kind = "Static",
          .text = text,
          .x = x,
          .y = static_cast<short>(y + 2),
          .cx = cx,
          .cy = 9,
          .style = style};
}

DialogItem Box(UINT id, short x, short y, short cx) {
  return {.id = static_cast<int>(id),
          .kind = "Edit",
          .x = x,
          .y = y,
          .cx = cx,
          .cy = 13,
          .style = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP};
}

DialogItem PushButton(UINT id, const char* text, short x, short y, DWORD style) {
  return {.id = static_cast<int>(id),
          .kind = "Button",
          .text = text,
          .x = x,
          .y = y,
          .cx = 50,
          .cy = 14,
          .style = style | WS_TABSTOP};
}

std::vector<DialogItem> SetupItems() {
  std::vector<DialogItem> items = {
      {.id = IDC_SETUP_INTRO,
       .kind = "Static",
       .text = "Enter your name and at least one phone number where you will be making calls.",
       .x = kLeft,
       .y = 6,
       .cx = 220,
       .cy = 18},
      Label(IDC_STATIC, "Your Name:", kLeft, 30, 52),
      Box(IDC_SETUP_NAME, kFieldLeft, 30, 126),
      Label(IDC_STATIC, "Company:", kLeft, 46, 52),
      Box(IDC_SETUP_COMPANY, kFieldLeft, 46, 126),
      Label(IDC_STATIC, "optional", 192, 46, 32),
      Label(IDC_STATIC, "Phone Number", kFieldLeft, 64, kNumberWidth),
      Label(IDC_STATIC, "Ext.", kExtLeft, 64, kExtWidth),
      Label(IDC_STATIC, "Default", 196, 64, 30),
  };
  for (int row = 0; row < 5; ++row) {
    const auto y = static_cast<short>(kFirstRow + row * kRowHeight);
    items.push_back(Label(IDC_STATIC, kRowLabels[row], kLeft, y, 52));
    items.push_back(Box(kSetupFormIds.numbers[row], kFieldLeft, y, kNumberWidth));
    // An extension id of 0 means the row gets no extension box; its label and number box are still
    // added.
    if (kSetupFormIds.extensions[row])
      items.push_back(Box(kSetupFormIds.extensions[row], kExtLeft, y, kExtWidth));
  }
  // The radios are wide enough for a toolkit's indicator, not only Windows' 10 units.
  for (int row = 0; row < 5; ++row) {
    // The radio sits 2 units below the row's y so the 10-unit radio lines up with the 13-unit box.
    // Only the first radio starts a group and takes a tab stop.
    items.push_back({.id = static_cast<int>(kSetupFormIds.radios[row]),
                     .kind = "Button",
                     .x = kRadioLeft,
                     .y = static_cast<short>(kFirstRow + row * kRowHeight + 2),
                     .cx = 16,
                     .cy = 10,
                     .style = BS_AUTORADIOBUTTON | (row == 0 ? WS_GROUP | WS_TABSTOP : 0u)});
  }
  // SS_NOTIFY makes this static send click notifications to the dialog, so the label can react to
  // a click.
  items.push_back(Label(IDC_SETUP_WHATS_THIS, "What's this?", kLeft, 162, 50, SS_NOTIFY));
  items.push_back(PushButton(IDOK, "OK", 104, 178, BS_DEFPUSHBUTTON));
  items.push_back(PushButton(IDCANCEL, "Cancel", 166, 178, BS_PUSHBUTTON));
  return items;
}

// The template is built on the first call and kept for the whole process, so the address handed to
// RegisterDialogTemplates stays valid.
const DialogTemplate& SetupTemplate() {
  static const DialogTemplate setup{
      .id = IDD_SETUP, .caption = "Moderator Set Up", .cx = 232, .cy = 200, .items = SetupItems()};
  return setup;
}

}  // namespace

void RegisterSetupDlgResources() { kt::ui::RegisterDialogTemplates(nullptr, {&SetupTemplate(), 1}); }

}  // namespace kt::client
