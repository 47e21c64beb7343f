// Template 320, the System Information dialog. Ids, kinds and texts are the
// system's; the geometry (dialog units) is ours: a caption column at the
// left, the values beside it (the operating system two lines high), the
// hidden ACT! pair under them, "Close" at the bottom.
#include <vector>

#include "client/SysInfoDlg.h"
#include "win32/controls.h"
#include "win32/dialog.h"

namespace kt::client {
namespace {

using kt::ui::DialogItem;
using kt::ui::DialogTemplate;

constexpr short kLeft = 8;
constexpr short kValueLeft = 92;
constexpr short kValueWidth = 176;

DialogItem Caption(UINT id, const char* text, short y, bool hidden = false) {
  return {.id = static_cast<int>(id),
          .kind = "Static",
          .text = text,
          .x = kLeft,
          .y = y,
          .cx = kValueLeft - kLeft - 4,
          .cy = 9,
          .hidden = hidden};
}

DialogItem Value(UINT id, short y, short cy = 9, bool hidden = false) {
  return {.id = static_cast<int>(id),
          .kind = "Static",
          .x = kValueLeft,
          .y = y,
          .cx = kValueWidth,
          .cy = cy,
          .style = SS_NOPREFIX,
          .hidden = hidden};
}

std::vector<DialogItem> SysInfoItems() {
  return {
      Caption(IDC_STATIC, "Operating System:", 10),
      Value(IDC_SYSINFO_OS, 10, 18),
      Caption(IDC_SYSINFO_CLIENT_CAPTION, "", 32),
      Value(IDC_SYSINFO_CLIENT, 32),
      Caption(IDC_SYSINFO_ADDIN_CAPTION, "", 46),
      Value(IDC_SYSINFO_ADDIN, 46),
      Caption(IDC_SYSINFO_OUTLOOK_CAPTION, "Outlook Version:", 60),
      Value(IDC_SYSINFO_OUTLOOK, 60),
      Caption(IDC_SYSINFO_ACT_CAPTION, "ACT! Version:", 74, true),
      Value(IDC_SYSINFO_ACT, 74, 9, true),
      {.id = IDOK,
       .kind = "Button",
       .text = "Close",
       .x = 113,
       .y = 96,
       .cx = 50,
       .cy = 14,
       .style = BS_DEFPUSHBUTTON | WS_TABSTOP},
  };
}

const DialogTemplate& SysInfoTemplate() {
  static const DialogTemplate sysinfo{
      .id = IDD_SYSINFO, .caption = "System Information", .cx = 276, .cy = 118, .items = SysInfoItems()};
  return sysinfo;
}

}  // namespace

void RegisterSysInfoDlgResources() { kt::ui::RegisterDialogTemplates(nullptr, {&SysInfoTemplate(), 1}); }

}  // namespace kt::client
