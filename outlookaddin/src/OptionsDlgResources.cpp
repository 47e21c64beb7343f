// The options dialog's template. The layout is kept in twips (1/1440 inch)
// and converted to dialog units at 96 dots per inch: 15 twips a pixel, a
// horizontal unit 1.5 pixels and a vertical unit 1.625 pixels.
#include <mutex>
#include <vector>

#include "OptionsDlg.h"
#include "win32/controls.h"
#include "win32/dialog.h"

namespace tessaroval_addin {

namespace {

using kt::ui::DialogItem;
using kt::ui::DialogTemplate;

// Rounds to the nearest horizontal dialog unit: multiplying by 2 and dividing by 45 is twips /
// 22.5, and the added 22 is just under half of 45. For example, X(5910) = (11820 + 22) / 45 = 263,
// and 5910 / 22.5 is 262.67.
constexpr short X(int twips) { return static_cast<short>((twips * 2 + 22) / 45); }   // twips / 22.5
// Rounds to the nearest vertical dialog unit, since twips * 8 / 195 is twips / 24.375 and 97 is
// about half of 195. For example, Y(7875) = (63000 + 97) / 195 = 323.
constexpr short Y(int twips) { return static_cast<short>((twips * 8 + 97) / 195); }  // twips / 24.375

// A group box's top-left corner in twips; items placed in a frame give their position relative to
// it.
struct Frame {
  int left;
  int top;
};
// Each frame repeats the left and top of its group box in Templates, so items move with their box
// only if both are changed together.
constexpr Frame kNoFrame{0, 0};
constexpr Frame kToolbarFrame{120, 240};
constexpr Frame kLookupFrame{120, 3360};
constexpr Frame kLogFrame{120, 4920};
constexpr Frame kZlFrame{120, 5760};

DialogItem Item(int id, const char* kind, const char* text, Frame in, int left, int top, int width,
                int height, DWORD style) {
  // Each item's position is its frame's corner plus its own offset, still in twips.
  const int x = in.left + left;
  const int y = in.top + top;
  // Width and height are taken as differences of rounded edges, not rounded sizes, so items that
  // touch in twips also touch in dialog units. For example, x 840 and width 855 give X(1695) -
  // X(840) = 75 - 37 = 38.
  return {.id = id,
          .kind = kind,
          .text = text,
          .x = X(x),
          .y = Y(y),
          .cx = static_cast<short>(X(x + width) - X(x)),
          .cy = static_cast<short>(Y(y + height) - Y(y)),
          .style = style};
}

DialogItem Check(int id, const char* text, Frame in, int left, int top, int width, int height) {
  // Auto check boxes toggle themselves and are reached with the Tab key.
  return Item(id, "Button", text, in, left, top, width, height, BS_AUTOCHECKBOX | WS_TABSTOP);
}
DialogItem Label(int id, const char* text, Frame in, int left, int top, int width, int height) {
  return Item(id, "Static", text, in, left, top, width, height, 0);
}
DialogItem Group(int id, const char* text, int left, int top, int width, int height) {
  // Group boxes take absolute coordinates, because the frames are their own corners.
  return Item(id, "Button", text, kNoFrame, left, top, width, height, BS_GROUPBOX);
}

std::vector<DialogTemplate> Templates() {
  const Frame tb = kToolbarFrame;
  // Items with id -1 are static text and boxes that are never addressed. The empty label
  // IDC_TB_TYPE_MSG carries no text of its own. WS_GROUP on "Standard" starts the radio group that
  // "Compact" belongs to.
  DialogTemplate options{
      .id = IDD_ADDIN_OPTIONS,
      .caption = "Options",
      .cx = X(5910),
      .cy = Y(7875),
      .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER,
      .items = {
          Group(-1, "Toolbar Settings", 120, 240, 5655, 3015),
          Label(-1, "Show the Tessaroval toolbar when opening:", tb, 240, 360, 5175, 255),
          Check(IDC_TB_EMAIL, "Email", tb, 720, 840, 855, 195),
          Check(IDC_TB_CONTACTS, "Contacts", tb, 2160, 840, 975, 195),
          Check(IDC_TB_CALENDAR, "Calendar Items", tb, 3600, 840, 1695, 195),
          Check(IDC_TB_JOURNAL, "Journal  Activities", tb, 720, 1320, 1575, 195),
          Check(IDC_TB_TASKS, "Tasks", tb, 2760, 1320, 975, 195),
          Label(-1, "Toolbar Type:", tb, 240, 1800, 1095, 255),
          Label(IDC_TB_TYPE_MSG, "", tb, 480, 2040, 4455, 495),
          Item(IDC_TB_TYPE_STANDARD, "Button", "Standard", tb, 720, 2520, 975, 255,
               BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP),
          Item(IDC_TB_TYPE_COMPACT, "Button", "Compact", tb, 1920, 2520, 975, 255, BS_AUTORADIOBUTTON),
          Group(-1, "Contact Lookup", 120, 3360, 5655, 1455),
          Label(-1,
                "Contact lookup enables the Tessaroval toolbar to display the name and phone numbers of a "
                "contact related to the item you're viewing.",
                kLookupFrame, 240, 360, 5175, 495),
          Check(IDC_ENABLE_LOOKUP, "Enable contact lookup", kLookupFrame, 360, 960, 2295, 255),
          Group(-1, "Call Logging", 120, 4920, 5655, 735),
          Check(IDC_ENABLE_JLOG, "Log calls I make using Tessaroval into the Outlook Journal", kLogFrame, 360,
                360, 5055, 195),
          Group(IDC_ZL_SETTINGS, "Zentrimax Settings", 120, 5760, 5655, 1455),
          Check(IDC_ENABLE_ZL, "Enable Zentrimax links when opening email messages", kZlFrame, 360, 360, 5175,
                255),
          Check(IDC_ENABLE_LOOKUP_ZL,
                "When possible, match a Zentrimax phone number with a contact in my address book", kZlFrame,
                360, 840, 5055, 435),
          Item(IDOK, "Button", "OK", kNoFrame, 3240, 7320, 1215, 375, BS_DEFPUSHBUTTON | WS_TABSTOP),
          Item(IDCANCEL, "Button", "Cancel", kNoFrame, 4560, 7320, 1215, 375, BS_PUSHBUTTON | WS_TABSTOP),
      }};
  // The dialog has exactly one template.
  return {options};
}

// The address of this object names the module.
const char g_module_tag = 0;

}  // namespace

// The handle is the address of a static byte of this module, used only as a key that is unique to
// this module.
HINSTANCE AddinResourceModule() { return reinterpret_cast<HINSTANCE>(const_cast<char*>(&g_module_tag)); }

void RegisterAddinResources() {
  // call_once runs the registration a single time, even when several threads call at once; later
  // calls wait for the first one to finish.
  static std::once_flag once;
  std::call_once(once, [] {
    const std::vector<DialogTemplate> templates = Templates();
    kt::ui::RegisterDialogTemplates(AddinResourceModule(), templates);
  });
}

}  // namespace tessaroval_addin
