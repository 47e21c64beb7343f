// ProblemsDlg: the problem report (template 356, "Problems?"), a small modal
// dialog that tells the user whom to contact and, on "Email Customer
// Service", prepares a mail to the support address (the setting
// SupportEmail) with a copy of the client's log:
//   - Outlook as the contact manager: a new Outlook mail, addressed, with
//     the subject, the body and the copy "TBSHOOT.LOG" attached, shown for
//     the user to send;
//   - else ACT! as the mail route: a new ACT! e-mail message with the
//     subject, the body and the copy attached (no recipient is set: the
//     user addresses it in ACT!);
//   - else the default mail program: the copy goes on the desktop as well,
//     a box says so, and the shell opens a "mailto:" address with the
//     subject and a body that asks for the file.
// The copy in the data folder and the one on the desktop replace those of
// the last report; a file or link already at either path is removed, never
// written through.
//
// Source files by concern: ProblemsDlg.cpp (the dialog, its picture, the
// copies and the choice of route), ProblemsDlgMail.cpp (the mail texts and
// the three routes), ProblemsDlgResources.cpp (template 356).
//
// User-interface thread only; the Outlook and ACT! calls are synchronous
// automation calls to their host programs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "afx/dialog.h"
#include "client/Picture.h"

class CTessarovalDlg;

namespace kt::client {

enum ProblemsDlgIds : UINT {
  IDD_PROBLEMS = 356,
  IDC_PROBLEMS_EMAIL = 1322,
  IDC_PROBLEMS_TEXT = 1327,
};

// What the dialog keeps of the text it is given.
inline constexpr std::size_t kProblemsTextMax = 511;

inline constexpr char kSupportLogName[] = "KQV.LOG";
inline constexpr char kSupportReportName[] = "TBSHOOT.LOG";
inline constexpr char kSupportSubject[] = "Desktop Customer Service Request";
inline constexpr char kSupportCaption[] = "Contact Support";

// The body of the Outlook and ACT! mail (lines ended by "\r\n").
std::string SupportMailBody();
// The body of the default mail program's address, line breaks as "%0A".
std::string SupportMailtoBody();
// "mailto:<support>?subject=<subject>&body=<body>", the subject as it stands.
std::string SupportMailtoAddress(std::string_view support);

// Removes what is at `target` (a link itself, not what it names) and copies
// `source` there, failing when something took the name meanwhile; true when
// the copy was made.
bool ReplaceWithCopy(const std::string& source, const std::string& target);

// Registers template 356.
void RegisterProblemsDlgResources();

}  // namespace kt::client

class ProblemsDlg : public CDialog {
 public:
  // Keeps the first kProblemsTextMax characters of `text` (null: none); the
  // routes read the main window's contact manager, mail route and support
  // address.
  ProblemsDlg(CTessarovalDlg& main, const char* text, CWnd* pParent = nullptr);
  ~ProblemsDlg() override;
  ProblemsDlg(const ProblemsDlg&) = delete;
  ProblemsDlg& operator=(const ProblemsDlg&) = delete;

  const std::string& Text() const { return m_text; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnPaint();
  afx_msg void OnEmailCustomerService();
  DECLARE_MESSAGE_MAP()

 private:
  // The routes (ProblemsDlgMail.cpp); each answers whether the dialog closes.
  bool MailThroughOutlook(const std::string& attachment);
  bool MailThroughAct(const std::string& attachment);
  // `report`: the copy in the data folder, empty when none was made.
  bool MailThroughDefaultProgram(const std::string& log, const std::string& report);

  CTessarovalDlg& m_main;
  std::string m_text;

 public:
  CPicture m_help;  // "help.gif" of the install folder
};
