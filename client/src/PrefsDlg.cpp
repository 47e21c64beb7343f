// The Preferences dialog: its pages made once, loaded at each opening and
// switched by the tabs; OK stores the pages in turn and stops at the first
// that refuses; Esc asks, the "Cancel" button does not; the logo below the tabs.
#include "client/PrefsDlg.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <string>

#include "client/NetworkPrefs.h"
#include "client/SkinControl.h"
#include "client/TessarovalApp.h"
#include "client/TessarovalDlg.h"
#include "win32/message_box.h"

using namespace kt::client;

namespace {

constexpr const char* kTabLabels[] = {"Security", "Moderator", "General", "Network"};
constexpr ControlSkin kButtonSkins[] = {{IDOK, "ButtonDrk"}, {IDC_PREFS_CANCEL, "ButtonDrk"}};
constexpr int kPageIndexes[] = {kSecurityPage, kModeratorPage, kGeneralPage, kNetworkPage, kMeetMePage};

// A page object; a failure is shown, and the dialog goes on without it.
template <class Page>
void MakePage(std::unique_ptr<Page>& page, CTessarovalDlg& main, CWnd& dialog, const char* name) {
  page.reset(new (std::nothrow) Page(main));
  if (page) return;
  const std::string text = std::string("Error creating ") + name + " object";
  dialog.MessageBox(text.c_str(), "Initialization Error", MB_ICONERROR);
}

// A page's window inside `dialog`; a failure is shown likewise.
template <class Page>
void MakePageWindow(Page* page, UINT template_id, CWnd& dialog, const char* name) {
  if (!page || page->Create(template_id, &dialog)) return;
  const std::string text = std::string("Error creating ") + name + " dialog";
  dialog.MessageBox(text.c_str(), "Initialization Error", MB_ICONERROR);
}

// The page when its window exists.
template <class Page>
Page* Made(const std::unique_ptr<Page>& page) {
  return page && page->m_hWnd ? page.get() : nullptr;
}

}  // namespace

BEGIN_MESSAGE_MAP(PrefsDlg, CDialog)
ON_BN_CLICKED(IDC_PREFS_CANCEL, &PrefsDlg::OnCancelButton)
ON_NOTIFY(TCN_SELCHANGE, IDC_PREFS_TAB, &PrefsDlg::OnTabChange)
ON_WM_PAINT()
END_MESSAGE_MAP()

PrefsDlg::PrefsDlg(CTessarovalDlg& main) : PrefsDialogPart(IDD_PREFERENCES, &main), m_main(main) {}

PrefsDlg::~PrefsDlg() {
  // The pages' windows go with this one; their objects go after it.
  if (m_hWnd) DestroyWindow();
}

BOOL PrefsDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_logo.LoadFile(InstallFilePath("logo.bmp").c_str());
  m_tab.SubclassDlgItem(IDC_PREFS_TAB, this);
  for (int i = 0; i < static_cast<int>(std::size(kTabLabels)); ++i) m_tab.InsertItem(i, kTabLabels[i]);
  m_tab.GetClientRect(&m_tabRect);
  m_tab.ClientToScreen(&m_tabRect);
  SkinWindow(m_hWnd, "DialogBgdGry", 0);
  SkinControls(m_hWnd, kButtonSkins);
  CreatePages();
  return TRUE;
}

void PrefsDlg::CreatePages() {
  MakePage(m_pGenprefs, m_main, *this, "Genprefs");
  MakePage(m_pModprefs, m_main, *this, "Modprefs");
  MakePage(m_pSecurityprefs, m_main, *this, "Securityprefs");
  MakePage(m_pNetworkPrefs, m_main, *this, "NetworkPrefs");
  MakePage(m_pMeetmeprefs, m_main, *this, "Meetmeprefs");
  MakePageWindow(m_pGenprefs.get(), IDD_GENPREFS, *this, "Genprefs");
  MakePageWindow(m_pModprefs.get(), IDD_MODPREFS, *this, "Modprefs");
  MakePageWindow(m_pSecurityprefs.get(), IDD_SECURITYPREFS, *this, "Securityprefs");
  MakePageWindow(m_pNetworkPrefs.get(), IDD_NETWORK_PREFS, *this, "NetworkPrefs");
  MakePageWindow(m_pMeetmeprefs.get(), IDD_MEETMEPREFS, *this, "Meetmeprefs");
}

CDialog* PrefsDlg::Page(int index) const {
  switch (index) {
    case kSecurityPage:
      return Made(m_pSecurityprefs);
    case kModeratorPage:
      return Made(m_pModprefs);
    case kGeneralPage:
      return Made(m_pGenprefs);
    case kNetworkPage:
      return Made(m_pNetworkPrefs);
    case kMeetMePage:
      return Made(m_pMeetmeprefs);
    default:
      return nullptr;
  }
}

void PrefsDlg::Open(int page) {
  m_main.EnableWindow(FALSE);
  m_tab.ShowWindow(SW_SHOW);
  // Every opening starts from the stored values, dropping edits that an
  // earlier, cancelled opening left in the pages.
  if (NetworkPrefs* network = Made(m_pNetworkPrefs)) network->LoadPage();
  if (Genprefs* general = Made(m_pGenprefs)) general->LoadPage();
  if (Securityprefs* security = Made(m_pSecurityprefs)) security->LoadPage();
  if (Modprefs* moderator = Made(m_pModprefs)) moderator->LoadPage();
  if (Meetmeprefs* meet_me = Made(m_pMeetmeprefs)) meet_me->LoadPage();
  SelectPage(page);
}

void PrefsDlg::SelectPage(int index) {
  const bool known =
      std::find(std::begin(kPageIndexes), std::end(kPageIndexes), index) != std::end(kPageIndexes);
  if (known) {
    for (int i : kPageIndexes) {
      if (CDialog* page = Page(i)) page->ShowWindow(i == index ? SW_SHOW : SW_HIDE);
    }
  }
  // An index without a tab leaves the current tab as it is.
  m_tab.SetCurSel(index);
  m_tab.SetCurFocus(index);
}

void PrefsDlg::OnTabChange(NMHDR*, LRESULT* pResult) {
  SelectPage(m_tab.GetCurFocus());
  *pResult = 0;
}

void PrefsDlg::OnOK() {
  // Each page stores as it passes; a refusal stops here and keeps what the
  // pages before it stored.
  if (Genprefs* general = Made(m_pGenprefs)) general->SavePage();
  if (Modprefs* moderator = Made(m_pModprefs); moderator && !moderator->ValidatePage()) {
    SelectPage(kModeratorPage);
    return;
  }
  if (Securityprefs* security = Made(m_pSecurityprefs); security && !security->ValidatePage()) {
    SelectPage(kSecurityPage);
    return;
  }
  if (NetworkPrefs* network = Made(m_pNetworkPrefs);
      network && (!network->ValidateServer() || !network->ValidateProxy())) {
    SelectPage(kNetworkPage);
    return;
  }
  if (Meetmeprefs* meet_me = Made(m_pMeetmeprefs)) meet_me->SavePage();
  Close();
}

void PrefsDlg::OnCancel() {
  if (MessageBox("Cancel all preference changes?", "Cancel Changes", MB_ICONQUESTION | MB_YESNO) == IDYES)
    Close();
}

void PrefsDlg::OnCancelButton() { Close(); }

void PrefsDlg::Close() {
  EndDialog(IDCANCEL);
  m_main.EnableWindow(TRUE);
}

void PrefsDlg::OnPaint() {
  CPaintDC dc(this);
  if (!m_logo.m_pPicture) return;
  // The logo in the band below the tabs, centred in its height and a
  // quarter of the way to the OK button.
  RECT client{};
  GetClientRect(&client);
  RECT tab{};
  m_tab.GetWindowRect(&tab);
  ScreenToClient(&tab);
  RECT ok{};
  if (CWnd* button = GetDlgItem(IDOK)) {
    button->GetWindowRect(&ok);
    ScreenToClient(&ok);
  }
  const int x = client.left + (ok.left - m_logo.m_Width) / 2 / 2;
  const int y = tab.bottom + static_cast<int>((client.bottom - m_logo.m_Height - tab.bottom) * 0.5);
  m_logo.Paint(&dc, x, y, m_logo.m_Width, m_logo.m_Height, 0, 0);
}
