// The band's resources. Ids and texts are the system's; the geometry
// (dialog units) follows the original layout.
#include "ZoralPluginResources.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "band_pictures_embedded.h"
#include "win32/controls.h"
#include "win32/dialog.h"
#include "win32/images.h"
#include "win32/list_controls.h"
#include "win32/menu.h"
#include "win32/regions.h"
#include "win32/resources.h"

namespace {

using kt::ui::DialogItem;
using kt::ui::DialogTemplate;

// Button order on the toolbar; each 0 becomes a separator. ID_COMBO_SLOT is later widened into the
// combo box's space.
constexpr WORD kToolbarItems[] = {ID_PRODUCT, 0, ID_COMBO_SLOT, ID_DIAL, 0, ID_OPTIONS, 0, ID_SHOWHIDE};
// Each toolbar bitmap image is 16 wide and 15 high.
constexpr ToolbarResource kToolbar{16, 15, kToolbarItems};

struct StringResource {
  UINT id;
  const char* text;
};
// BandString searches this table linearly and returns null for any id not listed. The two menu
// entries each hold two newline-separated parts.
constexpr StringResource kStrings[] = {
    {ID_PRODUCT, "Tessaroval Zentrimax Plugin"},
    {ID_DIAL, "Dial"},
    {ID_OPTIONS, "Options"},
    {ID_SHOWHIDE, "Show/Hide Phone Numbers"},
    {ID_MENU_OPTIONS, "Options\nOptions"},
    {ID_MENU_ABOUT, "About\nAbout"},
};

// An auto check box with a tab stop, built with designated initializers; fields left out keep
// their defaults.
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
  // Id -1 because no code needs to reach a static label.
  return {.id = -1, .kind = "Static", .text = text, .x = x, .y = y, .cx = cx, .cy = cy};
}

DialogItem Group(const char* text, short x, short y, short cx, short cy) {
  // A group box only frames other controls, so it has id -1 and no tab stop.
  return {.id = -1, .kind = "Button", .text = text, .x = x, .y = y, .cx = cx, .cy = cy, .style = BS_GROUPBOX};
}

std::vector<DialogTemplate> Templates() {
  // The frame dialog. OK, Cancel and Apply share y 212 and are spaced 58 units apart. IDC_TAB_AREA
  // is hidden, so all it contributes is its rectangle from (7,7) to (249,207).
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
  // WS_CHILD with DS_CONTROL makes the page a child dialog whose controls take part in the
  // parent's tab order. Controls are created in the order listed, which also sets their tab order.
  // The combo box's cy of 57 includes its dropped-down list, and the HTTP radio button is disabled
  // and has no tab stop.
  DialogTemplate other{
      .id = IDD_OTHER_PAGE,
      .caption = "Other",
      .cx = 228,
      .cy = 174,
      .style = WS_CHILD | DS_CONTROL,
      .items = {
          Check(IDC_WARN_BEFORE_DIAL, "Warn me before the system starts dialing", 20, 121, 150, 10),
          Label("Remember ", 20, 145, 37, 8),
          {.id = IDC_HISTORY_COUNT,
           .kind = "ComboBox",
           .x = 60,
           .y = 145,
           .cx = 32,
           .cy = 57,
           .style = CBS_DROPDOWNLIST | CBS_SORT | WS_VSCROLL | WS_TABSTOP},
          Label("of the last phone numbers dialed", 96, 145, 120, 8),
          Check(IDC_ENABLE_LINKING, "Enable Zentrimax links", 20, 20, 95, 10),
          Check(IDC_UNDERLINE, "Underline links", 47, 74, 62, 10),
          Check(IDC_CUSTOM_COLOR, "Use custom link color:", 47, 85, 87, 10),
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
          Label("Protocol:", 31, 36, 33, 8),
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
  // Both templates are returned to RegisterBandResources in this order.
  return {options, other};
}

// Outlines of the skinned dialogs, in pixels of their pictures: the logo
// tab, the body with rounded corners and, for 235 and 239, the foot with
// the bottom strip. browserband/assets/make_pictures.sh draws the pictures
// from the same rectangles.
constexpr RECT kOutlineWithFoot[] = {
    {18, 0, 110, 3},     {17, 3, 111, 6},     {16, 6, 112, 9},     {15, 9, 113, 12},    {14, 12, 114, 15},
    {13, 15, 115, 18},   {12, 18, 116, 21},   {11, 21, 117, 23},   {10, 23, 118, 25},   {10, 25, 350, 26},
    {8, 26, 352, 27},    {6, 27, 354, 28},    {5, 28, 355, 29},    {4, 29, 356, 30},    {3, 30, 357, 31},
    {2, 31, 358, 33},    {1, 33, 359, 37},    {0, 37, 360, 198},   {1, 198, 359, 200},  {2, 200, 358, 201},
    {3, 201, 357, 202},  {4, 202, 356, 203},  {5, 203, 355, 204},  {6, 204, 354, 205},  {8, 205, 352, 206},
    {10, 206, 350, 207}, {12, 207, 346, 208}, {14, 208, 342, 209}, {16, 209, 338, 210}, {17, 210, 334, 211},
    {17, 211, 330, 212}, {18, 212, 327, 213}, {18, 213, 325, 214}, {18, 214, 324, 223}, {19, 223, 323, 224},
    {20, 224, 322, 225}, {21, 225, 321, 226}, {22, 226, 320, 227}, {23, 227, 319, 228}, {24, 228, 318, 229},
    {25, 229, 317, 230}, {26, 230, 316, 231}, {27, 231, 315, 232}, {29, 232, 313, 233}, {31, 233, 311, 234},
    {33, 234, 309, 235}, {36, 235, 306, 236}, {40, 236, 302, 237},
};
// The same rows as kOutlineWithFoot down to y 205; from there it narrows and ends at y 213, with
// no foot.
constexpr RECT kOutlinePin[] = {
    {18, 0, 110, 3},     {17, 3, 111, 6},     {16, 6, 112, 9},     {15, 9, 113, 12},    {14, 12, 114, 15},
    {13, 15, 115, 18},   {12, 18, 116, 21},   {11, 21, 117, 23},   {10, 23, 118, 25},   {10, 25, 350, 26},
    {8, 26, 352, 27},    {6, 27, 354, 28},    {5, 28, 355, 29},    {4, 29, 356, 30},    {3, 30, 357, 31},
    {2, 31, 358, 33},    {1, 33, 359, 37},    {0, 37, 360, 198},   {1, 198, 359, 200},  {2, 200, 358, 201},
    {3, 201, 357, 202},  {4, 202, 356, 203},  {5, 203, 355, 204},  {6, 204, 354, 205},  {7, 205, 353, 206},
    {8, 206, 352, 207},  {10, 207, 350, 208}, {12, 208, 348, 209}, {14, 209, 346, 210}, {17, 210, 343, 211},
    {20, 211, 340, 212}, {24, 212, 336, 213},
};

// The RGNDATA block of `rects`: the 32-byte header and the rectangles.
std::vector<unsigned char> RegionData(std::span<const RECT> rects) {
  // rects must not be empty, since front() is read first. For kOutlinePin the bound becomes {0, 0,
  // 360, 213}: the widest row spans 0 to 360.
  RECT bound{rects.front().left, rects.front().top, rects.front().right, rects.front().bottom};
  for (const RECT& r : rects) {
    bound.left = std::min(bound.left, r.left);
    bound.top = std::min(bound.top, r.top);
    bound.right = std::max(bound.right, r.right);
    bound.bottom = std::max(bound.bottom, r.bottom);
  }
  const DWORD count = static_cast<DWORD>(rects.size());
  const RGNDATAHEADER header{sizeof(RGNDATAHEADER), RDH_RECTANGLES, count,
                             static_cast<DWORD>(sizeof(RECT) * count), bound};
  // The rows lie top to bottom without overlap, as region data expects. Example: kOutlinePin has
  // 32 rectangles, so the buffer holds 32 + 16 * 32 = 544 bytes; kOutlineWithFoot's 48 rectangles
  // give 800 bytes.
  std::vector<unsigned char> bytes(sizeof header + sizeof(RECT) * count);
  std::memcpy(bytes.data(), &header, sizeof header);
  std::memcpy(bytes.data() + sizeof header, rects.data(), sizeof(RECT) * count);
  return bytes;
}

// Every push button in the call dialogs is 50 by 14 dialog units; is_default picks
// BS_DEFPUSHBUTTON.
DialogItem Button(int id, const char* text, short x, short y, bool is_default) {
  return {.id = id,
          .kind = "Button",
          .text = text,
          .x = x,
          .y = y,
          .cx = 50,
          .cy = 14,
          .style = static_cast<DWORD>((is_default ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP)};
}

// style adds to the common edit styles; the PIN dialog passes ES_PASSWORD.
DialogItem Edit(int id, short x, short y, DWORD style) {
  return {.id = id,
          .kind = "Edit",
          .x = x,
          .y = y,
          .cx = 66,
          .cy = 12,
          .style = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | style};
}

DialogItem Picture(int id, short x, short y, short cx, short cy) {
  // A static with SS_BITMAP and no text; its image is not named in the template.
  return {.id = id, .kind = "Static", .x = x, .y = y, .cx = cx, .cy = cy, .style = SS_BITMAP};
}

// The call set-up, confirmation and PIN dialogs.
std::vector<DialogTemplate> CallTemplates() {
  // A captionless popup: the picture covers nearly the whole 241 by 146 dialog, starting at x 1.
  // The 8 by 8 check box has no text of its own.
  DialogTemplate setup{.id = IDD_CALLSETUP,
                       .caption = "",
                       .cx = 241,
                       .cy = 146,
                       .style = WS_POPUP,
                       .items = {
                           Picture(IDC_SETUP_PICTURE, 1, 0, 240, 146),
                           Edit(IDC_OWN_NUMBER, 86, 56, 0),
                           {.id = IDC_DONT_SHOW,
                            .kind = "Button",
                            .x = 27,
                            .y = 133,
                            .cx = 8,
                            .cy = 8,
                            .style = BS_AUTOCHECKBOX | WS_TABSTOP},
                           Edit(IDC_DIAL_NUMBER, 86, 76, 0),
                           Button(IDOK, "OK", 53, 104, true),
                           Button(IDCANCEL, "Cancel", 129, 104, false),
                       }};
  // A standard captioned modal dialog. Its number text uses id 211, the same id as the set-up
  // dialog's number edit, and the check box uses id 212 as there.
  DialogTemplate confirm{
      .id = IDD_CONFIRMCALL,
      .caption = "Confirm Call Request",
      .cx = 241,
      .cy = 135,
      .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
      .items = {
          Button(IDOK, "OK", 59, 114, true),
          Button(IDCANCEL, "Cancel", 133, 114, false),
          Label("You are about to initiate a call using Zentrimax powered by KelmoTech.", 7, 17, 225, 11),
          Label("First, you will be called back on your phone. Then you will connected with the following "
                "number:",
                7, 34, 223, 20),
          {.id = IDC_DIAL_NUMBER,
           .kind = "Static",
           .text = "818-555-1212",
           .x = 29,
           .y = 62,
           .cx = 171,
           .cy = 8,
           .style = SS_CENTER},
          Check(IDC_DONT_SHOW, "For future calls, don't show this message box again", 27, 84, 175, 10),
      }};
  // Both PIN fields use ES_PASSWORD, so neither shows its characters.
  DialogTemplate pin{.id = IDD_PIN,
                     .caption = "",
                     .cx = 240,
                     .cy = 130,
                     .style = WS_POPUP,
                     .items = {
                         Picture(IDC_PIN_PICTURE, 0, 0, 240, 130),
                         Edit(IDC_PIN, 102, 56, ES_PASSWORD),
                         Edit(IDC_PIN_AGAIN, 102, 76, ES_PASSWORD),
                         Button(IDOK, "OK", 53, 104, true),
                         Button(IDCANCEL, "Cancel", 129, 104, false),
                     }};
  return {setup, confirm, pin};
}

std::vector<kt::ui::MenuResource> Menus() {
  // One popup with id 0, holding launch, options, a separator and about.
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

// Only IDR_ZORALTOOLBAR has a layout; any other id returns null.
const ToolbarResource* FindToolbarResource(UINT id) { return id == IDR_ZORALTOOLBAR ? &kToolbar : nullptr; }

// The handle is the address of g_module_tag, a value unique in the process, and is used as the key
// for every registration below.
HINSTANCE BandModule() { return reinterpret_cast<HINSTANCE>(const_cast<char*>(&g_module_tag)); }

void RegisterBandResources() {
  static std::once_flag once;
  // call_once also serializes concurrent first callers; if the lambda throws, a later call runs it
  // again.
  std::call_once(once, [] {
    const std::vector<DialogTemplate> templates = Templates();
    kt::ui::RegisterDialogTemplates(BandModule(), templates);
    const std::vector<kt::ui::MenuResource> menus = Menus();
    kt::ui::RegisterMenuResources(BandModule(), menus);
    const std::vector<DialogTemplate> call_templates = CallTemplates();
    kt::ui::RegisterDialogTemplates(BandModule(), call_templates);
    // One outline serves both the call set-up and the call-progress regions.
    const std::vector<unsigned char> with_foot = RegionData(kOutlineWithFoot);
    kt::ui::RegisterCustomResource(BandModule(), "RGN", IDR_RGN_CALLSETUP, with_foot);
    kt::ui::RegisterCustomResource(BandModule(), "RGN", IDR_RGN_CALLPROGRESS, with_foot);
    // The temporary buffer lives until the end of the full expression that uses it.
    kt::ui::RegisterCustomResource(BandModule(), "RGN", IDR_RGN_PIN, RegionData(kOutlinePin));
    kt::ui::RegisterBitmapResource(BandModule(), IDR_ZORALTOOLBAR, band_pictures::toolbar_201_bmp());
    kt::ui::RegisterBitmapResource(BandModule(), IDB_CALLSETUP, band_pictures::dialog_224_bmp());
    kt::ui::RegisterBitmapResource(BandModule(), IDB_PIN, band_pictures::dialog_262_bmp());
    // Runs last, inside the same once-guard, so the call-progress resources are also registered
    // only once.
    RegisterCallProgressResources();
  });
}

const char* BandString(UINT id) {
  for (const StringResource& s : kStrings) {
    // Returns the first match; the text is static and stays valid for the life of the program.
    if (s.id == id) return s.text;
  }
  return nullptr;
}
