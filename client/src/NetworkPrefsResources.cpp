// Templates 305 (the Network page) and 321 ("Advanced Network Settings").
// Ids, kinds and texts are the system's; the geometry (dialog units) is ours.
// The page is a borderless child of the Preferences dialog: the server choice
// with its address and port, "Advanced...", then the proxy choice, its type,
// address and port, and the note. The page's proxy-authentication controls
// are never shown and are not made.
#include <vector>

#include "client/AdvNetworkDlg.h"
#include "client/NetworkPrefs.h"
#include "win32/controls.h"
#include "win32/dialog.h"

namespace kt::client {
namespace {

using kt::ui::DialogItem;
using kt::ui::DialogTemplate;

constexpr char kNote[] = "(Note: Your changes will apply the next time you log in)";

DialogItem Label(int id, const char* text, short x, short y, short cx) {
  return {
      .id = id, .kind = "Static", .text = text, .x = x, .y = static_cast<short>(y + 2), .cx = cx, .cy = 9};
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

// A radio, a check box or a push button; radios are wide enough for a
// toolkit's indicator.
DialogItem Button(UINT id, const char* text, short x, short y, short cx, DWORD style) {
  return {.id = static_cast<int>(id),
          .kind = "Button",
          .text = text,
          .x = x,
          .y = y,
          .cx = cx,
          .cy = (style & BS_TYPEMASK) == BS_PUSHBUTTON || (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON
                    ? static_cast<short>(14)
                    : static_cast<short>(10),
          .style = style};
}

constexpr DWORD kFirstRadio = BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP;
constexpr DWORD kRadio = BS_AUTORADIOBUTTON;

std::vector<DialogItem> NetworkItems() {
  constexpr short kBoxLeft = 92;
  // The proxy's labels: "Proxy Address:" takes 73 pixels of a real display's
  // font, more than 48 units (72 pixels) give.
  constexpr short kProxyLabelLeft = 38;
  return {
      {.id = IDC_STATIC,
       .kind = "Button",
       .text = "Connection Settings",
       .x = 4,
       .y = 2,
       .cx = 252,
       .cy = 186,
       .style = BS_GROUPBOX},
      {.id = IDC_NET_CAPTION, .kind = "Static", .x = 12, .y = 14, .cx = 236, .cy = 9},
      Button(IDC_NET_DEFAULT_SERVER, "Use default server", 18, 28, 120, kFirstRadio),
      Button(IDC_NET_SPECIFIC_SERVER, "Use a specific server", 18, 40, 120, kRadio),
      Label(IDC_STATIC, "Server Address:", 30, 54, 60),
      Box(IDC_NET_SERVER_ADDRESS, kBoxLeft, 54, 120),
      Label(IDC_STATIC, "Port Number:", 30, 70, 60),
      Box(IDC_NET_SERVER_PORT, kBoxLeft, 70, 40),
      Button(IDC_NET_ADVANCED, "Advanced...", 162, 70, 50, BS_PUSHBUTTON | WS_TABSTOP),
      Button(IDC_NET_USE_PROXY, "Use a Proxy Server:", 18, 90, 120, BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP),
      Button(IDC_NET_BROWSER_PROXY, "Use proxy server info from Internet Explorer", 30, 102, 210,
             kFirstRadio),
      Button(IDC_NET_MANUAL_PROXY, "Manually configure my proxy server info", 30, 114, 210, kRadio),
      Label(IDC_STATIC, "Proxy Type:", kProxyLabelLeft, 128, kBoxLeft - 2 - kProxyLabelLeft),
      Button(IDC_NET_HTTP, "HTTP", kBoxLeft, 130, 40, kFirstRadio),
      Button(IDC_NET_SOCKS, "SOCKS", 136, 130, 44, kRadio),
      Label(IDC_STATIC, "Proxy Address:", kProxyLabelLeft, 144, kBoxLeft - 2 - kProxyLabelLeft),
      Box(IDC_NET_PROXY_ADDRESS, kBoxLeft, 144, 120),
      Label(IDC_STATIC, "Port Number:", kProxyLabelLeft, 160, kBoxLeft - 2 - kProxyLabelLeft),
      Box(IDC_NET_PROXY_PORT, kBoxLeft, 160, 40),
      {.id = IDC_STATIC, .kind = "Static", .text = kNote, .x = 12, .y = 176, .cx = 236, .cy = 9},
  };
}

std::vector<DialogItem> AdvNetworkItems() {
  return {
      Label(IDC_STATIC, "Verify my connection stability every", 8, 8, 124),
      Box(IDC_ADV_INTERVAL, 134, 8, 26),
      Label(IDC_STATIC, "seconds", 164, 8, 32),
      Label(IDC_STATIC, "Maintain connection as:", 8, 28, 84),
      Button(IDC_ADV_ONE_WAY, "1-way", 96, 30, 40, kFirstRadio),
      Button(IDC_ADV_TWO_WAY, "2-way", 140, 30, 40, kRadio),
      {.id = IDC_STATIC, .kind = "Static", .text = kNote, .x = 8, .y = 48, .cx = 192, .cy = 9},
      Button(IDOK, "OK", 92, 64, 50, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP),
      Button(IDCANCEL, "Cancel", 148, 64, 50, BS_PUSHBUTTON | WS_TABSTOP),
  };
}

const DialogTemplate& NetworkTemplate() {
  static const DialogTemplate page{.id = IDD_NETWORK_PREFS,
                                   .caption = "",
                                   .cx = 260,
                                   .cy = 192,
                                   .style = WS_CHILD | DS_CONTROL,
                                   .items = NetworkItems()};
  return page;
}

const DialogTemplate& AdvNetworkTemplate() {
  static const DialogTemplate advanced{.id = IDD_ADV_NETWORK,
                                       .caption = "Advanced Network Settings",
                                       .cx = 206,
                                       .cy = 84,
                                       .items = AdvNetworkItems()};
  return advanced;
}

}  // namespace

void RegisterNetworkPrefsResources() {
  const DialogTemplate templates[] = {NetworkTemplate(), AdvNetworkTemplate()};
  kt::ui::RegisterDialogTemplates(nullptr, templates);
}

}  // namespace kt::client
