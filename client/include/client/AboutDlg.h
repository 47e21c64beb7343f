// CAboutDlg: the "About" dialog (template 100), modal, opened from the
// system menu's About entry and the main window's About command. It shows
// the logo of the install folder ("logo.bmp"), the client's version and the
// installation's company name, copyright and web address; the address is a
// link that the shell opens.
//
// Source files by concern: AboutDlg.cpp (texts, link, logo),
// AboutDlgResources.cpp (template 100).
//
// User-interface thread only.
#pragma once

#include "afx/dialog.h"
#include "client/ColorLabel.h"
#include "client/Picture.h"

class CTessarovalDlg;

namespace kt::client {

enum AboutDlgIds : UINT {
  IDD_ABOUTBOX = 100,
  IDC_ABOUT_LINK = 1075,
  IDC_ABOUT_VERSION = 1169,
  IDC_ABOUT_COMPANY = 1231,
  IDC_ABOUT_COPYRIGHT = 1232,
};

// Registers template 100.
void RegisterAboutDlgResources();

}  // namespace kt::client

class CAboutDlg : public CDialog {
 public:
  // `main` outlives the dialog.
  explicit CAboutDlg(CTessarovalDlg& main);
  ~CAboutDlg() override;
  CAboutDlg(const CAboutDlg&) = delete;
  CAboutDlg& operator=(const CAboutDlg&) = delete;

  CColorLabel m_link;  // label 1075, the company's web address
  CPicture m_logo;

 protected:
  BOOL OnInitDialog() override;
  afx_msg void OnLink();
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()

 private:
  CTessarovalDlg& m_main;
};
