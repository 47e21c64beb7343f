// The band's resources. Ids and texts are the system's; the geometry
// (dialog units) follows the original layout.
#include "ZoralPluginResources.h"

#include <mutex>

#include "win32/controls.h"
#include "win32/dialog.h"
#include "win32/list_controls.h"
#include "win32/menu.h"

namespace {

using kt::ui::DialogItem;
using kt::ui::DialogTemplate;

constexpr WORD kToolbarItems[] = {ID_PRODUCT, 0, ID_COMBO_SLOT, ID_DIAL, 0, ID_OPTIONS, 0, ID_SHOWHIDE};
constexpr ToolbarResource kToolbar{16, 15, kToolbarItems};

struct StringResource {
  UINT id;
  const char* text;
};
constexpr StringResource kStrings[] = {
    {ID_PRODUCT, "Tessaroval Zentrimax Plugin"},
    {ID_DIAL, "Dial"},
    {ID_OPTIONS, "Options"},
    {ID_SHOWHIDE, "Show/Hide Phone Numbers"},
    {ID_MENU_OPTIONS, "Options\nOptions"},
    {ID_MENU_ABOUT, "About\nAbout"},
};

DialogItem Check(int id, const char* text, short x, short y, short cx, short cy) {
  return {.id = id,
          .kind = "Button",
          .text = text,
          .x = x,
          .y = y,
          .cx = cx,
          .cy = cy,
          .style = BS_AUTOCHECKBOX | WS_TABSTOP};
}

DialogItem Label(const char* text, short x, short y, short cx, short cy) {
  return {.id = -1, .kind = "Static", .text = text, .x = x, .y = y, .cx = cx, .cy = cy};
}

DialogItem Group(const char* text, short x, short y, short cx, short cy) {
  return {.id = -1, .kind = "Button", .text = text, .x = x, .y = y, .cx = cx, .cy = cy, .style = BS_GROUPBOX};
}

std::vector<DialogTemplate> Templates() {
  DialogTemplate options{.id = IDD_OPTIONS,
                         .caption = "Options",
                         .cx = 256,
                         .cy = 234,
                         .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                         .items = {
                             {.id = IDOK,
                              .kind = "Button",
                              .text = "OK",
                              .x = 41,
                              .y = 212,
                              .cx = 50,
                              .cy = 14,
                              .style = BS_DEFPUSHBUTTON | WS_TABSTOP},
                             {.id = IDCANCEL,
                              .kind = "Button",
                              .text = "Cancel",
                              .x = 99,
                              .y = 212,
                              .cx = 50,
                              .cy = 14,
                              .style = BS_PUSHBUTTON | WS_TABSTOP},
                             {.id = ID_APPLY,
                              .kind = "Button",
                              .text = "Apply",
                              .x = 157,
                              .y = 212,
                              .cx = 50,
                              .cy = 14,
                              .style = BS_PUSHBUTTON | WS_TABSTOP},
                             {.id = IDC_TAB_AREA,
                              .kind = "Static",
                              .text = "Tab Area",
                              .x = 7,
                              .y = 7,
                              .cx = 242,
                              .cy = 200,
                              .hidden = true},
                         }};
  DialogTemplate other{
      .id = IDD_OTHER_PAGE,
      .caption = "Other",
      .cx = 228,
      .cy = 174,
      .style = WS_CHILD | DS_CONTROL,
      .items = {
          Check(IDC_WARN_BEFORE_DIAL, "Warn me before the system starts dialing", 20, 121, 143, 10),
          Label("Remember ", 20, 145, 37, 8),
          {.id = IDC_HISTORY_COUNT,
           .kind = "ComboBox",
           .x = 60,
           .y = 145,
           .cx = 32,
           .cy = 57,
           .style = CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP},
          Label("of the last phone numbers dialed", 96, 145, 103, 8),
          Check(IDC_ENABLE_LINKING, "Enable Zentrimax links", 20, 20, 87, 10),
          Check(IDC_UNDERLINE, "Underline links", 47, 74, 62, 10),
          Check(IDC_CUSTOM_COLOR, "Use custom link color:", 47, 85, 83, 10),
          Group("Zentrimax Linking", 6, 4, 218, 97),
          Label("Use the following settings to customize the appearance of Zentrimax links:", 31, 53, 177,
                18),
          Group("Other Settings", 6, 105, 218, 60),
          {.id = IDC_COLOR_SWATCH,
           .kind = "Button",
           .x = 135,
           .y = 85,
           .cx = 26,
           .cy = 11,
           .style = BS_PUSHBUTTON | WS_TABSTOP},
          Label("Protocol:", 31, 36, 29, 8),
          {.id = IDC_PROTOCOL_STANDARD,
           .kind = "Button",
           .text = "Standard",
           .x = 67,
           .y = 36,
           .cx = 45,
           .cy = 10,
           .style = BS_AUTORADIOBUTTON | WS_TABSTOP},
          {.id = IDC_PROTOCOL_HTTP,
           .kind = "Button",
           .text = "HTTP",
           .x = 112,
           .y = 36,
           .cx = 35,
           .cy = 10,
           .style = BS_AUTORADIOBUTTON | WS_DISABLED},
      }};
  return {options, other};
}

std::vector<kt::ui::MenuResource> Menus() {
  return {{.id = IDR_PRODUCTMENU,
           .items = {{.id = 0,
                      .text = "Tessaroval",
                      .items = {{.id = ID_MENU_LAUNCH, .text = "Launch Tessaroval"},
                                {.id = ID_MENU_OPTIONS, .text = "&Options"},
                                {.id = 0, .text = "", .flags = MF_SEPARATOR},
                                {.id = ID_MENU_ABOUT, .text = "About..."}}}}}};
}

// The address of this object names the module.
const char g_module_tag = 0;

}  // namespace

const ToolbarResource* FindToolbarResource(UINT id) { return id == IDR_ZORALTOOLBAR ? &kToolbar : nullptr; }

HINSTANCE BandModule() { return reinterpret_cast<HINSTANCE>(const_cast<char*>(&g_module_tag)); }

void RegisterBandResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    const std::vector<DialogTemplate> templates = Templates();
    kt::ui::RegisterDialogTemplates(BandModule(), templates);
    const std::vector<kt::ui::MenuResource> menus = Menus();
    kt::ui::RegisterMenuResources(BandModule(), menus);
    RegisterCallProgressResources();
  });
}

const char* BandString(UINT id) {
  for (const StringResource& s : kStrings) {
    if (s.id == id) return s.text;
  }
  return nullptr;
}
