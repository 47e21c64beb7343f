// The Meet-Me dialog: its columns, the instructions and the row for the
// Conference ID and the dial-in line, dialling the line from the panel, and
// closing.
#include "console/MeetMe.h"

#include <cmath>
#include <string>

#include "client/Message.h"
#include "client/SkinControl.h"
#include "client/TessarovalDlg.h"
#include "client/Validation.h"
#include "console/Dialout.h"
#include "console/GroupItem.h"
#include "console/PartyList.h"
#include "win32/controls.h"
#include "win32/list_controls.h"

using namespace kt::console;

namespace {

// Pairs each frame control with the skin piece SkinControls gives it in OnInitDialog.
const kt::client::ControlSkin kFrameSkins[] = {
    {IDC_MEETME_FRAME_TOP, "ListBoxBdrTopLgt"},
    {IDC_MEETME_FRAME_BOTTOM, "ListBoxBdrBotLgt"},
    {IDC_MEETME_FRAME_RIGHT, "ListBoxBdrRgtLgt"},
    {IDC_MEETME_FRAME_LEFT, "ListBoxBdrButtonLft"},
};

// The PIN shown is at most this many characters, taken from the end of the saved passcode.
constexpr std::size_t kPinLength = 4;

}  // namespace

BEGIN_MESSAGE_MAP(CMeetMe, CDialog)
ON_BN_CLICKED(IDC_MEETME_EMAIL, &CMeetMe::OnEmail)
ON_BN_CLICKED(IDC_MEETME_DIAL, &CMeetMe::OnDial)
ON_BN_CLICKED(IDC_MEETME_CALENDAR, &CMeetMe::OnCalendar)
END_MESSAGE_MAP()

CMeetMe::CMeetMe(CTessarovalDlg& main) : MeetMeDialogPart(IDD_MEET_ME, &main), m_main(main) {}

CMeetMe::~CMeetMe() {
  // Destroys the dialog's window only if one still exists.
  if (m_hWnd) DestroyWindow();
}

void CMeetMe::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }

BOOL CMeetMe::OnInitDialog() {
  CDialog::OnInitDialog();
  kt::client::SkinControls(m_hWnd, kFrameSkins);
  m_list.SubclassDlgItem(IDC_MEETME_LIST, this);
  m_list.InsertColumn(0, "Conference Line", LVCFMT_LEFT, 120);
  m_list.InsertColumn(1, "Conference ID", LVCFMT_LEFT, 90);
  m_list.InsertColumn(2, "PIN", LVCFMT_LEFT, 120);
  CRect client;
  GetClientRect(&client);
  // The insert widths are replaced by shares of the dialog's client width: a 400-pixel client
  // gives 120, 112 and 108.
  const double w = client.Width();
  m_list.SetColumnWidth(0, static_cast<int>(std::floor(w * 0.3)));
  m_list.SetColumnWidth(1, static_cast<int>(std::floor(w * 0.28)));
  m_list.SetColumnWidth(2, static_cast<int>(std::floor(w * 0.27)));
  return TRUE;
}

std::string CMeetMe::Pin() const {
  std::string user_id;
  std::string passcode;
  m_main.LoadSavedLogin(user_id, passcode);
  // A passcode of four or fewer characters is shown whole; "12345678" gives "5678".
  return passcode.size() > kPinLength ? passcode.substr(passcode.size() - kPinLength) : passcode;
}

void CMeetMe::SetInstructions(const char* conference_id, const char* dial_in, int /*security*/) {
  const std::string id = conference_id ? conference_id : "";
  std::string line = dial_in ? dial_in : "";
  kt::client::FormatPhoneNumber(line);
  // The formatted line and the id are kept for Invitation, so the invitation text uses the same
  // forms as the row.
  m_line = line;
  m_conferenceId = id;

  m_list.DeleteAllItems();
  // Not logged in, or no id: the instructions name the problem, the steps are emptied and the row
  // gets a placeholder text, so the list never stays empty.
  const bool logged_in = m_main.ConnectionState() == kt::client::kStateLoggedIn;
  if (!logged_in) {
    SetDlgItemText(IDC_MEETME_INSTRUCTIONS, "You must log in to view your Meet-Me Code. ");
    SetDlgItemText(IDC_MEETME_STEPS, "");
    m_list.InsertItem(0, "Please Log In");
    return;
  }
  if (id.empty()) {
    SetDlgItemText(IDC_MEETME_INSTRUCTIONS, "There was an error retrieving your Conference ID. ");
    SetDlgItemText(IDC_MEETME_STEPS, "");
    m_list.InsertItem(0, "");
    return;
  }
  // The same line and id appear in the instructions, the steps and the row, with the PIN only in
  // the steps and its own column.
  const std::string pin = Pin();
  const std::string instructions =
      "To conduct a scheduled conference, distribute the toll-free conference line " + line +
      ", the Conference ID " + id + ", and your predetermined time to your participants in advance. ";
  const std::string steps = "At your predetermined time, your participants will call " + line +
                            ", and enter the Conference ID " + id + ". You will also call " + line +
                            " and enter the Conference ID " + id +
                            ". As the moderator, press * when prompted and enter your pin " + pin + ". ";
  SetDlgItemText(IDC_MEETME_INSTRUCTIONS, instructions.c_str());
  SetDlgItemText(IDC_MEETME_STEPS, steps.c_str());
  // The one row's three columns are what OnDial reads back through RowText.
  const int row = m_list.InsertItem(0, line.c_str());
  m_list.SetItemText(row, 1, id.c_str());
  m_list.SetItemText(row, 2, pin.c_str());
}

std::string CMeetMe::RowText(int column) const {
  // Empty text when the list has no window or no row.
  return m_list.m_hWnd && m_list.GetItemCount() > 0 ? m_list.GetItemText(0, column) : std::string();
}

void CMeetMe::OnDial() {
  std::string line = RowText(0);
  // Dials only when column 0 is a valid phone number and column 1 passes the digit check;
  // otherwise the dialog stays open.
  if (kt::client::ValidatePhoneNumber(line) != kt::client::kValid ||
      kt::client::ValidateDigits(RowText(1)) != kt::client::kValid) {
    return;
  }
  kt::client::NormalizePhoneNumber(line);
  CDialout* panel = ThePanel();
  if (!panel) return;
  CPartyList& parties = panel->Parties();
  // Reuses the panel's existing conference-line party if there is one; otherwise adds it in the
  // dial-pad group under the normalized line.
  int row = parties.FindParty(kConferenceLineParty, "");
  const bool added = row < 0;
  if (added) {
    row = panel->AddNewParty(kConferenceLineParty, line.c_str(), "", line.c_str(), "", "", "", "", "", "", "",
                             "", kGroupDialPad, 1, "", "", "", "", nullptr);
    if (row < 0) return;
  }
  // While the panel is dialling nothing is selected or dialled, but the dialog still closes. A
  // newly added party is always dialled; an existing one only when its status is not active.
  if (!panel->IsDialing()) {
    panel->ClearSelection();
    panel->SelectParty(row);
    if (added || !IsActiveStatus(parties.GetStatus(row))) panel->DialSelectedParty(nullptr);
  }
  Close();
}

void CMeetMe::Close() {
  // OK, Cancel and Dial all end here, and each gives the main window back its input.
  EndDialog(IDOK);
  m_main.EnableWindow(TRUE);
}

void CMeetMe::OnOK() { Close(); }

void CMeetMe::OnCancel() { Close(); }
