// CMeetMe: the Meet-Me scheduling dialog (template 193), a modeless child of
// the main window, made once on first use and then only shown and hidden;
// the main window stays disabled while it is shown. It shows the dial-in
// line, the Conference ID and the moderator's PIN (the last four characters
// of the saved passcode, shown on screen only), explains how a dial-in
// conference runs, and offers three actions: an e-mail invitation and a
// calendar entry, each through Outlook or ACT!, and dialling the conference
// line from the conference panel.
//
// The Conference ID is the one the main window derives from the moderator's
// passcode, as the service defines the dial-in conference; the invitations
// carry it. The PIN goes into no invitation.
//
// Source files by concern: MeetMe.cpp (the dialog: columns, instructions,
// Dial, closing), MeetMeInvite.cpp (the invitation texts, Email and
// Calendar through Outlook and ACT!), MeetMeResources.cpp (template 193).
//
// User-interface thread only; no lock.
#pragma once

#include <string>

#include "afx/list_ctrl.h"
#include "client/MainWindowParts.h"

class CTessarovalDlg;

namespace kt::console {

enum MeetMeIds : UINT {
  IDD_MEET_ME = 193,
  IDC_MEETME_EMAIL = 1172,
  IDC_MEETME_CALENDAR = 1173,
  IDC_MEETME_SETTINGS = 1174,
  IDC_MEETME_LIST = 1175,
  IDC_MEETME_DIAL = 1238,
  IDC_MEETME_FRAME_RIGHT = 1308,
  IDC_MEETME_INSTRUCTIONS = 1318,
  IDC_MEETME_FRAME_LEFT = 1319,
  IDC_MEETME_FRAME_TOP = 1320,
  IDC_MEETME_STEPS = 1321,
  IDC_MEETME_FRAME_BOTTOM = 1300,
};

// The name of the call-list party that dials the conference line.
inline constexpr char kConferenceLineParty[] = "Conference Line";

// The invitation's subject, and its body for an e-mail (with a placeholder
// for the date and time) or a calendar entry (whose own date and time
// apply). `line` is the formatted dial-in number, `web_address` the
// service's web address that closes the text.
inline constexpr char kInvitationSubject[] = "Conference Call";
enum class InvitationKind { kEmail, kCalendar };
std::string InvitationText(InvitationKind kind, const std::string& line, const std::string& conference_id,
                           const std::string& web_address);

// Registers template 193.
void RegisterMeetMeResources();

}  // namespace kt::console

class CMeetMe : public kt::client::MeetMeDialogPart {
 public:
  explicit CMeetMe(CTessarovalDlg& main);
  ~CMeetMe() override;
  CMeetMe(const CMeetMe&) = delete;
  CMeetMe& operator=(const CMeetMe&) = delete;

  // Fills the row and the two instruction texts for the Conference ID and
  // the dial-in number (ten digits); `security` (the account's moderator
  // security) does not change what is shown.
  void SetInstructions(const char* conference_id, const char* dial_in, int security) override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  afx_msg void OnEmail();
  afx_msg void OnCalendar();
  afx_msg void OnDial();
  DECLARE_MESSAGE_MAP()

 private:
  // The invitation through each route (MeetMeInvite.cpp).
  void EmailThroughAct(const std::string& body);
  void EmailThroughOutlook(const std::string& body);
  void CalendarThroughAct(const std::string& body);
  void CalendarThroughOutlook(const std::string& body);
  // The invitation text for the line and Conference ID last shown.
  std::string Invitation(kt::console::InvitationKind kind) const;
  // The row's column `column` (0 line, 1 Conference ID, 2 PIN).
  std::string RowText(int column) const;
  // The moderator's PIN: the last four characters of the saved passcode.
  std::string Pin() const;
  // Hides the dialog and gives the main window its input back.
  void Close();

  CTessarovalDlg& m_main;
  CListCtrl m_list;
  // What SetInstructions was last given: the formatted line and the Conference ID.
  std::string m_line;
  std::string m_conferenceId;
};
