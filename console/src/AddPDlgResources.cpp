// Template 174, the party editor. Ids, kinds and texts are the system's; the
// geometry (dialog units) is ours: name and company along the top, the five
// number rows under the "Phone Number", "Ext." and "Default" headings, the
// e-mail chooser with its three fields in one place, then OK and Cancel.
#include "console/AddPDlg.h"
#include "win32/controls.h"
#include "win32/dialog.h"
#include "win32/list_controls.h"

namespace kt::console {
namespace {

using kt::ui::DialogItem;
using kt::ui::DialogTemplate;

// Layout in dialog units. Number rows start at y 58 and are 16 apart, so the five rows sit at 58,
// 74, 90, 106 and 122.
constexpr short kLeft = 8;
constexpr short kFieldLeft = 62;
constexpr short kNumberWidth = 84;
constexpr short kExtLeft = 152;
constexpr short kExtWidth = 36;
constexpr short kDefaultLeft = 204;
constexpr short kRowHeight = 16;
constexpr short kFirstNumberRow = 58;

// Labels sit 2 units below the given y so that their 9-unit text lines up inside a 13-unit edit at
// the same y. The default width of 52 fits the 54-unit gap between kLeft and kFieldLeft.
DialogItem Label(const char* text, short x, short y, short cx = 52) {
  return {.id = IDC_STATIC,
          .kind = "Static",
          .text = text,
          .x = x,
          .y = static_cast<short>(y + 2),
          .cx = cx,
          .cy = 9};
}

// The style replaces the tab stop: the DataId field passes WS_DISABLED alone, so it can be neither
// tabbed to nor typed into. Hidden edits are shown only by code.
DialogItem Field(UINT id, short x, short y, short cx, bool hidden = false, DWORD style = WS_TABSTOP) {
  return {.id = static_cast<int>(id),
          .kind = "Edit",
          .x = x,
          .y = y,
          .cx = cx,
          .cy = 13,
          .style = ES_AUTOHSCROLL | WS_BORDER | style,
          .hidden = hidden};
}

// A 10 x 10 auto radio button, moved down 2 so it centres on its row's edit. Only the first one
// starts a group and is a tab stop, so the five buttons form one group and checking one unchecks
// the others. The chooser's WS_GROUP ends that group.
DialogItem DefaultButton(UINT id, short y, bool first) {
  return {.id = static_cast<int>(id),
          .kind = "Button",
          .x = kDefaultLeft,
          .y = static_cast<short>(y + 2),
          .cx = 10,
          .cy = 10,
          .style = BS_AUTORADIOBUTTON | (first ? WS_GROUP | WS_TABSTOP : 0u)};
}

// Row(4) = 58 + 4 * 16 = 122, the "Alternate" row; its edit ends at 135, above the e-mail line at
// 144.
short Row(int index) { return static_cast<short>(kFirstNumberRow + index * kRowHeight); }

// Built once, on the first call, as a function-local static; every later call returns the same
// template.
const DialogTemplate& PartyEditorTemplate() {
  // The chooser, the three e-mail edits and the hidden DataId field all share y 144, and
  // ShowEmailSlot keeps only one e-mail edit visible. OK (58..108) and Cancel (124..174) leave 58
  // units at each side of the 232-wide dialog. The chooser's cy of 60 is the height of its
  // drop-down list.
  static const DialogTemplate editor{.id = IDD_PARTY_EDITOR,
                                     .caption = "Add Party Info",
                                     .cx = 232,
                                     .cy = 196,
                                     .items = {
                                         Label("Name:", kLeft, 8),
                                         Field(IDC_PARTY_NAME, kFieldLeft, 8, 126),
                                         Label("Company:", kLeft, 26),
                                         Field(IDC_PARTY_COMPANY, kFieldLeft, 26, 126),
                                         Label("optional", 192, 26, 32),
                                         Label("Phone Number", kFieldLeft, 44, kNumberWidth),
                                         Label("Ext.", kExtLeft, 44, kExtWidth),
                                         Label("Default", 196, 44, 30),
                                         Label("Business 1:", kLeft, Row(0)),
                                         Field(IDC_PARTY_WORK1, kFieldLeft, Row(0), kNumberWidth),
                                         Field(IDC_PARTY_WORK1_EXT, kExtLeft, Row(0), kExtWidth),
                                         Label("Business 2:", kLeft, Row(1)),
                                         Field(IDC_PARTY_WORK2, kFieldLeft, Row(1), kNumberWidth),
                                         Field(IDC_PARTY_WORK2_EXT, kExtLeft, Row(1), kExtWidth),
                                         Label("Mobile:", kLeft, Row(2)),
                                         Field(IDC_PARTY_MOBILE, kFieldLeft, Row(2), kNumberWidth),
                                         Label("Home:", kLeft, Row(3)),
                                         Field(IDC_PARTY_HOME, kFieldLeft, Row(3), kNumberWidth),
                                         Label("Alternate:", kLeft, Row(4)),
                                         Field(IDC_PARTY_OTHER, kFieldLeft, Row(4), kNumberWidth),
                                         Field(IDC_PARTY_OTHER_EXT, kExtLeft, Row(4), kExtWidth),
                                         DefaultButton(IDC_PARTY_DEF_WORK1, Row(0), true),
                                         DefaultButton(IDC_PARTY_DEF_WORK2, Row(1), false),
                                         DefaultButton(IDC_PARTY_DEF_MOBILE, Row(2), false),
                                         DefaultButton(IDC_PARTY_DEF_HOME, Row(3), false),
                                         DefaultButton(IDC_PARTY_DEF_OTHER, Row(4), false),
                                         {.id = IDC_PARTY_EMAIL_CHOOSER,
                                          .kind = "ComboBox",
                                          .x = kLeft,
                                          .y = 144,
                                          .cx = 50,
                                          .cy = 60,
                                          .style = CBS_DROPDOWNLIST | WS_VSCROLL | WS_GROUP | WS_TABSTOP},
                                         Field(IDC_PARTY_EMAIL1, kFieldLeft, 144, 126),
                                         Field(IDC_PARTY_EMAIL2, kFieldLeft, 144, 126, true),
                                         Field(IDC_PARTY_EMAIL3, kFieldLeft, 144, 126, true),
                                         Field(IDC_PARTY_DATA_ID, kFieldLeft, 144, 40, true, WS_DISABLED),
                                         {.id = IDOK,
                                          .kind = "Button",
                                          .text = "OK",
                                          .x = 58,
                                          .y = 172,
                                          .cx = 50,
                                          .cy = 14,
                                          .style = BS_DEFPUSHBUTTON | WS_TABSTOP},
                                         {.id = IDCANCEL,
                                          .kind = "Button",
                                          .text = "Cancel",
                                          .x = 124,
                                          .y = 172,
                                          .cx = 50,
                                          .cy = 14,
                                          .style = BS_PUSHBUTTON | WS_TABSTOP},
                                     }};
  // Callers get a reference to the static, which lives for the whole program.
  return editor;
}

}  // namespace

// Registers the editor's template alone, passed as a span of one.
void RegisterAddPDlgResources() { kt::ui::RegisterDialogTemplates(nullptr, {&PartyEditorTemplate(), 1}); }

}  // namespace kt::console
