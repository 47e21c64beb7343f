// PrefsDlg: the "Preferences" dialog (template 180), a modeless child of the
// main window, made once on first use and then only opened and closed. A tab
// control (1179) over five pages (PrefsPages.h, NetworkPrefs.h); the logo in
// the band below it; OK (1) checks and stores the pages in turn, Esc asks
// before it abandons the changes, the "Cancel" button (1259) abandons them at
// once. While it is shown the main window takes no input.
//
// Source files by concern: PrefsDlg.cpp (pages, tabs, OK, Cancel, painting),
// PrefsDlgResources.cpp (templates 180 to 184).
//
// User-interface thread only.
#pragma once

#include <memory>

#include "afx/tab_ctrl.h"
#include "client/MainWindowParts.h"
#include "client/Picture.h"
#include "client/PrefsPages.h"

class CTessarovalDlg;
class NetworkPrefs;

namespace kt::client {

enum PrefsDlgIds : UINT {
  IDD_PREFERENCES = 180,
  IDC_PREFS_TAB = 1179,
  IDC_PREFS_CANCEL = 1259,
};

// The page indexes of PrefsDlg::SelectPage.
enum PrefsPageIndex : int {
  kSecurityPage = 0,
  kModeratorPage = 1,
  kGeneralPage = 2,
  kNetworkPage = 3,
  kNoPage = 4,
  kMeetMePage = 5,
};

// Registers templates 180 to 184 and the Network page's
// (RegisterNetworkPrefsResources).
void RegisterPrefsDlgResources();

}  // namespace kt::client

class PrefsDlg : public kt::client::PrefsDialogPart {
 public:
  // `main` outlives the dialog.
  explicit PrefsDlg(CTessarovalDlg& main);
  ~PrefsDlg() override;
  PrefsDlg(const PrefsDlg&) = delete;
  PrefsDlg& operator=(const PrefsDlg&) = delete;

  // Disables the main window, loads every page afresh from it and shows
  // page `page`.
  void Open(int page) override;
  // Shows page `index` (0-3, 5) and hides the others; 4 changes no page.
  // The tab of that index, when there is one, becomes the current tab.
  void SelectPage(int index);

  // The tab control's client area in screen coordinates, as taken when the
  // dialog was made; the pages place themselves on it.
  const RECT& TabRect() const { return m_tabRect; }
  // The page of `index`; null for 4 and for a page that could not be made.
  CDialog* Page(int index) const;

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  afx_msg void OnCancelButton();
  afx_msg void OnTabChange(NMHDR* pNMHDR, LRESULT* pResult);
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()

 private:
  // Makes the five page objects, then their windows, showing an
  // "Initialization Error" box for each that fails.
  void CreatePages();
  // Hides the dialog and gives the main window its input back.
  void Close();

  CTessarovalDlg& m_main;
  CTabCtrl m_tab;
  CPicture m_logo;
  RECT m_tabRect{};
  std::unique_ptr<Genprefs> m_pGenprefs;
  std::unique_ptr<Modprefs> m_pModprefs;
  std::unique_ptr<Securityprefs> m_pSecurityprefs;
  std::unique_ptr<NetworkPrefs> m_pNetworkPrefs;
  std::unique_ptr<Meetmeprefs> m_pMeetmeprefs;
};
