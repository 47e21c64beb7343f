// CSetupDlg: the moderator set-up (template 306, "Moderator Set Up"), a
// modeless child of the main window, made once on first use and then only
// loaded, shown and hidden. The moderator's name, an optional company, up to
// five call-back numbers and which of them the service calls first; OK
// checks and stores the form (ValidateAndSaveModerator), "What's this?"
// explains it in the help window.
//
// Source files by concern: SetupDlg.cpp (the form, OK, Cancel, help),
// SetupDlgResources.cpp (template 306); the check and store is
// ModeratorForm.cpp.
//
// User-interface thread only.
#pragma once

#include "client/ColorLabel.h"
#include "client/MainWindowParts.h"
#include "client/ModeratorForm.h"

class CTessarovalDlg;

namespace kt::client {

enum SetupDlgIds : UINT {
  IDD_SETUP = 306,
  IDC_SETUP_INTRO = 1064,
  IDC_SETUP_WHATS_THIS = 1074,
  IDC_SETUP_NAME = kSetupFormIds.name,
  IDC_SETUP_COMPANY = kSetupFormIds.company,
  IDC_SETUP_WORK1 = kSetupFormIds.numbers[0],
  IDC_SETUP_WORK2 = kSetupFormIds.numbers[1],
  IDC_SETUP_MOBILE = kSetupFormIds.numbers[2],
  IDC_SETUP_HOME = kSetupFormIds.numbers[3],
  IDC_SETUP_OTHER = kSetupFormIds.numbers[4],
  IDC_SETUP_WORK1_EXT = kSetupFormIds.extensions[0],
  IDC_SETUP_WORK2_EXT = kSetupFormIds.extensions[1],
  IDC_SETUP_OTHER_EXT = kSetupFormIds.extensions[4],
  IDC_SETUP_DEF_WORK1 = kSetupFormIds.radios[0],
  IDC_SETUP_DEF_WORK2 = kSetupFormIds.radios[1],
  IDC_SETUP_DEF_MOBILE = kSetupFormIds.radios[2],
  IDC_SETUP_DEF_HOME = kSetupFormIds.radios[3],
  IDC_SETUP_DEF_OTHER = kSetupFormIds.radios[4],
};

// The help text of "What's this?" (" <CR> " breaks a line in the help window).
extern const char kSetupHelpText[];

// Registers template 306.
void RegisterSetupDlgResources();

}  // namespace kt::client

class CSetupDlg : public kt::client::SetupDialogPart {
 public:
  // `main` outlives the dialog.
  explicit CSetupDlg(CTessarovalDlg& main);
  ~CSetupDlg() override;
  CSetupDlg(const CSetupDlg&) = delete;
  CSetupDlg& operator=(const CSetupDlg&) = delete;

  // Fills the form from the main window's moderator information; Cancel is
  // enabled only when a set-up has been stored before.
  void LoadForm() override;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  afx_msg void OnWhatsThis();
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  DECLARE_MESSAGE_MAP()

 private:
  // Hides the dialog and gives the main window its input back.
  void Close();

  CTessarovalDlg& m_main;
  // The form's boxes (name, company, the five numbers, the three
  // extensions) and default radios, found once the window exists.
  HWND m_hBoxes[10] = {};
  HWND m_hRadios[5] = {};
  CColorLabel m_intro;
  CColorLabel m_whatsThis;
};
