// Template 286, the recording dialog. Ids, kinds and texts are the system's;
// the geometry (dialog units) is ours: the prompt and the name along the top,
// the notification group below, Continue at the bottom.
#include "console/RecDlg.h"
#include "win32/controls.h"
#include "win32/dialog.h"

namespace kt::console {
namespace {

using kt::ui::DialogItem;
using kt::ui::DialogTemplate;

// Every static text shares the IDC_STATIC id, so none is ever looked up by id; `hidden` keeps an
// item out of view, as for the beep tone's explanation below.
DialogItem Text(const char* text, short x, short y, short cx, short cy, bool hidden = false) {
  return {
      .id = IDC_STATIC, .kind = "Static", .text = text, .x = x, .y = y, .cx = cx, .cy = cy, .hidden = hidden};
}

// The template is a function-local static built on the first call, so the reference handed to
// registration stays valid for the rest of the run.
const DialogTemplate& RecordingTemplate() {
  // The edit is the only item with IDC_RECORDING_NAME, the id RecDlg reads and limits; the beep
  // button is disabled and hidden, as ResetFields keeps it; Continue carries IDOK with
  // BS_DEFPUSHBUTTON, so Enter in the dialog goes to OnOK.
  static const DialogTemplate recording{
      .id = IDD_RECORDING,
      .caption = "Start Recording",
      .cx = 262,
      .cy = 125,
      .items = {
          Text("To assist in later identifying this recording, please select a name:", 8, 8, 246, 9),
          {.id = IDC_RECORDING_NAME,
           .kind = "Edit",
           .x = 8,
           .y = 21,
           .cx = 190,
           .cy = 13,
           .style = ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP},
          Text("(Optional)", 204, 23, 50, 9),
          {.id = IDC_STATIC,
           .kind = "Button",
           .text = "Recording Notification",
           .x = 8,
           .y = 42,
           .cx = 246,
           .cy = 56,
           .style = BS_GROUPBOX},
          Text("Certain laws require notification to all parties that a telephone conversation is being "
               "recorded. ",
               16, 54, 230, 18),
          Text("Beep Tone plays a short tone during the recording to let every party know.", 16, 76, 170, 18,
               true),
          {.id = IDC_RECORDING_BEEP,
           .kind = "Button",
           .text = "Beep Tone",
           .x = 192,
           .y = 78,
           .cx = 54,
           .cy = 14,
           .style = BS_PUSHBUTTON | WS_DISABLED,
           .hidden = true},
          {.id = IDOK,
           .kind = "Button",
           .text = "Continue",
           .x = 106,
           .y = 104,
           .cx = 50,
           .cy = 14,
           .style = BS_DEFPUSHBUTTON | WS_TABSTOP},
      }};
  // Every call returns the same object, so a second registration would hand over the same template
  // again.
  return recording;
}

}  // namespace

// The braces pass a range of one template, the recording dialog's, so IDD_RECORDING names this
// layout when RecDlg is created from it.
void RegisterRecDlgResources() { kt::ui::RegisterDialogTemplates(nullptr, {&RecordingTemplate(), 1}); }

}  // namespace kt::console
