// SysInfoDlg: the "System Information" dialog (template 320), modal, opened
// by the main window's System Information command. It shows what the
// start-up probes found (VersionProbes.h): the operating system, the
// client's and the add-in's versions and the Outlook version; an add-in,
// Outlook or ACT! the probes did not find shows "Not installed". The ACT!
// pair exists but stays hidden.
//
// Source files by concern: SysInfoDlg.cpp (the texts), SysInfoDlgResources.cpp
// (template 320).
//
// User-interface thread only.
#pragma once

#include "afx/dialog.h"

class CTessarovalDlg;

namespace kt::client {

enum SysInfoDlgIds : UINT {
  IDD_SYSINFO = 320,
  IDC_SYSINFO_OS = 1281,
  IDC_SYSINFO_CLIENT = 1282,
  IDC_SYSINFO_CLIENT_CAPTION = 1283,
  IDC_SYSINFO_ADDIN = 1284,
  IDC_SYSINFO_ACT = 1285,
  IDC_SYSINFO_ACT_CAPTION = 1286,
  IDC_SYSINFO_ADDIN_CAPTION = 1287,
  IDC_SYSINFO_OUTLOOK_CAPTION = 1290,
  IDC_SYSINFO_OUTLOOK = 1291,
};

inline constexpr char kNotInstalled[] = "Not installed";

// Registers template 320.
void RegisterSysInfoDlgResources();

}  // namespace kt::client

class SysInfoDlg : public CDialog {
 public:
  // `main` outlives the dialog.
  explicit SysInfoDlg(CTessarovalDlg& main);
  ~SysInfoDlg() override;
  SysInfoDlg(const SysInfoDlg&) = delete;
  SysInfoDlg& operator=(const SysInfoDlg&) = delete;

 protected:
  BOOL OnInitDialog() override;

 private:
  CTessarovalDlg& m_main;
};
