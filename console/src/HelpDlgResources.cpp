// Template 155, the help window: 184 x 166 dialog units, the list box of the
// text under the picture's band, "Close" below it.
#include "console/HelpDlg.h"
#include "win32/controls.h"
#include "win32/dialog.h"
#include "win32/list_controls.h"

namespace kt::console {
namespace {

using kt::ui::DialogTemplate;

const DialogTemplate& HelpTemplate() {
  static const DialogTemplate help{
      .id = IDD_HELP,
      .caption = "Help",
      .cx = 184,
      .cy = 166,
      .items = {
          {.id = IDC_HELP_TEXT,
           .kind = "ListBox",
           .x = 13,
           .y = 38,
           .cx = 158,
           .cy = 99,
           .style = LBS_SORT | LBS_NOSEL | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP},
          {.id = IDOK,
           .kind = "Button",
           .text = "Close",
           .x = 67,
           .y = 144,
           .cx = 50,
           .cy = 14,
           .style = BS_DEFPUSHBUTTON | WS_TABSTOP},
      }};
  return help;
}

}  // namespace

void RegisterHelpDlgResources() { kt::ui::RegisterDialogTemplates(nullptr, {&HelpTemplate(), 1}); }

}  // namespace kt::console
