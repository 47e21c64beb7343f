// Template 100, the About dialog. Ids, kinds and texts are the system's; the
// geometry (dialog units) is ours: the logo's band along the top, then the
// version, company and copyright lines, the web link and OK.
#include <vector>

#include "client/AboutDlg.h"
#include "win32/controls.h"
#include "win32/dialog.h"

namespace kt::client {
namespace {

using kt::ui::DialogItem;
using kt::ui::DialogTemplate;

DialogItem Line(UINT id, short y, DWORD style = 0) {
  return {.id = static_cast<int>(id),
          .kind = "Static",
          .x = 10,
          .y = y,
          .cx = 180,
          .cy = 9,
          .style = SS_NOPREFIX | style};
}

std::vector<DialogItem> AboutItems() {
  return {
      Line(IDC_ABOUT_VERSION, 42),
      Line(IDC_ABOUT_COMPANY, 56),
      Line(IDC_ABOUT_COPYRIGHT, 68),
      Line(IDC_ABOUT_LINK, 82, SS_NOTIFY),
      {.id = IDOK,
       .kind = "Button",
       .text = "OK",
       .x = 75,
       .y = 99,
       .cx = 50,
       .cy = 14,
       .style = BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP},
  };
}

const DialogTemplate& AboutTemplate() {
  static const DialogTemplate about{
      .id = IDD_ABOUTBOX, .caption = "About", .cx = 200, .cy = 120, .items = AboutItems()};
  return about;
}

}  // namespace

void RegisterAboutDlgResources() { kt::ui::RegisterDialogTemplates(nullptr, {&AboutTemplate(), 1}); }

}  // namespace kt::client
