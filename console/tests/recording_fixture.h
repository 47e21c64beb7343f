// The panel logged in with the real recording dialog: the moderator and two
// parties on the line, a third off. The service's record answers are posted
// to the main window as the session client posts them.
#pragma once

#include <memory>
#include <string>

#include "call_control_fixture.h"
#include "console/RecDlg.h"
#include "record_answer.h"

class RecordingTest : public CallControlTest {
 protected:
  static constexpr int kSession = 4711;
  static constexpr int kAnn = 10, kBob = 20, kCy = 30;

  void SetUp() override {
    CallControlTest::SetUp();
    kt::console::RegisterRecDlgResources();
    parts_.recording = [this](CTessarovalDlg& main) -> std::unique_ptr<kt::client::RecordingDialogPart> {
      auto dialog = std::make_unique<RecDlg>(main);
      rec_ = dialog.get();
      return dialog;
    };
  }

  // A conference of the moderator, Ann and Bob; Cy is off.
  void Begin(CTessarovalDlg& main, CDialout& panel) {
    LogIn(main, panel);
    main.m_nSessionId = kSession;
    SetModeratorStatus(kt::client::kPartyOn);
    AddParty(kAnn, "Ann", kt::client::kPartyOn);
    AddParty(kBob, "Bob", kt::client::kPartyOn);
    AddParty(kCy, "Cy", kt::client::kPartyOff);
    panel.SetIdleButtons();
    Requests();
  }

  HWND Dialog() const { return rec_ ? rec_->m_hWnd : nullptr; }
  bool DialogShown() const { return Dialog() && ::IsWindowVisible(Dialog()); }
  // Record pressed: the dialog shows.
  bool Open() { return ui().Click(panel_window(), kt::console::IDC_RECORD) && DialogShown(); }
  // The name typed and Continue pressed.
  bool Continue(const std::string& name) {
    return ui().SetText(Dialog(), kt::console::IDC_RECORDING_NAME, name) && ui().Click(Dialog(), IDOK);
  }
  // The service's record answer (`on` 1: to a start, 0: to a stop) for
  // conference `session`, handled by the main window.
  void RecordAnswer(int on, int session = kSession, int status = KTSTATUS_OK) {
    PostRecordAnswer(panel().Session(), on, session, status);
    ui().RunUntilIdle();
  }
  // A recording named `name` started and acknowledged.
  ::testing::AssertionResult StartRecording(const std::string& name = "Weekly") {
    if (!Open()) return ::testing::AssertionFailure() << "the dialog did not open";
    if (!Continue(name)) return ::testing::AssertionFailure() << "Continue not pressed";
    RecordAnswer(1);
    if (!panel().IsRecording()) return ::testing::AssertionFailure() << "not recording\n" << Log();
    Requests();
    return ::testing::AssertionSuccess();
  }
  int Rec(int data_id) { return parties().GetRecFlag(parties().FindByDataId(data_id)); }
  std::string RecordingName(CTessarovalDlg& main) {
    char name[256] = {};
    main.GetRecordingName(name, sizeof name);
    return name;
  }

  RecDlg* rec_ = nullptr;
};
