// The problem report: its text and picture, the report copy of the log, and
// the choice of the mail route.
#include "client/ProblemsDlg.h"

#include <cstring>

#include "client/LogMessage.h"
#include "client/MailRoute.h"
#include "client/TessarovalApp.h"
#include "client/TessarovalDlg.h"
#include "win32/files.h"

namespace kt::client {

bool ReplaceWithCopy(const std::string& source, const std::string& target) {
  // DeleteFile removes a link itself; CopyFile with "fail if it exists"
  // writes a new file beside the target and renames it into place without
  // replacing anything, so nothing planted at the name is written through.
  ::DeleteFile(target.c_str());
  return ::CopyFile(source.c_str(), target.c_str(), TRUE) != FALSE;
}

}  // namespace kt::client

using namespace kt::client;

BEGIN_MESSAGE_MAP(ProblemsDlg, CDialog)
ON_WM_PAINT()
ON_BN_CLICKED(IDC_PROBLEMS_EMAIL, &ProblemsDlg::OnEmailCustomerService)
END_MESSAGE_MAP()

ProblemsDlg::ProblemsDlg(CTessarovalDlg& main, const char* text, CWnd* pParent)
    : CDialog(IDD_PROBLEMS, pParent), m_main(main) {
  if (text) m_text.assign(text, ::strnlen(text, kProblemsTextMax));
}

ProblemsDlg::~ProblemsDlg() = default;

void ProblemsDlg::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }

BOOL ProblemsDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_help.LoadFile(InstallFilePath("help.gif").c_str());
  SetDlgItemText(IDC_PROBLEMS_TEXT, m_text.c_str());
  return TRUE;
}

void ProblemsDlg::OnPaint() {
  CPaintDC dc(this);
  Default();
  RECT client{};
  GetClientRect(&client);
  m_help.PaintInDialogCorner(&dc, client);
}

void ProblemsDlg::OnEmailCustomerService() {
  const std::string folder = DataFolder().string();
  if (folder.empty()) LogMessage("The data folder is not known: the report has no copy of the log");
  const std::string log = kt::files::JoinPath(folder, kSupportLogName);
  const std::string report = kt::files::JoinPath(folder, kSupportReportName);
  const bool copied = !folder.empty() && ReplaceWithCopy(log, report);
  // The mail carries the copy; without one, the log itself.
  const std::string& attachment = copied ? report : log;

  bool close = false;
  if (m_main.m_settings.m_nDefaultContactMgr == 0) {
    close = MailThroughOutlook(attachment);
  } else if (m_main.m_nMailVia == kMailViaAct) {
    close = MailThroughAct(attachment);
  } else {
    close = MailThroughDefaultProgram(log, copied ? report : std::string());
  }
  if (close) EndDialog(IDOK);
}
