// The "General" page: the tray icon. The extension dialling radios and the
// contact manager list are never shown; they carry UseAutoExt and
// DefaultContactMgr from the load to the save unchanged.
#include "client/PrefsPages.h"
#include "client/TessarovalDlg.h"
#include "win32/list_controls.h"

using namespace kt::client;

namespace {

// The contact manager list's items, by DefaultContactMgr.
constexpr const char* kContactManagers[] = {"Outlook", "Act"};

}  // namespace

Genprefs::Genprefs(CTessarovalDlg& main) : PrefsPage(IDD_GENPREFS, main) {}

Genprefs::~Genprefs() {
  if (m_hWnd) DestroyWindow();
}

BOOL Genprefs::OnInitDialog() {
  PrefsPage::OnInitDialog();
  for (const char* manager : kContactManagers)
    ::SendDlgItemMessageA(m_hWnd, IDC_GEN_CONTACT_MGR, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(manager));
  return TRUE;
}

void Genprefs::LoadPage() {
  const ClientSettings& settings = m_main.m_settings;
  Tick(IDC_GEN_TRAY, settings.m_bUseSystemTray != 0);
  Tick(IDC_GEN_AUTOEXT_YES, settings.m_bUseAutoExt != 0);
  Tick(IDC_GEN_AUTOEXT_NO, settings.m_bUseAutoExt == 0);
  if (settings.m_nDefaultContactMgr >= 0) {
    Enable(IDC_GEN_CONTACT_MGR, true);
    ::SendDlgItemMessageA(m_hWnd, IDC_GEN_CONTACT_MGR, CB_SETCURSEL,
                          static_cast<WPARAM>(settings.m_nDefaultContactMgr), 0);
  } else {
    ::SendDlgItemMessageA(m_hWnd, IDC_GEN_CONTACT_MGR, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  }
  if (settings.m_bMultContactMgrs == 0) Enable(IDC_GEN_CONTACT_MGR, false);
}

void Genprefs::SavePage() {
  m_main.SetUseAutoExt(Ticked(IDC_GEN_AUTOEXT_YES) ? 1 : 0);
  // Shows or removes the tray icon at once.
  m_main.SetUseSystemTray(Ticked(IDC_GEN_TRAY) ? 1 : 0);
  const auto selected = ::SendDlgItemMessageA(m_hWnd, IDC_GEN_CONTACT_MGR, CB_GETCURSEL, 0, 0);
  m_main.SetDefaultContactMgr(selected >= 0 ? static_cast<int>(selected) : -1);
}
