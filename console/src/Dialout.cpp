// The conference panel: construction, initialisation, the message map and
// what the lists and the main window ask of it.
#include "console/Dialout.h"

#include <cmath>

#include "client/LogMessage.h"
#include "client/SkinControl.h"
#include "client/TessarovalApp.h"
#include "client/TessarovalDlg.h"
#include "console/GroupItemsFile.h"
#include "console/RestartPause.h"
#include "win32/files.h"
#include "win32/list_view.h"

using namespace kt::console;
using kt::client::SkinWindow;

namespace kt::console {
namespace {

// OnInitDialog sets this, and the destructor clears it only while it still points at that panel.
// So the destruction of an older panel never wipes a newer panel's registration, and ThePanel
// answers null before the first initialisation.
CDialout* g_panel = nullptr;

// Skinned in step 5 of the initialisation, in this order (the dialog itself between).
const kt::client::ControlSkin kLoadingSkins[] = {
    {IDC_LOADING, "LoadingButton"},       {IDC_LOADING_ABOVE, "LoadingButton"},
    {IDC_LOADING_BELOW, "LoadingButton"}, {IDC_LOADING_LEFT, "LoadingLft"},
    {IDC_LOADING_RIGHT, "LoadingRgt"},
};
const kt::client::ControlSkin kFrameSkins[] = {
    {IDC_LOGO, "LogoButton"},
    {IDC_POWERED_BY, "PowrdByButton"},
    {IDC_PHONE_AREA_TOP, "PhonAraTop"},
    {IDC_PHONE_AREA_BOTTOM, "PhonAraBot"},
    {IDC_PHONE_AREA_LEFT, "PhonAraLft"},
    {IDC_MOD_AREA, "ModAra"},
    {IDC_MOD_AREA_BOTTOM, "ModAraBot"},
    {IDC_MOD_AREA_LEFT, "ModAraLft"},
    {IDC_MODERATOR_BUTTON, "ModButton"},
    {IDC_ADD, "AddButton"},
    {IDC_LIST_BORDER_TOP, "ListBoxBdrButtonTop"},
    {IDC_LIST_BORDER_BOTTOM, "ListBoxBdrButtonBot"},
    {IDC_LIST_BORDER_RIGHT, "ListBoxBdrButtonRgt"},
    {IDC_LIST_BORDER_LEFT, "ListBoxBdrButtonLft"},
    {IDC_DIAL, "DialButton"},
    {IDC_START, "DialButton"},
    {IDC_REMOVE, "RmButton"},
    {IDC_QUICK_DIAL, "QDialList"},
};
// Skinned in step 11.
const kt::client::ControlSkin kCallSkins[] = {
    {IDC_CANCEL_DIAL, "CanclButton"}, {IDC_DROP, "DropButton"},        {IDC_MUTE, "MutButton"},
    {IDC_UNMUTE, "UnMutButton"},      {IDC_HOLD, "HoldButton"},        {IDC_UNHOLD, "UnholdButton"},
    {IDC_RECORD, "RcButton"},         {IDC_STOP_RECORD, "RcOnButton"}, {IDC_DROP_ALL, "DropAllButton"},
};

// The panel's layout: left, top, width and height shares of the panel's
// change in size.
const CResizeInfo kLayout[] = {
    {IDC_CALL_LIST, 0, 0, 100, 100},
    {IDC_MODERATOR_ROW, 0, 0, 100, 0},
    {IDC_DIAL, 100, 0, 0, 0},
    {IDC_START, 100, 0, 0, 0},
    {IDC_CANCEL_DIAL, 100, 0, 0, 0},
    {IDC_DROP, 100, 0, 0, 0},
    {IDC_MUTE, 100, 0, 0, 0},
    {IDC_UNMUTE, 100, 0, 0, 0},
    {IDC_HOLD, 100, 0, 0, 0},
    {IDC_UNHOLD, 100, 0, 0, 0},
    {IDC_RECORD, 100, 0, 0, 0},
    {IDC_STOP_RECORD, 100, 0, 0, 0},
    {IDC_DROP_ALL, 100, 0, 0, 0},
    {IDC_REMOVE, 100, 0, 0, 0},
    {IDC_REMOVE_ALL, 100, 0, 0, 0},
    {IDC_ADD, 0, 100, 0, 0},
    {IDC_QUICK_DIAL, 0, 100, 0, 0},
    {IDC_MODERATOR_BUTTON, 100, 0, 0, 0},
    {IDC_LOGO, 100, 0, 0, 0},
    {IDC_POWERED_BY, 100, 100, 0, 0},
    {IDC_PHONE_AREA_TOP, 0, 100, 0, 0},
    {IDC_PHONE_AREA_BOTTOM, 0, 100, 0, 0},
    {IDC_PHONE_AREA_LEFT, 0, 100, 0, 0},
    {IDC_MOD_AREA, 0, 0, 100, 0},
    {IDC_MOD_AREA_BOTTOM, 0, 0, 100, 0},
    {IDC_LIST_BORDER_TOP, 0, 0, 100, 0},
    {IDC_LIST_BORDER_BOTTOM, 0, 100, 100, 0},
    {IDC_LIST_BORDER_RIGHT, 100, 0, 0, 100},
    {IDC_LIST_BORDER_LEFT, 0, 0, 0, 100},
    {0, 0, 0, 0, 0},
};

}  // namespace

CDialout* ThePanel() { return g_panel; }

// The three paths are tried in order: the data folder's file, its aside copy, then the install
// folder's file. The first one that exists answers true.
bool GroupItemsFileExists() {
  // A save cut short leaves the list only in its aside copy, which the load
  // puts back: that counts as a list to load too.
  const std::string data = kt::client::DataFolder().string();
  for (const std::string& path :
       {kt::files::JoinPath(data, kGroupItemsFile), kt::files::JoinPath(data, kGroupItemsAside),
        kt::files::JoinPath(kt::client::InstallFolder(), kGroupItemsFile)}) {
    if (PathFileExists(path.c_str())) return true;
  }
  return false;
}

}  // namespace kt::console

// Several inputs share a handler: the moderator button, its accelerator and its context item all
// reach OnModeratorSetup; Record and Stop Record both reach OnRecordToggle; the logo and
// powered-by buttons both reach OnCompanyPage.
BEGIN_MESSAGE_MAP(CDialout, CDialog)
ON_COMMAND(ID_ACCEL_SETUP, &CDialout::OnModeratorSetup)
ON_BN_CLICKED(IDC_MODERATOR_BUTTON, &CDialout::OnModeratorSetup)
ON_COMMAND(ID_CONTEXT_SETUP, &CDialout::OnModeratorSetup)
ON_BN_CLICKED(IDC_ADD, &CDialout::OnAddbut)
ON_BN_CLICKED(IDC_REMOVE, &CDialout::OnRemovebut)
ON_COMMAND(ID_CONTEXT_REMOVE, &CDialout::OnRemovebut)
ON_COMMAND(ID_ACCEL_REMOVE, &CDialout::OnRemovebut)
ON_WM_CONTEXTMENU()
ON_COMMAND(ID_CONTEXT_ADD_NEW, &CDialout::OnAddNewParty)
ON_COMMAND(ID_ACCEL_ADD, &CDialout::OnAddNewParty)
ON_BN_CLICKED(IDC_START, &CDialout::OnStartbut)
ON_COMMAND(ID_CONTEXT_DIAL_FOR_START, &CDialout::OnStartbut)
ON_BN_CLICKED(IDC_CANCEL_DIAL, &CDialout::OnCancelbut)
ON_COMMAND(ID_CONTEXT_CANCEL_DIAL, &CDialout::OnCancelbut)
ON_BN_CLICKED(IDC_DROP, &CDialout::OnDropbut)
ON_COMMAND(ID_CONTEXT_DROP, &CDialout::OnDropbut)
ON_COMMAND(ID_ACCEL_DROP, &CDialout::OnDropbut)
ON_BN_CLICKED(IDC_DROP_ALL, &CDialout::OnDropallbut)
ON_COMMAND(ID_CONTEXT_END_CALL, &CDialout::OnDropallbut)
ON_COMMAND(ID_ACCEL_DROP_ALL, &CDialout::OnDropallbut)
ON_BN_CLICKED(IDC_DIAL, &CDialout::OnDialbut)
ON_COMMAND(ID_CONTEXT_DIAL_FOR_DIAL, &CDialout::OnDialbut)
ON_COMMAND(ID_ACCEL_ESCAPE, &CDialout::OnEscape)
ON_COMMAND(ID_ACCEL_DIAL, &CDialout::OnAcceleratorDial)
ON_CBN_DROPDOWN(IDC_QUICK_DIAL, &CDialout::OnQuickDialDropDown)
ON_CBN_SELCHANGE(IDC_QUICK_DIAL, &CDialout::OnQuickDialSelChange)
ON_CBN_CLOSEUP(IDC_QUICK_DIAL, &CDialout::OnQuickDialCloseUp)
ON_CBN_KILLFOCUS(IDC_QUICK_DIAL, &CDialout::OnQuickDialKillFocus)
ON_MESSAGE(WM_QUICKDIAL_FOCUS_LEFT, &CDialout::OnQuickDialFocusLeft)
ON_COMMAND(ID_CONTEXT_EDIT, &CDialout::OnEditSelected)
ON_WM_PAINT()
ON_WM_TIMER()
ON_BN_CLICKED(IDC_HOLD, &CDialout::OnHoldbut)
ON_BN_CLICKED(IDC_UNHOLD, &CDialout::OnUnholdbut)
ON_BN_CLICKED(IDC_MUTE, &CDialout::OnMutebut)
ON_BN_CLICKED(IDC_UNMUTE, &CDialout::OnUnmutebut)
ON_BN_CLICKED(IDC_RECORD, &CDialout::OnRecordToggle)
ON_BN_CLICKED(IDC_STOP_RECORD, &CDialout::OnRecordToggle)
ON_BN_CLICKED(IDC_LOGO, &CDialout::OnCompanyPage)
ON_BN_CLICKED(IDC_POWERED_BY, &CDialout::OnCompanyPage)
ON_WM_MOUSEMOVE()
ON_NOTIFY_EX(TTN_NEEDTEXT, 0, &CDialout::OnToolTipNotify)
END_MESSAGE_MAP()

CDialout::CDialout(CTessarovalDlg* main, std::unique_ptr<kt::client::SessionApi> session)
    : ConferencePanel(IDD_DIALOUT, nullptr),
      m_pMainWnd(main),
      m_tLastActivity(kt::clock::Time()),
      m_pMessage(session ? std::make_unique<kt::client::Message>(std::move(session))
                         : std::make_unique<kt::client::Message>()),
      m_moderatorList(*this),
      m_groupList(*this, kt::client::DataFolder().string(), kt::client::InstallFolder()),
      m_partyList(*this, m_groupList, m_moderatorList) {
  // The Message object gets the panel as its activity target and the main window, which may be
  // null, before any window exists.
  m_pMessage->SetActivity(this);
  m_pMessage->SetMainWindow(main);
  // The restart count is read only when there is an application object with a command line;
  // otherwise m_nRestartsCarried keeps its initial value.
  if (const CWinApp* app = AfxGetApp(); app && app->m_lpCmdLine)
    m_nRestartsCarried = kt::console::RestartsCarried(app->m_lpCmdLine);
  // The party list was built holding the group and moderator lists; here those two get their
  // pointer back to it, once all three exist.
  m_groupList.SetPartyList(&m_partyList);
  m_moderatorList.SetPartyList(&m_partyList);
}

CDialout::~CDialout() {
  // KillTimer needs the window's handle, so each nonzero timer is killed only while the window
  // still exists, and this happens before DestroyWindow.
  if (m_nStartDialTimer && m_hWnd) KillTimer(m_nStartDialTimer);
  if (m_nDialReportTimer && m_hWnd) KillTimer(m_nDialReportTimer);
  if (m_nLateStartTimer && m_hWnd) KillTimer(m_nLateStartTimer);
  if (g_panel == this) g_panel = nullptr;
  if (m_hWnd) DestroyWindow();
}

BOOL CDialout::OnInitDialog() {
  CDialog::OnInitDialog();
  ShowWindow(SW_SHOW);
  // The panel becomes reachable through ThePanel only once its dialog window exists.
  g_panel = this;
  if (m_pMainWnd) m_pMessage->SetEventWindow(m_pMainWnd->m_hWnd);  // the network's records go there

  // Both lists are subclassed before their styles and columns are set, because those calls go
  // through the lists' window handles.
  m_partyList.SubclassDlgItem(IDC_CALL_LIST, this);
  m_partyList.SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_SUBITEMIMAGES);
  m_partyList.InitColumns();
  m_moderatorList.SubclassDlgItem(IDC_MODERATOR_ROW, this);
  SkinWindow(m_moderatorList.m_hWnd, "ModList", 0);
  m_moderatorList.SetBkColor(kModeratorRowBackground);
  m_moderatorList.SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_SUBITEMIMAGES);
  m_moderatorList.InitColumns();

  kt::client::SkinControls(m_hWnd, kLoadingSkins);
  SkinWindow(m_hWnd, "DialogBgdDrk", 0);
  kt::client::SkinControls(m_hWnd, kFrameSkins);

  m_hAccel = LoadAccelerators(nullptr, MAKEINTRESOURCE(IDR_DIALOUT_ACCEL));
  m_toolTip.Create(this);
  EnableToolTips(TRUE);

  ShowStartOrDial(true);
  ShowRecordOrStop(true);
  DisableCallButtons();

  if (m_pMainWnd) {
    // The moderator's details pass through fixed buffers, so longer values are cut: 128 characters
    // for name and company, 64 for the number and 16 for the extension, each including the
    // terminator.
    char name[128] = {};
    char company[128] = {};
    char number[64] = {};
    char extension[16] = {};
    m_pMainWnd->GetModeratorNameCompany(name, sizeof name, company, sizeof company);
    m_pMainWnd->GetModeratorPhone(number, sizeof number);
    m_pMainWnd->GetModeratorExtension(extension, sizeof extension);
    m_pMainWnd->SetModeratorSummary(name, company, number, extension);
  }

  m_contextMenu.LoadMenu(IDR_PARTY_MENU);
  if (m_pMainWnd) m_pMainWnd->ShowLoginState(0, 1, 0, 0);
  // The group dial list keeps its records itself; its columns need no set-up here.

  kt::client::SkinControls(m_hWnd, kCallSkins);

  // The resize helper takes each control's shares from kLayout. For example, {IDC_DIAL, 100, 0, 0,
  // 0} moves the Dial button by the panel's whole change in width, and the call list grows by all
  // of it.
  m_resize.Create(m_hWnd, TRUE, 100);
  m_resize.AddControls(kLayout);
  m_resize.SetResizable(FALSE);

  // Called unqualified inside a member, this names CDialout::GroupItemsFileExists, which asks the
  // store, and not the free function of the same name.
  ShowLoadingPanel(GroupItemsFileExists() ? 1 : 0);

  CWnd* parent = GetParent();
  if (parent) {
    RECT area{};
    RECT own{};
    parent->GetClientRect(&area);
    GetWindowRect(&own);
    const int width = own.right - own.left;
    const int height = own.bottom - own.top;
    // The panel is centred across the parent's client area and moved 5 pixels right, with its top
    // at 1% of the parent's height rounded up. For example, a 1000×650 area and an 800-wide panel
    // give x = 100 + 5 = 105 and y = ceil(6.5) = 7.
    const int x = ((area.right - area.left) - width) / 2 + 5;
    const int y = static_cast<int>(std::ceil((area.bottom - area.top) * 0.01));
    SetWindowPos(nullptr, x, y, width, height, SWP_NOZORDER);
    RedrawWindow();
  }
  return TRUE;
}

void CDialout::DoDataExchange(CDataExchange* pDX) {
  // The group dial list keeps its records in memory; control 1027 stays its hidden stand-in.
  CDialog::DoDataExchange(pDX);
}

// The store's own folders decide, as they do for its load and its saves.
bool CDialout::GroupItemsFileExists() { return m_groupList.FileExists(); }

// ---- What the main window asks ---------------------------------------------------

int CDialout::CountActive() { return m_partyList.m_hWnd ? m_partyList.CountActive() : 0; }

// Like its neighbours, this gives a neutral answer (false, 0, or nothing done) while the call list
// has no window, that is, before OnInitDialog subclasses it.
bool CDialout::IsDialing() { return m_partyList.m_hWnd && m_partyList.IsDialing(); }

void CDialout::ClearSelection() {
  if (m_partyList.m_hWnd) m_partyList.ClearSelection();
}

void CDialout::RedrawCallList() {
  if (m_partyList.m_hWnd)
    m_partyList.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
}

// On false, data_id is left untouched. On true, it holds the DataId of the row GetSelectedRow
// reports.
bool CDialout::SelectedDataId(int& data_id) {
  if (!m_partyList.m_hWnd) return false;
  const int row = m_partyList.GetSelectedRow();
  if (row < 0) return false;
  data_id = m_partyList.GetDataId(row);
  return true;
}

// After sorting by status, and only if there are any rows, row 0 is scrolled into view and becomes
// the only selection.
void CDialout::ShowConnectedParties() {
  if (!m_partyList.m_hWnd) return;
  m_partyList.SetSortColumn(kPartyStatusColumn);
  m_partyList.Resort();
  if (m_partyList.GetCount() > 0) {
    m_partyList.EnsureVisible(0, FALSE);
    m_partyList.ClearSelection();
    m_partyList.SelectParty(0);
  }
}

void CDialout::ResortParties() {
  if (m_partyList.m_hWnd) m_partyList.Resort();
}

void CDialout::RefitColumns() {
  if (m_partyList.m_hWnd) m_partyList.ResizeColumns();
  if (m_moderatorList.m_hWnd) m_moderatorList.ResizeColumns();
}

void CDialout::ResetColumnWidths() {
  if (m_partyList.m_hWnd) m_partyList.ResetColumnWidths();
}

// The flag is ignored.
void CDialout::SetMaximized(bool) {
  // The panel's layout follows the main window's size; nothing differs when maximised.
}

void CDialout::SetModerator(const char* name, const char* company, const char* number,
                            const char* extension) {
  if (m_moderatorList.m_hWnd) m_moderatorList.SetModerator(name, company, number, extension);
}

void CDialout::RenewActivity() { m_tLastActivity = kt::clock::Time(); }

bool CDialout::GroupItemsLoaded() { return m_groupList.IsLoaded(); }

void CDialout::LoadGroupItems() { m_groupList.LoadItems(); }

// ---- What the lists ask --------------------------------------------------------------

void CDialout::EnsureDialPadGroup(int data_id) {
  std::string groups;
  // The party's group list is produced by EditGroupList from kGroupDialPad and the flag 1, then
  // stored back with SetGroups.
  m_groupList.EditGroupList(data_id, groups, kGroupDialPad, 1);
  m_groupList.SetGroups(data_id, groups);
}

// This answers 0 when there is no main window.
int CDialout::PartyView() { return m_pMainWnd ? m_pMainWnd->m_nPartyView : 0; }

void CDialout::SetPartyView(int view) {
  if (m_pMainWnd) m_pMainWnd->SetPartyView(view);
}

void CDialout::StartModeratorOnlyTimer() {
  if (m_pMainWnd) m_pMainWnd->StartModeratorOnlyTimer();
}

void CDialout::StopModeratorOnlyTimer() {
  if (m_pMainWnd) m_pMainWnd->StopModeratorOnlyTimer();
}

// The loop returns at the first selected row other than 0, so that selection is kept. With
// selection {0, 3} it leaves at 3. With nothing selected, or only row 0, row 0 is selected.
void CDialout::SelectFirstRowUnlessOtherSelected() {
  if (!m_partyList.m_hWnd || m_partyList.GetCount() == 0) return;
  for (int row = m_partyList.GetNextItem(-1, LVNI_SELECTED); row >= 0;
       row = m_partyList.GetNextItem(row, LVNI_SELECTED)) {
    if (row != 0) return;
  }
  m_partyList.SelectParty(0);
}

// Rows below -1 or at or beyond the row count are ignored.
void CDialout::SetRecFlag(int row, int flag) {
  // Row -1: every active row.
  if (m_partyList.m_hWnd && row >= -1 && row < m_partyList.GetCount()) m_partyList.SetRecFlag(row, flag);
}

void CDialout::PostToMainWindow(UINT message, WPARAM wParam, LPARAM lParam) {
  // The message is posted, not sent, so this returns before the main window handles it. It is
  // dropped when the main window or its handle is missing.
  if (m_pMainWnd && m_pMainWnd->m_hWnd) m_pMainWnd->PostMessage(message, wParam, lParam);
}

// This answers 100 when there is no main window.
int CDialout::LoadCount() { return m_pMainWnd ? m_pMainWnd->m_settings.m_nLoadCnt : 100; }

void CDialout::SaveLoadCount(int count) {
  if (m_pMainWnd) m_pMainWnd->SaveLoadCount(count);
}

// Both outputs come back empty when there is no main window, and each is cut at 127 characters.
void CDialout::GetModeratorNameCompany(std::string& name, std::string& company) {
  char n[128] = {};
  char c[128] = {};
  if (m_pMainWnd) m_pMainWnd->GetModeratorNameCompany(n, sizeof n, c, sizeof c);
  name = n;
  company = c;
}

int CDialout::GetModeratorNumbers(kt::client::ModeratorNumbers& numbers) {
  return m_pMainWnd ? m_pMainWnd->GetModeratorNumbers(numbers) : 0;
}

void CDialout::SetModeratorCallback(const std::string& number, const std::string& extension, int index) {
  if (!m_pMainWnd) return;
  std::string name;
  std::string company;
  GetModeratorNameCompany(name, company);
  kt::client::ModeratorNumbers numbers;
  m_pMainWnd->GetModeratorNumbers(numbers);
  // The stored record takes the name, company and numbers the main window already holds, together
  // with `index`. A failed save is only logged, and the summary below is updated either way.
  if (!m_pMainWnd->SaveModeratorInfo(name.c_str(), company.c_str(), numbers, index)) {
    LogMessage("@E The moderator's call-back number could not be stored (SetModeratorCallback())");
  }
  m_pMainWnd->SetModeratorSummary(name.c_str(), company.c_str(), number.c_str(), extension.c_str());
}
