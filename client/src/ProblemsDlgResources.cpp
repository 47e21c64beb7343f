// Template 356, the problem report: 240 x 90 dialog units, the picture's band
// at the left (drawn, not a control), the text beside it, and "Email
// Customer Service" and "Cancel" under the text.
#include "client/ProblemsDlg.h"
#include "win32/controls.h"
#include "win32/dialog.h"

namespace kt::client {
namespace {

using kt::ui::DialogTemplate;

constexpr short kTextLeft = 44;

const DialogTemplate& ProblemsTemplate() {
  static const DialogTemplate problems{
      .id = IDD_PROBLEMS,
      .caption = "Problems?",
      .cx = 240,
      .cy = 90,
      .items = {
          {.id = IDC_PROBLEMS_TEXT,
           .kind = "Static",
           .text = "If you are having trouble logging on or making calls, contact customer service:",
           .x = kTextLeft,
           .y = 8,
           .cx = 188,
           .cy = 52},
          {.id = IDC_PROBLEMS_EMAIL,
           .kind = "Button",
           .text = "Email Customer Service",
           .x = kTextLeft,
           .y = 66,
           .cx = 100,
           .cy = 14,
           .style = BS_DEFPUSHBUTTON | WS_TABSTOP},
          {.id = IDCANCEL,
           .kind = "Button",
           .text = "Cancel",
           .x = 182,
           .y = 66,
           .cx = 50,
           .cy = 14,
           .style = BS_PUSHBUTTON | WS_TABSTOP},
      }};
  return problems;
}

}  // namespace

void RegisterProblemsDlgResources() { kt::ui::RegisterDialogTemplates(nullptr, {&ProblemsTemplate(), 1}); }

}  // namespace kt::client
