// Template 237, the software update alert. Ids, kinds and texts are the
// system's; the geometry (dialog units) is ours: the text along the top, the
// countdown line, the hint, the (hidden) component list, then the buttons.
#include "client/UpdateDlg.h"
#include "win32/controls.h"
#include "win32/dialog.h"
#include "win32/list_view.h"

namespace kt::client {
namespace {

using kt::ui::DialogItem;
using kt::ui::DialogTemplate;

DialogItem Text(UINT id, const char* text, short x, short y, short cx, short cy) {
  return {.id = static_cast<int>(id), .kind = "Static", .text = text, .x = x, .y = y, .cx = cx, .cy = cy};
}

DialogItem PushButton(UINT id, const char* text, short x, DWORD style) {
  return {.id = static_cast<int>(id),
          .kind = "Button",
          .text = text,
          .x = x,
          .y = 150,
          .cx = 60,
          .cy = 14,
          .style = style | WS_TABSTOP};
}

}  // namespace

void RegisterUpdateDlgResources() {
  static const DialogTemplate update{
      .id = IDD_UPDATE,
      .caption = "Software Update Alert",
      .cx = 260,
      .cy = 172,
      .items = {
          Text(IDC_UPDATE_TEXT, kUpdateTemplateText, 8, 8, 244, 26),
          Text(IDC_UPDATE_BEGINS_IN, "The update will automatically begin in", 8, 40, 130, 9),
          Text(IDC_UPDATE_COUNTDOWN, "30", 140, 40, 14, 9),
          Text(IDC_UPDATE_SECONDS, "seconds.", 156, 40, 40, 9),
          Text(IDC_UPDATE_LATER_HINT, "To update at a later time, you may select 'Update Later'.", 8, 54, 244,
               9),
          {.id = IDC_UPDATE_COMPONENTS,
           .kind = WC_LISTVIEWA,
           .x = 8,
           .y = 68,
           .cx = 244,
           .cy = 74,
           .style = LVS_REPORT | LVS_SINGLESEL | LVS_NOSORTHEADER,
           .hidden = true},
          PushButton(IDOK, "Update Now", 124, BS_DEFPUSHBUTTON),
          PushButton(IDCANCEL, "Update Later", 192, BS_PUSHBUTTON),
      }};
  kt::ui::RegisterDialogTemplates(nullptr, {&update, 1});
}

}  // namespace kt::client
