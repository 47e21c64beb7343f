// The About dialog: the version and company texts, the web link, the logo.
#include "client/AboutDlg.h"

#include <cstring>
#include <string>

#include "client/SkinControl.h"
#include "client/TessarovalApp.h"
#include "client/TessarovalDlg.h"
#include "win32/process.h"

using namespace kt::client;

namespace {

// Skins that SkinControls applies in OnInitDialog: the four text lines take the dark static skin
// and OK the dark button skin.
const ControlSkin kAboutSkins[] = {
    {IDC_ABOUT_LINK, "StaticDrk"},
    {IDC_ABOUT_VERSION, "StaticDrk"},
    {IDC_ABOUT_COMPANY, "StaticDrk"},
    {IDC_ABOUT_COPYRIGHT, "StaticDrk"},
    {IDOK, "ButtonDrk"},
};

}  // namespace

BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
ON_STN_CLICKED(IDC_ABOUT_LINK, &CAboutDlg::OnLink)
ON_WM_PAINT()
END_MESSAGE_MAP()

CAboutDlg::CAboutDlg(CTessarovalDlg& main) : CDialog(IDD_ABOUTBOX, &main), m_main(main) {}

// Destroys the window only when one still exists, so the object can be destroyed whether or not
// the dialog was shown.
CAboutDlg::~CAboutDlg() {
  if (m_hWnd) DestroyWindow();
}

BOOL CAboutDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SkinWindow(m_hWnd, "DialogBgdGry", 0);
  SkinControls(m_hWnd, kAboutSkins);
  // The underline and link cursor are set only when subclassing succeeds; OnLink reads the address
  // back through m_link.
  if (m_link.SubclassDlgItem(IDC_ABOUT_LINK, this)) {
    m_link.SetFontUnderline(TRUE);
    m_link.SetLinkCursor();
  }
  // The logo is loaded once here and drawn by OnPaint in the dialog's corner.
  m_logo.LoadFile(InstallFilePath("logo.bmp").c_str());

  const ClientSettings& settings = m_main.m_settings;
  // The version setting gets a prefix, so "3.0" shows as "Version 3.0".
  SetDlgItemText(IDC_ABOUT_VERSION, (std::string("Version ") + settings.m_szVersionInfo).c_str());
  SetDlgItemText(IDC_ABOUT_COMPANY, settings.m_szCompanyName);
  SetDlgItemText(IDC_ABOUT_COPYRIGHT, settings.m_szCopyright);
  SetDlgItemText(IDC_ABOUT_LINK, settings.m_szCompanyURL);
  return TRUE;
}

void CAboutDlg::OnLink() {
  const int length = m_link.GetWindowTextLength();
  // One extra character leaves room for GetWindowText's terminating NUL; the resize then trims to
  // the characters actually copied.
  std::string address(static_cast<std::size_t>(length > 0 ? length : 0) + 1, '\0');
  m_link.GetWindowText(address.data(), static_cast<int>(address.size()));
  address.resize(std::strlen(address.c_str()));
  ShellExecuteA(m_hWnd, "open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void CAboutDlg::OnPaint() {
  CPaintDC dc(this);
  // Default painting runs first, so the logo drawn next stays on top.
  Default();
  RECT client{};
  GetClientRect(&client);
  m_logo.PaintInDialogCorner(&dc, client);
}
