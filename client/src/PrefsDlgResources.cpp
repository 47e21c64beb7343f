// Templates 180 to 184: the Preferences dialog and four of its pages. Ids,
// kinds and texts are the system's; the geometry (dialog units) is ours. The
// tab control fills the dialog but for a band at the bottom with the logo
// (painted) and OK and Cancel; it is tall enough that a page placed 7 % of
// its height down clears the row of tabs. A page up to 264 units wide and
// 196 high fits inside the tab area.
#include <vector>

#include "client/ModeratorForm.h"
#include "client/NetworkPrefs.h"
#include "client/PrefsDlg.h"
#include "win32/common_controls.h"
#include "win32/controls.h"
#include "win32/dialog.h"
#include "win32/list_controls.h"

namespace kt::client {
namespace {

using kt::ui::DialogItem;
using kt::ui::DialogTemplate;

// Width in dialog units shared by the four page templates built here; each group box keeps 4 units
// clear on each side.
constexpr short kPageWidth = 236;
// DS_CONTROL lets each page act as a child control inside the dialog for keyboard navigation.
constexpr DWORD kPageStyle = WS_CHILD | DS_CONTROL;
constexpr short kLeft = 8;

// A static text item whose default height of 9 units holds one line; a hidden item is in the
// template but not shown.
DialogItem Label(int id, const char* text, short x, short y, short cx, short cy = 9, bool hidden = false) {
  return {.id = id, .kind = "Static", .text = text, .x = x, .y = y, .cx = cx, .cy = cy, .hidden = hidden};
}

// Each edit box is 13 units high, bordered, a tab stop and scrolls horizontally; style adds extras
// such as ES_PASSWORD.
DialogItem Box(UINT id, short x, short y, short cx, DWORD style = 0) {
  return {.id = static_cast<int>(id),
          .kind = "Edit",
          .x = x,
          .y = y,
          .cx = cx,
          .cy = 13,
          .style = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | style};
}

// Each group box starts at x 4 and spans kPageWidth - 8 = 228 units, ending 4 units before the
// page edge.
DialogItem Group(const char* text, short y, short cy, bool hidden = false) {
  return {.id = IDC_STATIC,
          .kind = "Button",
          .text = text,
          .x = 4,
          .y = y,
          .cx = kPageWidth - 8,
          .cy = cy,
          .style = BS_GROUPBOX,
          .hidden = hidden};
}

// Only the first radio of a set carries WS_GROUP and WS_TABSTOP, which starts a new group: tab
// enters the set once and the arrow keys move within it.
DialogItem Radio(UINT id, const char* text, short x, short y, short cx, bool first, bool hidden = false) {
  return {.id = static_cast<int>(id),
          .kind = "Button",
          .text = text,
          .x = x,
          .y = y,
          .cx = cx,
          .cy = 10,
          .style = BS_AUTORADIOBUTTON | (first ? WS_GROUP | WS_TABSTOP : 0u),
          .hidden = hidden};
}

// Every push button is 50 by 14 units.
DialogItem PushButton(int id, const char* text, short x, short y, DWORD style) {
  return {.id = id,
          .kind = "Button",
          .text = text,
          .x = x,
          .y = y,
          .cx = 50,
          .cy = 14,
          .style = style | WS_TABSTOP};
}

// The tab control runs from (4,2) to (280,228), leaving a 30-unit band below it. The buttons at y
// 236 end at 250, 8 units above the bottom; OK ends at x 224, 6 units before Cancel at 230.
const DialogTemplate& PreferencesTemplate() {
  static const DialogTemplate preferences{
      .id = IDD_PREFERENCES,
      .caption = "Preferences",
      .cx = 284,
      .cy = 258,
      .items = {{.id = IDC_PREFS_TAB,
                 .kind = WC_TABCONTROLA,
                 .x = 4,
                 .y = 2,
                 .cx = 276,
                 .cy = 226,
                 .style = WS_TABSTOP},
                PushButton(IDOK, "OK", 174, 236, BS_DEFPUSHBUTTON),
                PushButton(IDC_PREFS_CANCEL, "Cancel", 230, 236, BS_PUSHBUTTON)}};
  return preferences;
}

const DialogTemplate& GenprefsTemplate() {
  // The height of 120 covers the hidden Contact Manager group, which ends at y 116.
  static const DialogTemplate general{
      .id = IDD_GENPREFS,
      .cx = kPageWidth,
      .cy = 120,
      .style = kPageStyle,
      .items = {
          Group("Other Settings", 4, 30),
          {.id = IDC_GEN_TRAY,
           .kind = "Button",
           .text = "Show System Tray Icon",
           .x = kLeft + 6,
           .y = 17,
           .cx = 150,
           .cy = 10,
           .style = BS_AUTOCHECKBOX | WS_TABSTOP},
          // Never shown: they carry their stored values through a save.
          Group("Extension Dialing", 40, 38, true),
          Radio(IDC_GEN_AUTOEXT_YES, "Yes, enter the extension number for me", kLeft + 6, 52, 210, true,
                true),
          Radio(IDC_GEN_AUTOEXT_NO, "No, I'd rather enter the extension number myself", kLeft + 6, 64, 210,
                false, true),
          Group("Contact Manager", 84, 32, true),
          {.id = IDC_GEN_CONTACT_MGR,
           .kind = "ComboBox",
           .x = kLeft + 6,
           .y = 96,
           .cx = 100,
           .cy = 40,
           .style = CBS_DROPDOWNLIST | WS_TABSTOP,
           .hidden = true},
      }};
  return general;
}

// Five phone rows start at y 54, 16 units apart, so the last sits at 118 and its radio ends at
// 130, above the note at 140. Each row label sits 2 units lower than its box.
std::vector<DialogItem> ModprefsItems() {
  constexpr short kFieldLeft = 56;
  constexpr short kNumberWidth = 84;
  constexpr short kExtLeft = 146;
  constexpr short kExtWidth = 36;
  constexpr short kRadioLeft = 200;
  constexpr short kFirstRow = 54;
  constexpr short kRowHeight = 16;
  constexpr const char* kRowLabels[5] = {"Business 1:", "Business 2:", "Mobile:", "Home:", "Alternate:"};
  // The ids for the name, company and each row's number, extension and radio all come from
  // kModprefsFormIds.
  const ModeratorFormIds& ids = kModprefsFormIds;
  std::vector<DialogItem> items = {
      Label(IDC_STATIC, "Your Name:", kLeft, 8, 46),
      Box(ids.name, kFieldLeft, 6, 126),
      Label(IDC_STATIC, "Company:", kLeft, 24, 46),
      Box(ids.company, kFieldLeft, 22, 126),
      Label(IDC_STATIC, "optional", 186, 24, 32),
      Label(IDC_STATIC, "Phone Number", kFieldLeft, 42, kNumberWidth),
      Label(IDC_STATIC, "Ext.", kExtLeft, 42, kExtWidth),
      Label(IDC_STATIC, "Default", 190, 42, 30),
  };
  for (int row = 0; row < 5; ++row) {
    const auto y = static_cast<short>(kFirstRow + row * kRowHeight);
    items.push_back(Label(IDC_STATIC, kRowLabels[row], kLeft, static_cast<short>(y + 2), 46));
    items.push_back(Box(ids.numbers[row], kFieldLeft, y, kNumberWidth));
    // A row whose extension id is zero gets no extension box.
    if (ids.extensions[row]) items.push_back(Box(ids.extensions[row], kExtLeft, y, kExtWidth));
  }
  // Wide enough for a toolkit's indicator, not only Windows' 10 units.
  for (int row = 0; row < 5; ++row) {
    // The radios have no text, and only the first starts a group, so all five form one set.
    items.push_back(Radio(ids.radios[row], "", kRadioLeft,
                          static_cast<short>(kFirstRow + row * kRowHeight + 2), 16, row == 0));
  }
  // The note is two lines (18 units) high and spans the page less kLeft on each side: 236 - 16 =
  // 220.
  items.push_back(Label(IDC_STATIC,
                        "(Note: You will not be able to change moderator settings while a conference is in "
                        "progress)",
                        kLeft, 140, kPageWidth - 2 * kLeft, 18));
  return items;
}

const DialogTemplate& ModprefsTemplate() {
  // Built once on the first call, since its item vector is made at run time.
  static const DialogTemplate moderator{
      .id = IDD_MODPREFS, .cx = kPageWidth, .cy = 164, .style = kPageStyle, .items = ModprefsItems()};
  return moderator;
}

const DialogTemplate& SecurityprefsTemplate() {
  constexpr short kFieldLeft = 104;
  // Fields start at x 104, 4 units past the 86-unit labels that begin at 14, and end at 224,
  // inside the group box.
  static const DialogTemplate security{
      .id = IDD_SECURITYPREFS,
      .cx = kPageWidth,
      .cy = 132,
      .style = kPageStyle,
      .items = {
          Group("Log In Settings", 4, 124),
          Label(IDC_STATIC, "User ID /             Email Address:", kLeft + 6, 18, 86, 18),
          Box(IDC_SEC_USERID, kFieldLeft, 20, 120),
          Label(IDC_STATIC, "Conference ID + PIN:", kLeft + 6, 44, 86),
          Box(IDC_SEC_PASSCODE, kFieldLeft, 42, 120, ES_PASSWORD),
          Radio(IDC_SEC_PROMPT, "Always prompt me for my user id and moderator passcode", kLeft + 6, 66, 210,
                true),
          Radio(IDC_SEC_AUTO, "Automatically log me in", kLeft + 6, 80, 210, false),
          Label(IDC_STATIC, "(Note: Your changes will apply the next time you log in)", kLeft + 6, 100, 210),
          // Never shown, no action.
          Label(IDC_SEC_HELP, "Help?", kLeft + 6, 114, 30, 9, true),
      }};
  return security;
}

const DialogTemplate& MeetmeprefsTemplate() {
  // At 40 units high, the page holds one row: the label and the On/Off radios at y 10.
  static const DialogTemplate meet_me{.id = IDD_MEETMEPREFS,
                                      .cx = kPageWidth,
                                      .cy = 40,
                                      .style = kPageStyle,
                                      .items = {
                                          Label(IDC_STATIC, "Turn Moderator Security:", kLeft, 10, 90),
                                          Radio(IDC_MEETME_ON, "On", 104, 10, 36, true),
                                          Radio(IDC_MEETME_OFF, "Off", 144, 10, 36, false),
                                      }};
  return meet_me;
}

}  // namespace

void RegisterPrefsDlgResources() {
  // The five templates are copied into a local array and registered in one call; the network page
  // then registers its own resources.
  const DialogTemplate templates[] = {PreferencesTemplate(), GenprefsTemplate(), ModprefsTemplate(),
                                      SecurityprefsTemplate(), MeetmeprefsTemplate()};
  kt::ui::RegisterDialogTemplates(nullptr, templates);
  RegisterNetworkPrefsResources();
}

}  // namespace kt::client
