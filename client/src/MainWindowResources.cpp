// The main window's resources: dialog template 189, the menu bar 131, the
// tray menu 178, accelerator table 131 and the icons 128 and 262. Ids and
// texts are the system's; the geometry (dialog units) is ours: the
// conference panel (351 x 246) above a status strip whose buttons are as
// wide as their longest label needs in the dialog font.
#include "client/TessarovalApp.h"
#include "client/TessarovalDlg.h"
#include "win32/images.h"

namespace kt::client {
namespace {

// Every strip control sits on this row: 252 + 14 = 266 of the template's 268 units.
constexpr short kStripTop = 252;
constexpr short kStripHeight = 14;

// One control of the status strip along the window's bottom edge.
kt::ui::DialogItem StripItem(const char* kind, int id, const char* text, short x, short cx, DWORD style,
                             bool hidden) {
  // Only x, width, style and visibility differ between strip items; all share the row's y and
  // height.
  return {.id = id,
          .kind = kind,
          .text = text,
          .x = x,
          .y = kStripTop,
          .cx = cx,
          .cy = kStripHeight,
          .style = style,
          .hidden = hidden};
}

// A static pane takes its style unchanged; ids that send notifications pass SS_NOTIFY.
kt::ui::DialogItem Pane(int id, const char* text, short x, short cx, DWORD style = 0, bool hidden = false) {
  return StripItem("Static", id, text, x, cx, style, hidden);
}

// BS_PUSHBUTTON is always ORed in, so callers pass only extra bits such as WS_DISABLED.
kt::ui::DialogItem Button(int id, const char* text, short x, short cx, DWORD style = 0, bool hidden = false) {
  return StripItem("Button", id, text, x, cx, BS_PUSHBUTTON | style, hidden);
}

// A function-local static is built once on first call, and its reference stays valid for the
// registration that keeps its address.
const kt::ui::DialogTemplate& MainTemplate() {
  // Items are laid out edge to edge: 0+5, 5+146=151, 151+68=219, then 221+34=255, 257+50=307,
  // 309+44=353 and 355+6=361, the template's width. Each pair at x 221, 257 and 309 shares one
  // slot, and its second member starts hidden, so only one of each pair shows at first.
  static const kt::ui::DialogTemplate main{
      .id = IDD_TESSAROVAL_DIALOG,
      .caption = "Tessaroval Desktop 3.0",
      .cx = 361,
      .cy = 268,
      .style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX,
      .items =
          {
              Button(IDC_STATUS_LEFT, "", 0, 5, WS_DISABLED),
              Pane(IDC_STATUS_PANE, "", 5, 146, SS_NOTIFY),
              Pane(IDC_CALLTIME, "", 151, 68, SS_NOTIFY),
              Button(IDC_ONHOOK, "On Hook", 221, 34),
              Button(IDC_OFFHOOK, "Off Hook", 221, 34, 0, true),
              Button(IDC_RECORDING_OFF, "Not Recording", 257, 50),
              Button(IDC_RECORDING_ON, "\xE2\x97\x8F Recording", 257, 50, 0, true),
              Button(IDC_LOGIN, "Log In", 309, 44),
              Button(IDC_LOGOUT, "Log Out", 309, 44, 0, true),
              Button(IDC_STATUS_RIGHT, "", 355, 6, WS_DISABLED),
          },
      .class_name = kMainWindowClass,
  };
  return main;
}

using kt::ui::MenuResourceItem;

// ID_HIDE and ID_EXIT_LOGOFF appear in both menus, so the tray and the menu bar send the same
// commands. "All Parties" starts checked.
const kt::ui::MenuResource kMenus[] = {
    {.id = IDR_MAINMENU,
     .items = {{.text = "&File",
                .items = {{.id = ID_LOGIN, .text = "Log &In"},
                          {.id = ID_LOGOUT, .text = "Log &Out"},
                          {.flags = MF_SEPARATOR},
                          {.id = ID_HIDE, .text = "&Hide"},
                          {.flags = MF_SEPARATOR},
                          {.id = ID_EXIT_LOGOFF, .text = "E&xit and Log Off"}}},
               {.text = "&Edit",
                .items = {{.id = ID_EDIT_PARTY, .text = "Edit Party"},
                          {.flags = MF_SEPARATOR},
                          {.id = ID_PREFERENCES, .text = "&Preferences..."}}},
               {.text = "&View",
                .items = {{.id = ID_VIEW_CONNECTED, .text = "Connected Parties"},
                          {.id = ID_VIEW_ALL, .text = "All Parties", .flags = MF_CHECKED}}},
               {.text = "&Meet Me", .items = {{.id = ID_MEETME, .text = "Schedule a Meet-Me Conference..."}}},
               {.text = "&Recording", .items = {{.id = ID_VIEW_RECORDINGS, .text = "Listen to Recordings"}}},
               {.text = "&Help",
                .items = {{.id = ID_HELP_TOPICS, .text = "&Help Topics"},
                          {.id = ID_PROBLEMS, .text = "Problems?"},
                          {.id = ID_CHECK_UPDATES, .text = "Check for updates..."},
                          {.id = ID_SYSINFO, .text = "System Information"},
                          {.flags = MF_SEPARATOR},
                          {.id = ID_VISIT_WEB, .text = "Visit us on the web..."},
                          {.id = ID_ABOUT_US, .text = "About Us..."},
                          {.id = ID_ABOUTBOX, .text = "&About Tessaroval Desktop"}}}}},
    {.id = IDR_TRAYMENU,
     .items = {{.text = "Tray",
                .items = {{.id = ID_MAXIMIZE, .text = "Maximize"},
                          {.id = ID_HIDE, .text = "Minimize"},
                          {.flags = MF_SEPARATOR},
                          {.id = ID_EXIT_LOGOFF, .text = "Exit and Log Off"}}}}},
};

// FVIRTKEY makes `key` a virtual-key code, where 'S' is the code of the S key. Control is on
// unless `control` is false, so Key('S', ...) is Ctrl+S. The casts fit ACCEL's BYTE and WORD
// fields.
constexpr ACCEL Key(UINT key, UINT command, bool control = true) {
  return ACCEL{static_cast<BYTE>(FVIRTKEY | (control ? FCONTROL : 0u)), static_cast<WORD>(key),
               static_cast<WORD>(command)};
}

// The table shares IDR_MAINMENU's id with the menu bar. Delete and Escape are bare keys; all
// others need Ctrl.
const kt::ui::AcceleratorResource kAccelerators[] = {
    {.id = IDR_MAINMENU,
     .entries = {Key('S', ID_MODERATOR_SETUP), Key('A', ID_ADD_PARTY), Key('R', ID_DROP),
                 Key(VK_DELETE, ID_REMOVE, false), Key(VK_ESCAPE, ID_CANCEL_DIAL, false), Key('D', ID_DIAL),
                 Key('E', ID_DROP_ALL), Key('C', ID_CLOSE_KEY)}},
};

}  // namespace

void RegisterMainWindowResources() {
  // The brace pair passes a span of exactly one template.
  kt::ui::RegisterDialogTemplates(nullptr, {&MainTemplate(), 1});
  kt::ui::RegisterMenuResources(nullptr, kMenus);
  kt::ui::RegisterAcceleratorResources(nullptr, kAccelerators);
  // Two icons are registered, each by its id.
  kt::ui::RegisterIconResource(nullptr, IDI_MAINFRAME);
  kt::ui::RegisterIconResource(nullptr, IDI_TRAY_SMALL);
}

}  // namespace kt::client
