// Dialogs and message boxes, driven as a person would: a dialog written in
// the client's style (a template, a message map, a timer, a button that asks
// a question), modal and modeless, with its boxes answered by the script.
#include <cstdio>
#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "ui_test_root.h"

namespace {

constexpr UINT IDD_RECORDING = 286;
constexpr int IDC_REC_NAME = 1001;
constexpr int IDC_REC_PIN = 1004;
constexpr int IDC_REC_STATUS = 1002;
constexpr int IDC_REC_RECORD = 1003;
constexpr int IDC_REC_HINT = 1005;
constexpr int IDC_REC_HELP = 1006;
constexpr UINT WM_RECORD_ACK = 0x40B;

// Sizes are in dialog units. Hidden, WS_DISABLED, ES_PASSWORD, ES_NUMBER and BS_DEFPUSHBUTTON set
// what the first tests check, and the items with WS_TABSTOP, in this order, give the Tab order
// that starts at the name field.
const kt::ui::DialogTemplate kTemplates[] = {
    {.id = IDD_RECORDING,
     .caption = "Call Recording",
     .cx = 200,
     .cy = 100,
     .items =
         {
             {.id = IDC_REC_NAME,
              .kind = "Edit",
              .x = 10,
              .y = 10,
              .cx = 120,
              .cy = 12,
              .style = ES_AUTOHSCROLL | WS_TABSTOP},
             {.id = IDC_REC_PIN,
              .kind = "Edit",
              .x = 10,
              .y = 26,
              .cx = 60,
              .cy = 12,
              .style = ES_PASSWORD | ES_NUMBER | WS_TABSTOP},
             {.id = IDC_REC_STATUS,
              .kind = "Static",
              .text = "Call Time: 00:00:00",
              .x = 10,
              .y = 42,
              .cx = 120,
              .cy = 10},
             {.id = IDC_REC_HINT,
              .kind = "Static",
              .text = "Recording...",
              .x = 10,
              .y = 54,
              .cx = 120,
              .cy = 10,
              .hidden = true},
             {.id = IDC_REC_RECORD,
              .kind = "Button",
              .text = "&Record",
              .x = 140,
              .y = 10,
              .cx = 50,
              .cy = 14,
              .style = WS_TABSTOP},
             {.id = IDC_REC_HELP,
              .kind = "Button",
              .text = "Help",
              .x = 140,
              .y = 28,
              .cx = 50,
              .cy = 14,
              .style = WS_DISABLED | WS_TABSTOP},
             {.id = IDOK,
              .kind = "Button",
              .text = "OK",
              .x = 40,
              .y = 80,
              .cx = 50,
              .cy = 14,
              .style = BS_DEFPUSHBUTTON | WS_TABSTOP},
             {.id = IDCANCEL,
              .kind = "Button",
              .text = "Cancel",
              .x = 100,
              .y = 80,
              .cx = 50,
              .cy = 14,
              .style = WS_TABSTOP},
         }},
};

class CRecordingDlg : public CDialog {
 public:
  explicit CRecordingDlg(CWnd* pParent = nullptr) : CDialog(IDD_RECORDING, pParent) {}

  // 21 bytes hold the 20 characters DDV_MaxChars allows plus the terminating zero.
  char m_szName[21] = "";
  int m_nTicks = 0;
  int m_nChanges = 0;
  // OnInitDialog returns this value; the tests set it to -1 to make creation fail.
  BOOL m_nInitResult = TRUE;
  // Records "ok", "cancel", "stop", "keep" and "ack" in the order they happen, so tests can check
  // the order of nested calls.
  std::vector<std::string> m_events;

 protected:
  void DoDataExchange(CDataExchange* pDX) override {
    CDialog::DoDataExchange(pDX);
    // OnOK runs this exchange, which copies the name field into m_szName; DDV_MaxChars also makes
    // the field stop at 20 characters, as the typing test shows.
    DDX_Text(pDX, IDC_REC_NAME, m_szName);
    DDV_MaxChars(pDX, m_szName, 20);
  }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    // Timer 1 fires every 1000 ms of the test clock, so advancing it by 3000 ms gives three ticks.
    SetTimer(1, 1000, nullptr);
    return m_nInitResult;
  }
  void OnOK() override {
    m_events.push_back("ok");
    CDialog::OnOK();
  }
  void OnCancel() override {
    m_events.push_back("cancel");
    CDialog::OnCancel();
  }
  afx_msg void OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent == 1) {
      ++m_nTicks;
      char text[32];
      // Ticks are whole seconds: 3725 gives 3725 / 3600 = 1, 3725 / 60 % 60 = 2 and 3725 % 60 = 5,
      // so "Call Time: 01:02:05".
      std::snprintf(text, sizeof text, "Call Time: %02d:%02d:%02d", m_nTicks / 3600, m_nTicks / 60 % 60,
                    m_nTicks % 60);
      SetDlgItemText(IDC_REC_STATUS, text);
    }
    CDialog::OnTimer(nIDEvent);
  }
  afx_msg void OnRecordbut() {
    // MessageBox runs its own modal loop, so the answer, and with it "stop" or "keep", is recorded
    // only after the box closes; messages handled meanwhile, such as WM_RECORD_ACK, are recorded
    // first.
    int answer =
        MessageBox("Do you wish to stop call recording now?", "Stop Recording?", MB_YESNO | MB_ICONQUESTION);
    m_events.push_back(answer == IDYES ? "stop" : "keep");
  }
  afx_msg void OnChangeName() { ++m_nChanges; }
  afx_msg LRESULT OnRecordAck(WPARAM, LPARAM) {
    m_events.push_back("ack");
    // The question is answered for the person when the server confirms.
    if (HWND box = ::FindWindowA(nullptr, "Stop Recording?")) ::PostMessageA(box, WM_COMMAND, IDYES, 0);
    return 0;
  }

  DECLARE_MESSAGE_MAP()
};

// Routes timer 1, the Record button's click, the name field's changes and WM_RECORD_ACK to the
// handlers above.
BEGIN_MESSAGE_MAP(CRecordingDlg, CDialog)
ON_WM_TIMER()
ON_BN_CLICKED(IDC_REC_RECORD, &CRecordingDlg::OnRecordbut)
ON_EN_CHANGE(IDC_REC_NAME, &CRecordingDlg::OnChangeName)
ON_MESSAGE(WM_RECORD_ACK, &CRecordingDlg::OnRecordAck)
END_MESSAGE_MAP()

class DialogTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // After this, IDD_RECORDING names a known template; ids such as 999 and 4242 do not, and
    // opening them fails with -1.
    kt::ui::RegisterDialogTemplates(nullptr, kTemplates);
  }
};

TEST_F(DialogTest, TheTemplateMakesControlsWithTheirStylesAndTheDialogCanBeCentred) {
  CRecordingDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_RECORDING));
  // The template has no WS_VISIBLE, so Create leaves the window hidden.
  EXPECT_FALSE(dlg.IsWindowVisible()) << "a modeless dialog stays hidden until shown";
  EXPECT_EQ("Call Recording", ui().Text(dlg));
  EXPECT_EQ(IDD_RECORDING, kt::ui::DialogTemplateOf(dlg));
  dlg.ShowWindow(SW_SHOW);
  EXPECT_TRUE(ui().IsVisible(dlg, IDC_REC_NAME));
  EXPECT_FALSE(ui().IsVisible(dlg, IDC_REC_HINT));
  EXPECT_FALSE(ui().IsEnabled(dlg, IDC_REC_HELP));
  EXPECT_EQ("Call Time: 00:00:00", ui().Text(dlg, IDC_REC_STATUS));
  // The default button's id comes back in the low word, DC_HASDEFID in the high word.
  EXPECT_EQ(MAKELRESULT(IDOK, DC_HASDEFID), ::SendMessageA(dlg, DM_GETDEFID, 0, 0));
  EXPECT_EQ('*', ::SendDlgItemMessageA(dlg, IDC_REC_PIN, EM_GETPASSWORDCHAR, 0, 0));
  EXPECT_EQ(dlg.GetDlgItem(IDC_REC_NAME)->m_hWnd, ui().Focus()) << "the first tab stop";
  RECT client{};
  dlg.GetClientRect(&client);
  EXPECT_EQ(300, client.right);   // 200 dialog units
  EXPECT_EQ(162, client.bottom);  // 100 dialog units
  dlg.CenterWindow();
  CRect window;
  dlg.GetWindowRect(&window);
  // With no owner, CenterWindow centres horizontally on the screen.
  EXPECT_EQ((GetSystemMetrics(SM_CXSCREEN) - window.Width()) / 2, window.left);
  // Click refuses a disabled button and a hidden control alike.
  EXPECT_FALSE(ui().Click(dlg, IDC_REC_HELP)) << "nobody can click a disabled button";
  EXPECT_FALSE(ui().Click(dlg, IDC_REC_HINT));
  dlg.DestroyWindow();
  // DestroyWindow also detaches the handle from the CDialog object.
  EXPECT_EQ(nullptr, dlg.m_hWnd);
}

TEST_F(DialogTest, TypingHonoursDigitsOnlyTheLimitAndReportsChanges) {
  CRecordingDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_RECORDING));
  dlg.ShowWindow(SW_SHOW);
  HWND pin = ::GetDlgItem(dlg, IDC_REC_PIN);
  // ES_NUMBER drops the 'a', so only the three digits arrive.
  EXPECT_TRUE(ui().Type(pin, "12a3"));
  EXPECT_EQ("123", ui().Text(pin));
  ::SendMessageA(pin, EM_LIMITTEXT, 4, 0);
  EXPECT_TRUE(ui().Type(pin, "456"));
  EXPECT_EQ("1234", ui().Text(pin));
  EXPECT_TRUE(ui().Type(pin, "\b\b"));
  EXPECT_EQ("12", ui().Text(pin));
  // The name's limit comes from the data exchange (DDV_MaxChars 20).
  EXPECT_TRUE(ui().SetText(dlg, IDC_REC_NAME, "Quarterly review with the whole team"));
  EXPECT_EQ("Quarterly review wit", ui().Text(dlg, IDC_REC_NAME));
  EXPECT_GT(dlg.m_nChanges, 0);
  EXPECT_EQ(dlg.GetDlgItem(IDC_REC_NAME)->m_hWnd, ui().Focus());
}

// A character of several bytes, typed a byte at a time, goes in whole or not
// at all at the limit, and Backspace takes it whole; a short buffer reads
// whole characters only.
TEST_F(DialogTest, TypedCharactersBeyondAsciiAreNeverSplit) {
  CRecordingDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_RECORDING));
  dlg.ShowWindow(SW_SHOW);
  HWND name = ::GetDlgItem(dlg, IDC_REC_NAME);
  ::SendMessageA(name, EM_LIMITTEXT, 5, 0);
  // The limit of 5 bytes takes the 2-byte and 3-byte characters exactly; the last 2-byte character
  // would make 7, so it is dropped whole.
  EXPECT_TRUE(ui().SetText(dlg, IDC_REC_NAME, "\xC3\xA9\xE2\x82\xAC\xC3\xA9"));  // é€é
  EXPECT_EQ("\xC3\xA9\xE2\x82\xAC", ui().Text(name));
  char buffer[5] = {};
  // A 5-byte buffer holds 4 bytes plus the zero; the 3-byte character would end at byte 5, so only
  // the first 2 bytes are returned.
  EXPECT_EQ(2, ::GetWindowTextA(name, buffer, sizeof buffer));
  EXPECT_STREQ("\xC3\xA9", buffer);
  // One Backspace removes the whole 3-byte character.
  EXPECT_TRUE(ui().Type(name, "\b"));
  EXPECT_EQ("\xC3\xA9", ui().Text(name));
  EXPECT_TRUE(ui().Type(name, "\b"));
  EXPECT_EQ("", ui().Text(name));
}

TEST_F(DialogTest, EnterAndEscReachOnOkAndOnCancel) {
  CRecordingDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_RECORDING));
  dlg.ShowWindow(SW_SHOW);
  ui().SetText(dlg, IDC_REC_NAME, "Weekly");
  // Enter goes to the default button, IDOK, so OnOK runs; it reads the field and, for a modeless
  // dialog, only hides it.
  EXPECT_TRUE(ui().PressKey(VK_RETURN));
  EXPECT_EQ(std::vector<std::string>{"ok"}, dlg.m_events);
  EXPECT_STREQ("Weekly", dlg.m_szName) << "OnOK read the field";
  EXPECT_FALSE(dlg.IsWindowVisible()) << "ending a modeless dialog hides it";
  dlg.ShowWindow(SW_SHOW);
  ::SetFocus(::GetDlgItem(dlg, IDC_REC_PIN));
  // Escape reaches OnCancel from whichever field has focus.
  EXPECT_TRUE(ui().PressKey(VK_ESCAPE));
  EXPECT_EQ((std::vector<std::string>{"ok", "cancel"}), dlg.m_events);
  dlg.ShowWindow(SW_SHOW);
  ::SetFocus(::GetDlgItem(dlg, IDC_REC_NAME));
  EXPECT_TRUE(ui().PressKey(VK_TAB));
  EXPECT_EQ(::GetDlgItem(dlg, IDC_REC_PIN), ui().Focus());
  EXPECT_TRUE(ui().PressKey(VK_TAB, {VK_SHIFT}));
  EXPECT_EQ(::GetDlgItem(dlg, IDC_REC_NAME), ui().Focus());
  // Shift+Tab and then Tab typed before the dialog handles either: back,
  // then forward again, each by the Shift held when it was pressed.
  for (bool shift : {true, false}) {
    kt::ui::SetKeyDown(VK_SHIFT, shift);
    ::PostMessageA(::GetFocus(), WM_KEYDOWN, VK_TAB, 1);
    ::PostMessageA(::GetFocus(), WM_KEYUP, VK_TAB, static_cast<LPARAM>(0xC0000001u));
  }
  // If Shift were read only when the messages are handled, it would be up for both presses and
  // focus would move forward twice instead of ending back on the name field.
  ui().RunUntilIdle();
  EXPECT_EQ(::GetDlgItem(dlg, IDC_REC_NAME), ui().Focus());
}

TEST_F(DialogTest, AModalDialogsTimerRunsWhileItsMessageBoxIsOpen) {
  CRecordingDlg dlg;
  // As the expected events show, this first handler clicks Record and the second, registered for
  // the same caption, clicks OK once the box is gone.
  ui().script().OnModal("Call Recording", [&](HWND dialog) { ui().Click(dialog, IDC_REC_RECORD); });
  ui().script().ExpectBox("Stop Recording?", "Do you wish to stop call recording now?",
                          kt::ui::HeadlessInteraction::kLeaveOpen, [&](HWND box) {
                            EXPECT_EQ(box, ::FindWindowA(nullptr, "Stop Recording?"));
                            EXPECT_FALSE(::IsWindowEnabled(dlg)) << "the box is modal to the dialog";
                            // The dialog's timer keeps running inside the box's modal loop, so
                            // 3000 ms give three ticks.
                            ui().Advance(3000);
                            EXPECT_EQ("Call Time: 00:00:03", ui().Text(dlg, IDC_REC_STATUS));
                            ::PostMessageA(dlg, WM_RECORD_ACK, 0, 0);
                          });
  ui().script().OnModal("Call Recording", [&](HWND dialog) { ui().Click(dialog, IDOK); });
  EXPECT_EQ(IDOK, dlg.DoModal());
  EXPECT_EQ(nullptr, dlg.m_hWnd);
  EXPECT_EQ(3, dlg.m_nTicks);
  EXPECT_EQ((std::vector<std::string>{"ack", "stop", "ok"}), dlg.m_events);
  auto boxes = ui().script().Boxes();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ(IDYES, boxes[0].answer);
  EXPECT_EQ(static_cast<UINT>(MB_YESNO), boxes[0].buttons());
  EXPECT_EQ(static_cast<UINT>(MB_ICONQUESTION), boxes[0].icon());
  EXPECT_EQ(nullptr, ::FindWindowA(nullptr, "Stop Recording?"));
}

TEST_F(DialogTest, MinusOneFromOnInitDialogFailsTheCreation) {
  CRecordingDlg modeless;
  modeless.m_nInitResult = -1;
  // A -1 from OnInitDialog fails Create, makes DoModal return -1 and leaves no window with the
  // caption.
  EXPECT_FALSE(modeless.Create(IDD_RECORDING));
  EXPECT_EQ(nullptr, modeless.m_hWnd);
  CRecordingDlg modal;
  modal.m_nInitResult = -1;
  EXPECT_EQ(-1, modal.DoModal());
  EXPECT_EQ(nullptr, ::FindWindowA(nullptr, "Call Recording"));
  CRecordingDlg missing;
  // Template 999 was never registered, so DoModal fails with -1.
  missing.m_lpszTemplateName = MAKEINTRESOURCE(999);
  EXPECT_EQ(-1, missing.DoModal());
}

// A dialog that decides in OnInitDialog that it is not needed.
class CNotNeededDlg : public CRecordingDlg {
 protected:
  BOOL OnInitDialog() override {
    CRecordingDlg::OnInitDialog();
    // EndDialog here ends the modal loop before it runs, so DoModal returns IDABORT and timer 1
    // never ticks.
    EndDialog(IDABORT);
    return TRUE;
  }
};

TEST_F(DialogTest, EndDialogDuringOnInitDialogEndsTheModalLoopAtOnce) {
  CNotNeededDlg dlg;
  EXPECT_EQ(IDABORT, dlg.DoModal());
  EXPECT_EQ(0, dlg.m_nTicks);
}

TEST_F(DialogTest, BoxesOutsideTheScriptAndStuckModalLoopsFail) {
  std::vector<std::string> failures;
  kt::ui::HeadlessInteraction strict([&](const std::string& m) { failures.push_back(m); });
  // A modal loop that waits 30 ms with nothing to do counts as stuck.
  strict.SetStuckLimit(std::chrono::milliseconds(30));
  kt::ui::InteractionProvider* previous = kt::ui::SetInteractionProvider(&strict);
  // A box the script does not expect is reported to the sink and, for MB_YESNO, answered IDNO.
  EXPECT_EQ(IDNO, ::MessageBoxA(nullptr, "Exit now?", "Exit Now?", MB_YESNO | MB_SYSTEMMODAL));
  ASSERT_EQ(1u, failures.size());
  EXPECT_NE(std::string::npos, failures[0].find("Exit Now?"));
  CRecordingDlg dlg;
  // With no script, the stuck dialog is ended with IDCANCEL and a second failure is reported.
  EXPECT_EQ(IDCANCEL, dlg.DoModal());
  EXPECT_EQ(2u, failures.size());
  // The earlier provider is put back so later tests use the usual script.
  kt::ui::SetInteractionProvider(previous);
}

// Without a sink a failure goes to standard error, one line each, whatever
// the box's text holds.
TEST_F(DialogTest, AFailureReportedOnStandardErrorIsOneLine) {
  kt::ui::HeadlessInteraction plain;
  plain.ExpectBox("Dial", "5551234567\nplatform/ui: forged\r", IDOK);
  testing::internal::CaptureStderr();
  plain.ReportUnused();
  const std::string written = testing::internal::GetCapturedStderr();
  // Line feeds and carriage returns in the box's text are written as \x0a and \x0d, so the text
  // cannot start a line that reads like another report.
  EXPECT_EQ(
      "platform/ui: expected message box never came: "
      "\"Dial\" / \"5551234567\\x0aplatform/ui: forged\\x0d\"\n",
      written);
}

INT_PTR CALLBACK PlainDialogProc(HWND dialog, UINT msg, WPARAM wparam, LPARAM) {
  if (msg == WM_COMMAND &&
      (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL || LOWORD(wparam) == IDC_REC_RECORD)) {
    // The command id becomes the dialog's result; any other message returns FALSE and gets the
    // default handling.
    EndDialog(dialog, LOWORD(wparam));
    return TRUE;
  }
  return FALSE;
}

TEST_F(DialogTest, PlainDialogBoxesEndThroughTheirProcedure) {
  ui().script().OnModal(IDD_RECORDING, [&](HWND dialog) {
    ::SetFocus(::GetDlgItem(dialog, IDC_REC_RECORD));
    // Enter on a focused push button sends that button's id instead of the default IDOK.
    ui().PressKey(VK_RETURN);  // the focused push button
  });
  EXPECT_EQ(IDC_REC_RECORD,
            DialogBoxParamA(nullptr, MAKEINTRESOURCE(IDD_RECORDING), nullptr, &PlainDialogProc, 0));
  // WM_CLOSE reaches the procedure as an IDCANCEL command.
  ui().script().OnModal(IDD_RECORDING, [&](HWND dialog) { ::PostMessageA(dialog, WM_CLOSE, 0, 0); });
  EXPECT_EQ(IDCANCEL, DialogBoxParamA(nullptr, MAKEINTRESOURCE(IDD_RECORDING), nullptr, &PlainDialogProc, 0));
  EXPECT_EQ(-1, DialogBoxParamA(nullptr, MAKEINTRESOURCE(4242), nullptr, &PlainDialogProc, 0));
}

// The client's way in: an application object whose InitInstance runs the
// main window as a modal dialog and answers FALSE.
class CSampleApp : public CWinApp {
 public:
  std::string seen_command_line;
  INT_PTR dialog_result = 0;

  BOOL InitInstance() override {
    // m_lpCmdLine holds the arguments after the program path, here "20,0A1B,2,0C3D".
    seen_command_line = m_lpCmdLine;
    CRecordingDlg dlg;
    // m_pMainWnd points at the dialog only while DoModal runs, so AfxGetMainWnd finds it inside
    // the modal loop; it is cleared before dlg goes out of scope.
    m_pMainWnd = &dlg;
    dialog_result = dlg.DoModal();
    m_pMainWnd = nullptr;
    // FALSE ends the application without a message loop; AfxWinMain then returns 0.
    return FALSE;
  }
};

TEST_F(DialogTest, AnApplicationRunsItsMainDialogAndItsBoxesCarryTheProgramName) {
  CSampleApp app;
  ui().script().OnModal("Call Recording", [&](HWND) {
    // AfxMessageBox takes its caption from the last part of argv[0] and gets MB_ICONEXCLAMATION by
    // default.
    EXPECT_EQ(IDOK, AfxMessageBox("Recording is currently unavailable."));
    // Cancel ends the main dialog, so DoModal returns IDCANCEL.
    EXPECT_TRUE(ui().Click(AfxGetMainWnd()->m_hWnd, IDCANCEL));
  });
  ui().script().ExpectBox("tessaroval", "Recording is currently unavailable.", IDOK);
  const char* argv[] = {"/opt/tessaroval/tessaroval", "20,0A1B,2,0C3D"};
  EXPECT_EQ(0, AfxWinMain(2, const_cast<char**>(argv)));
  EXPECT_EQ("20,0A1B,2,0C3D", app.seen_command_line);
  EXPECT_EQ(IDCANCEL, app.dialog_result);
  auto boxes = ui().script().Boxes();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ(static_cast<UINT>(MB_ICONEXCLAMATION), boxes[0].icon());
  EXPECT_NE(nullptr, boxes[0].owner) << "owned by the main window";
}

}  // namespace
