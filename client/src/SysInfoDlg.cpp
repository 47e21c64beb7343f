// The System Information dialog: the probes' texts in their labels.
#include "client/SysInfoDlg.h"

#include <string>

#include "client/SkinControl.h"
#include "client/TessarovalDlg.h"

using namespace kt::client;

SysInfoDlg::SysInfoDlg(CTessarovalDlg& main) : CDialog(IDD_SYSINFO, &main), m_main(main) {}

SysInfoDlg::~SysInfoDlg() {
  if (m_hWnd) DestroyWindow();
}

BOOL SysInfoDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The operating system's label is skinned with the call's last argument 1.
  SkinWindow(::GetDlgItem(m_hWnd, IDC_SYSINFO_OS), "EditLgt", 1);
  for (UINT id : {IDC_SYSINFO_CLIENT, IDC_SYSINFO_ADDIN, IDC_SYSINFO_OUTLOOK, IDC_SYSINFO_ACT}) {
    SkinWindow(::GetDlgItem(m_hWnd, static_cast<int>(id)), "EditLgt", 0);
  }

  const ClientSettings& settings = m_main.m_settings;
  SetDlgItemText(IDC_SYSINFO_OS, m_main.m_szWindowsVersion);
  SetDlgItemText(IDC_SYSINFO_CLIENT, settings.m_szVersionInfo);
  SetDlgItemText(IDC_SYSINFO_ADDIN, settings.m_szVersionInfoAddin);
  SetDlgItemText(IDC_SYSINFO_OUTLOOK, m_main.m_szOutlookVersion);
  SetDlgItemText(IDC_SYSINFO_ACT, m_main.m_szActVersion);
  const std::string app = settings.m_szAppName;
  SetDlgItemText(IDC_SYSINFO_CLIENT_CAPTION, (app + " Desktop Version:").c_str());
  SetDlgItemText(IDC_SYSINFO_ADDIN_CAPTION, (app + " DLL Version:").c_str());

  // What the probes did not find; the add-in's setting may hold a value
  // although no add-in version was probed (no Outlook).
  if (m_main.m_szAddinVersion[0] == '\0') SetDlgItemText(IDC_SYSINFO_ADDIN, kNotInstalled);
  if (m_main.m_szOutlookVersion[0] == '\0') SetDlgItemText(IDC_SYSINFO_OUTLOOK, kNotInstalled);
  if (m_main.m_szActVersion[0] == '\0') SetDlgItemText(IDC_SYSINFO_ACT, kNotInstalled);
  return TRUE;
}
