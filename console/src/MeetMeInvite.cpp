// The Meet-Me invitation: its text, the e-mail through Outlook or ACT! (as
// the main window's mail route says) and the calendar entry through Outlook
// or ACT! (as the preferred contact manager says). Each program gets a new
// item with the subject and the text, left open for the moderator to finish.
#include <string>

#include "DialoutAct.h"
#include "DialoutOutlook.h"
#include "client/LogMessage.h"
#include "client/MailRoute.h"
#include "client/OutlookCheck.h"
#include "client/TessarovalDlg.h"
#include "client/Validation.h"
#include "console/MeetMe.h"

using namespace kt::console;
using kt::act::Object;
using kt::act::Variant;
namespace dispid = kt::act::dispid;
namespace field = kt::act::field;

namespace {

constexpr char kEmailCaption[] = "Email Invitation";
constexpr char kCalendarCaption[] = "Calendar Scheduling";
constexpr char kActEmailSetup[] = "Please set up an email system in ACT! before using this feature.";
// Passed as the argument of the application call made after the calendar entry is written.
constexpr SHORT kActRefreshViews = 1337;
// Upper bound on the length of the ACT! user texts read back.
constexpr std::size_t kActUserMax = 256;
// Names the caller in every log line of this file.
constexpr char kCaller[] = "CMeetMe";

// The views collection's view of `type`: the open one, else one opened by `name`.
Object ViewOfType(Object& views, SHORT type, const char* name) {
  // Tries the already open view first; only when that returns nothing is one opened by type and
  // name.
  Object view = views.Child(dispid::kOpenViewOfType, {Variant(type)});
  if (!view) view = views.Child(dispid::kOpenView, {Variant(type), Variant(name)});
  return view;
}

// A new Outlook item of `type` with the invitation, shown for the moderator
// to finish and send or save (Outlook's window, not waited for).
template <class Item>
void ShowOutlookItem(const OutlookSession& outlook, long type, const std::string& body) {
  // The item is created from Outlook's application object and wrapped as Item; a null result is
  // logged and nothing is shown.
  const Item item{outlook.app.CreateItem(type).Dispatch()};
  if (!item) {
    LogMessage("Outlook did not create an item of type %ld for the invitation (%s())", type, kCaller);
    return;
  }
  // All three calls run before any result is checked, so a failed subject still lets the body and
  // Display be tried; only the first failure in that order is logged.
  const HRESULT hr[] = {item.PutSubject(kInvitationSubject), item.PutBody(body),
                        item.Display(kt::com::Variant(false))};
  for (const HRESULT result : hr) {
    if (FAILED(result)) {
      LogMessage("Outlook did not take the invitation (error 0x%08X) (%s())", static_cast<unsigned>(result),
                 kCaller);
      return;
    }
  }
}

}  // namespace

namespace kt::console {

// The e-mail form asks the sender to fill in the date and time and puts a colon after "Conference
// ID"; the calendar form refers to the entry's own date and time. Both use \r\n breaks and end
// with web_address.
std::string InvitationText(InvitationKind kind, const std::string& line, const std::string& conference_id,
                           const std::string& web_address) {
  const bool email = kind == InvitationKind::kEmail;
  std::string text =
      email ? "You are invited to attend a conference call scheduled for: [enter your conference "
              "date/time here]\r\n\r\n"
            : "You are invited to attend a conference call scheduled for the above date and "
              "time.\r\n\r\n";
  text += "To join the conference:\r\n1. Dial " + line;
  text += email ? "\r\n2. Enter the Conference ID: " : "\r\n2. Enter the Conference ID ";
  text += conference_id + " and press #. ";
  text += "\r\n3. You will be connected to the conference call. \r\n\r\n";
  text +=
      "If the moderator has not joined the conference call yet, you will be placed on hold, and then "
      "connected automatically when the moderator joins. \r\n\r\n";
  text += "Note: During the conference call, you can press * 6 to mute / unmute your own line. \r\n\r\n";
  text += "Tessaroval Reservationless Conferencing \r\nPowered by KelmoTech \r\n" + web_address + " \r\n";
  return text;
}

}  // namespace kt::console

std::string CMeetMe::Invitation(InvitationKind kind) const {
  // Uses the line and id stored by SetInstructions, so they match the row shown; before that call
  // both are empty.
  return InvitationText(kind, m_line, m_conferenceId, m_main.m_settings.m_szServiceURL);
}

void CMeetMe::OnEmail() {
  // Only a connection state of 0 stops here with a warning.
  if (m_main.ConnectionState() == 0) {
    MessageBox("Please log in to retrieve your Conference ID before creating your email invitation.",
               kEmailCaption, MB_ICONWARNING);
    return;
  }
  // The mail client is detected again on each click, and m_nMailVia then chooses ACT! or Outlook;
  // any other value gets the unsupported message.
  m_main.DetectMailClient();
  const std::string body = Invitation(InvitationKind::kEmail);
  switch (m_main.m_nMailVia) {
    case kt::client::kMailViaAct:
      EmailThroughAct(body);
      break;
    case kt::client::kMailViaOutlook:
      EmailThroughOutlook(body);
      break;
    default:
      MessageBox(
          "Sorry, but your default email client is not supported.\n\n This feature requires Microsoft "
          "Outlook 2000 or later or ACT! 5.0 or later.",
          kEmailCaption, MB_ICONWARNING);
      break;
  }
}

void CMeetMe::OnCalendar() {
  if (m_main.ConnectionState() == 0) {
    MessageBox("Please log in to retrieve your Conference ID before attempting to schedule this conference.",
               kCalendarCaption, MB_ICONWARNING);
    return;
  }
  const std::string body = Invitation(InvitationKind::kCalendar);
  // The preferred contact manager picks the calendar: 1 for ACT!, 0 for Outlook, any other value
  // is unsupported.
  switch (m_main.m_settings.m_nDefaultContactMgr) {
    case 1:
      CalendarThroughAct(body);
      break;
    case 0:
      CalendarThroughOutlook(body);
      break;
    default:
      MessageBox(
          "Sorry, but your default PIM is not supported.\n\n This feature requires Microsoft Outlook 2000 or "
          "later or ACT! 5.0 or later.",
          kCalendarCaption, MB_ICONWARNING);
      break;
  }
}

void CMeetMe::EmailThroughAct(const std::string& body) {
  // ACT! must already be running; the application object is created only after that check.
  if (!ActProcessRunning()) {
    MessageBox("Please launch ACT! before creating your email invitation", kEmailCaption, MB_ICONERROR);
    return;
  }
  Object app;
  if (FAILED(CreateActObject(kt::act::kAppObjectProgId, &app, kCaller))) return;
  // With no database loaded the failure is logged and nothing else is done.
  if (!app.Bool(dispid::kDatabaseLoaded)) {
    LogActFailure(app, kCaller);
    return;
  }
  // An empty user e-mail setup means no mail system in ACT!, so the views are not even fetched and
  // the set-up message below is shown.
  const std::string user = app.Child(dispid::kUser).Text(dispid::kUserEmailSetup, {}, kActUserMax);
  Object views = user.empty() ? Object() : app.Child(dispid::kViews);
  Object view = views ? ViewOfType(views, kt::act::kTypeEmail, "emailview") : Object();
  if (!view) {
    LogActFailure(app, kCaller);
    MessageBox(kActEmailSetup, kEmailCaption, MB_ICONERROR);
    return;
  }
  // The view sends as the user whose e-mail system is set up.
  if (view.Text(dispid::kEmailUser, {}, kActUserMax) != user)
    view.Call(dispid::kSetEmailUser, {Variant(user)});
  // The new message gets the subject and the text and is left open for the moderator.
  Object message = view.Child(dispid::kNewMessage);
  message.Call(dispid::kMessageSubject, {Variant(kInvitationSubject)});
  message.Call(dispid::kMessageBody, {Variant(body)});
  // Reached on every path past the database check that finds a view, so whatever ACT! reports for
  // the calls above is logged once here.
  LogActFailure(app, kCaller);
}

void CMeetMe::CalendarThroughAct(const std::string& body) {
  if (!ActProcessRunning()) {
    MessageBox("Please launch ACT! before scheduling a conference in your calendar", kCalendarCaption,
               MB_ICONERROR);
    return;
  }
  Object app;
  if (FAILED(CreateActObject(kt::act::kAppObjectProgId, &app, kCaller))) return;
  if (app.Bool(dispid::kDatabaseLoaded)) {
    Object views = app.Child(dispid::kViews);
    Object view = ViewOfType(views, kt::act::kTypeTask, "taskview");
    if (view) {
      // The value read here is used as the row into which both the subject and the text are
      // written.
      const long row = view.Long(dispid::kView2002, {Variant(0)});
      view.Put(dispid::kViewKind, Variant(0));
      Object activity = view.Child(dispid::kTaskList);
      activity.Call(dispid::kSetListField, {Variant(static_cast<int>(field::kActivitySubject)),
                                            Variant(static_cast<int>(row)), Variant(kInvitationSubject)});
      activity.Call(dispid::kSetListField, {Variant(static_cast<int>(field::kActivityCalendarText)),
                                            Variant(static_cast<int>(row)), Variant(body)});
      activity.Call(dispid::kList1825);
      activity.Call(dispid::kList1818, {Variant(static_cast<int>(row)), Variant(false)});
      // Made only when the task view was found.
      app.Call(dispid::kApp24, {Variant(kActRefreshViews)});
    }
  }
  // Runs whether or not the database or the view was there.
  LogActFailure(app, kCaller);
}

void CMeetMe::EmailThroughOutlook(const std::string& body) {
  // Without Outlook installed this returns with no message; with it installed but not opened, the
  // user is asked to launch it.
  if (!kt::client::IsOutlookInstalled()) return;
  OutlookSession outlook;
  if (!outlook.Open(true)) {
    MessageBox("Please launch Microsoft Outlook before creating your email invitation", kEmailCaption,
               MB_ICONERROR);
    return;
  }
  // Outlook's mail window is shown and not waited for; sending is left to the moderator.
  ShowOutlookItem<kt::outlook::_MailItem>(outlook, kt::outlook::kMailItem, body);
}

void CMeetMe::CalendarThroughOutlook(const std::string& body) {
  if (!kt::client::IsOutlookInstalled()) return;
  OutlookSession outlook;
  if (!outlook.Open(true)) {
    MessageBox("Please launch Microsoft Outlook before scheduling this conference on your calendar",
               kCalendarCaption, MB_ICONERROR);
    return;
  }
  // Same path as the e-mail, but with an appointment item that the moderator dates and saves.
  ShowOutlookItem<kt::outlook::_AppointmentItem>(outlook, kt::outlook::kAppointmentItem, body);
}
