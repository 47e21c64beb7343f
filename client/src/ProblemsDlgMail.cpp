// The problem report's mail: its texts, and the three routes (Outlook, ACT!,
// the default mail program).
#include <string>

#include "act/automation.h"
#include "client/LogMessage.h"
#include "client/OutlookCheck.h"
#include "client/ProblemsDlg.h"
#include "client/RunningProcesses.h"
#include "client/TessarovalDlg.h"
#include "outlook/object_model.h"
#include "win32/files.h"
#include "win32/process.h"
#include "win32/roots.h"

namespace kt::client {
namespace {

constexpr char kRule[] = "---------------------------------------------------------------------------";
// The lines both bodies share, in their order.
constexpr const char* kBodyLines[] = {
    "[Describe the type of problem you are having here]",
    "",
    kRule,
    "[In addition, please provide the following info (if known)]:",
    "1. [Your Desktop User ID (email address)]",
    "2. [Your Conference ID]",
    "3. [Phone number where you can be reached]",
    kRule,
};

}  // namespace

// Plain-text body for Outlook and ACT!: each shared line ends with CRLF, followed by one more
// blank line.
std::string SupportMailBody() {
  std::string body;
  for (const char* line : kBodyLines) body += std::string(line) + "\r\n";
  return body + "\r\n";
}

// Body for a mailto link, where %0A is a URL-encoded line feed. It starts with a paragraph asking
// for the log to be attached, since this route attaches nothing itself.
std::string SupportMailtoBody() {
  std::string body =
      "[For expedited service, please attach a copy of the file 'TBSHOOT.LOG' to this email. "
      "This file can be found on your desktop.]%0A%0A";
  for (const char* line : kBodyLines) body += std::string(line) + "%0A";
  return body;
}

std::string SupportMailtoAddress(std::string_view support) {
  // Only the body's line breaks are encoded here; the support address and the subject go into the
  // link as given.
  return "mailto:" + std::string(support) + "?subject=" + kSupportSubject + "&body=" + SupportMailtoBody();
}

}  // namespace kt::client

using namespace kt::client;

namespace {

constexpr std::size_t kActUserMax = 256;

void LogActFailure(kt::act::Object& object) {
  // Nothing is logged when the object's taken result is a success.
  const HRESULT hr = object.TakeFailure();
  if (FAILED(hr))
    LogMessage("ACT! did not answer a call (error 0x%08X) (ProblemsDlg)", static_cast<unsigned>(hr));
}

}  // namespace

// Returns true when the dialog may close: a missing Outlook only writes a log line. It returns
// false only when the Outlook application object cannot be made, leaving the dialog open for
// another try.
bool ProblemsDlg::MailThroughOutlook(const std::string& attachment) {
  if (!IsOutlookInstalled()) {
    LogMessage("Outlook is not installed: no support mail (ProblemsDlg)");
    return true;
  }
  kt::outlook::_Application outlook;
  if (FAILED(kt::outlook::_Application::Create(&outlook))) {
    MessageBox("Please launch Microsoft Outlook before creating your email invitation", kSupportCaption,
               MB_ICONERROR);
    return false;
  }
  const kt::outlook::_NameSpace mapi = outlook.GetNamespace("MAPI");
  mapi.Logon(kt::com::Variant(true));
  // Failures inside Outlook from here on are logged, not shown.
  kt::outlook::_MailItem item{outlook.CreateItem(kt::outlook::kMailItem).Dispatch()};
  // All five calls run in this order before any result is checked; the loop logs only the first
  // failure.
  const HRESULT results[] = {
      item.Attachments().Add(attachment),    item.PutTo(m_main.m_settings.m_szSupportEmail),
      item.PutSubject(kSupportSubject),      item.PutBody(SupportMailBody()),
      item.Display(kt::com::Variant(false)),
  };
  for (const HRESULT hr : results) {
    if (FAILED(hr)) {
      LogMessage("Outlook did not take the support mail (error 0x%08X) (ProblemsDlg)",
                 static_cast<unsigned>(hr));
      break;
    }
  }
  // The item is released and the MAPI session logged off whatever the results were.
  item.Release();
  mapi.Logoff();
  return true;
}

bool ProblemsDlg::MailThroughAct(const std::string& attachment) {
  namespace dispid = kt::act::dispid;
  using kt::act::Variant;
  // Exactly one running act.exe is required; none or several leaves the dialog open with a prompt.
  if (::CountRunningProcesses("act.exe", 0) != 1) {
    MessageBox("Please launch ACT! before emailing support", kSupportCaption, MB_ICONERROR);
    return false;
  }
  kt::act::Object app;
  if (const HRESULT hr = kt::act::CreateObject(kt::act::kAppObjectProgId, &app); FAILED(hr)) {
    LogMessage("ACT! did not answer (error 0x%08X): no support mail (ProblemsDlg)",
               static_cast<unsigned>(hr));
    return false;
  }
  // With no database loaded, the failure is logged and the dialog stays open.
  if (!app.Bool(dispid::kDatabaseLoaded)) {
    LogActFailure(app);
    return false;
  }
  // The name of the e-mail system set up in ACT!, and its e-mail view.
  const std::string system = app.Child(dispid::kUser).Text(dispid::kUserEmailSetup, {}, kActUserMax);
  // An empty e-mail system name skips the views lookup, so view stays empty and the user is asked
  // to set one up.
  kt::act::Object views = system.empty() ? kt::act::Object() : app.Child(dispid::kViews);
  kt::act::Object view;
  if (views) {
    // An e-mail view that is already open is used; otherwise one is opened with the name
    // "emailview".
    view = views.Child(dispid::kOpenViewOfType, {Variant(kt::act::kTypeEmail)});
    if (!view) view = views.Child(dispid::kOpenView, {Variant(kt::act::kTypeEmail), Variant("emailview")});
  }
  if (!view) {
    LogActFailure(app);
    MessageBox("Please set up an email system in ACT! before using this feature.", kSupportCaption,
               MB_ICONERROR);
    // Returns true, so the dialog closes after the prompt.
    return true;
  }
  // The view's e-mail user is switched to the system set up in ACT! only when the two differ.
  if (view.Text(dispid::kEmailUser, {}, kActUserMax) != system)
    view.Call(dispid::kSetEmailUser, {Variant(system)});
  kt::act::Object message = view.Child(dispid::kNewMessage);
  message.Call(dispid::kMessageSubject, {Variant(kSupportSubject)});
  message.Call(dispid::kMessageBody, {Variant(SupportMailBody())});
  message.Call(dispid::kMessageAttach, {Variant(attachment)});
  // Only the application object's failure state is checked and logged after the message calls.
  LogActFailure(app);
  return true;
}

// Copies the log to the desktop under the report name, tells the user where a copy lies, then
// opens a mailto link in the default mail program. It always returns true, so the dialog closes.
bool ProblemsDlg::MailThroughDefaultProgram(const std::string& log, const std::string& report) {
  char desktop[MAX_PATH] = {};
  bool desktop_copied = false;
  if (SUCCEEDED(::SHGetFolderPath(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, desktop))) {
    desktop_copied = ReplaceWithCopy(log, kt::files::JoinPath(desktop, kSupportReportName));
  } else {
    LogMessage("The desktop folder is not known: no copy of the log there (ProblemsDlg)");
  }
  const std::string support = m_main.m_settings.m_szSupportEmail;
  // With neither a desktop copy nor a data-folder copy, no box is shown and only the mail link
  // opens.
  if (desktop_copied || !report.empty()) {
    // Only the copy in the data folder made, or a desktop that is a folder of
    // the client's own root rather than the user's: the box names where it is.
    const std::string where =
        !desktop_copied             ? "has been saved to " + report.substr(0, report.find_last_of('/'))
        : kt::roots::UnderOneRoot() ? "has been saved to " + std::string(desktop)
                                    : std::string("has been saved to your system's desktop");
    const std::string text = "The file \"TBSHOOT.LOG\" " + where +
                             ".\n\nTo expedite customer service, attach a copy of this file in an email and "
                             "send your inquiry to: " +
                             support;
    MessageBox(text.c_str(), kSupportCaption, MB_ICONINFORMATION);
  }
  ::ShellExecuteA(m_hWnd, "open", SupportMailtoAddress(support).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  return true;
}
