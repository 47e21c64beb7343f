// A dialog for the control tests: one control of each kind the tests name,
// and a log of every notification its controls send ("id:code").
#pragma once

#include <string>
#include <vector>

#include "afx/afxcmn.h"
#include "afx/afxwin.h"
#include "ui_test_root.h"

namespace ctltest {

// The template id that CControlsDlg passes to CDialog and that kTemplates registers.
constexpr UINT IDD_CONTROLS = 900;
constexpr int IDC_EDIT = 1001;
constexpr int IDC_MULTI = 1002;
constexpr int IDC_CHECK = 1003;
constexpr int IDC_RADIO1 = 1004;
constexpr int IDC_RADIO2 = 1005;
constexpr int IDC_OTHER = 1006;
constexpr int IDC_PUSH = 1007;
constexpr int IDC_LABEL = 1008;
constexpr int IDC_LINK = 1009;
// These ids are the part before the colon in log entries, for example 1315 for the quick-dial box
// and 1179 for the tabs.
constexpr int IDC_QUICKDIAL = 1315;
constexpr int IDC_EMAILS = 1272;
constexpr int IDC_LIST = 1246;
constexpr int IDC_TABS = 1179;
constexpr int IDC_PROGRESS = 1334;
constexpr int IDC_ANIMATE = 1269;

// Registered in ControlsTest::SetUp before Create, so the dialog is built from these items. The
// styles matter to the tests: quick-dial is a sorted drop-down with an edit field, emails is an
// unsorted drop-down list with none, and the list box sorts but cannot select.
inline const kt::ui::DialogTemplate kTemplates[] = {
    {.id = IDD_CONTROLS,
     .caption = "Controls",
     .cx = 300,
     .cy = 200,
     .items =
         {
             {.id = IDC_EDIT,
              .kind = "Edit",
              .x = 5,
              .y = 5,
              .cx = 100,
              .cy = 12,
              .style = ES_AUTOHSCROLL | WS_TABSTOP},
             {.id = IDC_MULTI,
              .kind = "Edit",
              .x = 5,
              .y = 20,
              .cx = 100,
              .cy = 30,
              .style = ES_MULTILINE | ES_WANTRETURN | WS_TABSTOP},
             {.id = IDC_CHECK,
              .kind = "Button",
              .text = "Show System Tray Icon",
              .x = 110,
              .y = 5,
              .cx = 80,
              .cy = 10,
              .style = BS_AUTOCHECKBOX | WS_TABSTOP},
             {.id = IDC_RADIO1,
              .kind = "Button",
              .text = "HTTP",
              .x = 110,
              .y = 20,
              .cx = 40,
              .cy = 10,
              .style = BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP},
             {.id = IDC_RADIO2,
              .kind = "Button",
              .text = "SOCKS",
              .x = 110,
              .y = 32,
              .cx = 40,
              .cy = 10,
              .style = BS_AUTORADIOBUTTON},
             {.id = IDC_OTHER,
              .kind = "Button",
              .text = "On",
              .x = 110,
              .y = 44,
              .cx = 40,
              .cy = 10,
              .style = BS_AUTORADIOBUTTON | WS_GROUP},
             {.id = IDC_PUSH,
              .kind = "Button",
              .text = "Add",
              .x = 160,
              .y = 20,
              .cx = 40,
              .cy = 14,
              .style = BS_OWNERDRAW | WS_TABSTOP},
             {.id = IDC_LABEL, .kind = "Static", .text = "Ready", .x = 5, .y = 55, .cx = 80, .cy = 10},
             {.id = IDC_LINK,
              .kind = "Static",
              .text = "Sign up",
              .x = 90,
              .y = 55,
              .cx = 80,
              .cy = 10,
              .style = SS_NOTIFY},
             {.id = IDC_QUICKDIAL,
              .kind = "ComboBox",
              .x = 5,
              .y = 70,
              .cx = 120,
              .cy = 100,
              .style = CBS_DROPDOWN | CBS_SORT | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP},
             {.id = IDC_EMAILS,
              .kind = "ComboBox",
              .x = 130,
              .y = 70,
              .cx = 60,
              .cy = 60,
              .style = CBS_DROPDOWNLIST | WS_TABSTOP},
             {.id = IDC_LIST,
              .kind = "ListBox",
              .x = 5,
              .y = 90,
              .cx = 80,
              .cy = 40,
              .style = LBS_SORT | LBS_NOSEL},
             {.id = IDC_TABS,
              .kind = "SysTabControl32",
              .x = 90,
              .y = 90,
              .cx = 150,
              .cy = 60,
              .style = WS_TABSTOP},
             {.id = IDC_PROGRESS, .kind = "msctls_progress32", .x = 5, .y = 160, .cx = 150, .cy = 8},
             {.id = IDC_ANIMATE,
              .kind = "SysAnimate32",
              .x = 160,
              .y = 160,
              .cx = 30,
              .cy = 30,
              .style = ACS_TRANSPARENT | ACS_CENTER},
         }},
};

class CControlsDlg : public CDialog {
 public:
  CControlsDlg() : CDialog(IDD_CONTROLS) {}

  // Only these controls get members, bound in DoDataExchange; the others in the template are
  // reached by id through GetDlgItem.
  CEdit m_edit;
  CButton m_check;
  CStatic m_link;
  CComboBox m_quickDial;
  CComboBox m_emails;
  CListBox m_list;
  CTabCtrl m_tabs;
  CProgressCtrl m_progress;
  CAnimateCtrl m_animate;
  // Filled by OnCommand and OnNotify in the order the notifications arrive, and emptied by
  // TakeLog.
  std::vector<std::string> m_log;
  // The answer to TCN_SELCHANGING (non-zero keeps the old tab).
  LRESULT m_refuseTabChange = 0;

  // The log since the last call, emptied.
  std::vector<std::string> TakeLog() { return std::exchange(m_log, {}); }

 protected:
  // Binds each member to the control with the matching id; the members can be used only after the
  // dialog has been created.
  void DoDataExchange(CDataExchange* pDX) override {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_EDIT, m_edit);
    DDX_Control(pDX, IDC_CHECK, m_check);
    DDX_Control(pDX, IDC_LINK, m_link);
    DDX_Control(pDX, IDC_QUICKDIAL, m_quickDial);
    DDX_Control(pDX, IDC_EMAILS, m_emails);
    DDX_Control(pDX, IDC_LIST, m_list);
    DDX_Control(pDX, IDC_TABS, m_tabs);
    DDX_Control(pDX, IDC_PROGRESS, m_progress);
    DDX_Control(pDX, IDC_ANIMATE, m_animate);
  }
  // A non-zero lParam marks a control's notification. The code is cast to short, so codes above
  // 0x7FFF log as negative. The call is then passed on, so normal handling, including reflection
  // to derived controls, still happens.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (lParam)
      m_log.push_back(std::to_string(LOWORD(wParam)) + ":" +
                      std::to_string(static_cast<short>(HIWORD(wParam))));
    return CDialog::OnCommand(wParam, lParam);
  }
  // Only tab selection notifications are logged. For TCN_SELCHANGING the answer is written to
  // pResult and TRUE is returned, so the base class leaves it alone; TCN_SELCHANGE goes on to the
  // base class.
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header->code == TCN_SELCHANGING || header->code == TCN_SELCHANGE) {
      m_log.push_back(std::to_string(header->idFrom) +
                      (header->code == TCN_SELCHANGE ? ":selchange" : ":selchanging"));
      if (header->code == TCN_SELCHANGING) {
        *pResult = m_refuseTabChange;
        return TRUE;
      }
    }
    return CDialog::OnNotify(wParam, lParam, pResult);
  }
};

class ControlsTest : public UiTest {
 protected:
  // The templates are registered before Create. Running until idle lets notifications sent during
  // creation arrive, and TakeLog then discards them, so every test starts with an empty log.
  void SetUp() override {
    UiTest::SetUp();
    kt::ui::RegisterDialogTemplates(nullptr, kTemplates);
    ASSERT_TRUE(dlg_.Create(IDD_CONTROLS));
    dlg_.ShowWindow(SW_SHOW);
    ui().RunUntilIdle();
    dlg_.TakeLog();
  }
  // The dialog is destroyed before the base teardown runs.
  void TearDown() override {
    dlg_.DestroyWindow();
    UiTest::TearDown();
  }
  HWND Item(int id) { return ::GetDlgItem(dlg_, id); }

  // Constructed with the fixture; it has a window only between SetUp and TearDown.
  CControlsDlg dlg_;
};

}  // namespace ctltest
