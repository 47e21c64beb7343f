// Outlook: the journal entry of type "Phone Call" that a party's completed
// or attempted call leaves, linked to the party's Outlook contact.
#include <cstdio>
#include <ctime>
#include <string>

#include "CallNoteFacts.h"
#include "DialoutOutlook.h"
#include "client/LogMessage.h"
#include "client/TessarovalApp.h"
#include "console/Dialout.h"
#include "win32/clock.h"
#include "win32/variant.h"

using namespace kt::console;

namespace {

// `when` as a local date and time value.
DATE LocalDate(std::time_t when) {
  // LocalTime splits `when` into local calendar fields, and struct tm counts years from 1900 and
  // months from 0, hence the +1900 and +1. Milliseconds stay zero, and `date` stays 0 unless
  // SystemTimeToVariantTime writes it.
  const std::tm local = kt::clock::LocalTime(when);
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(local.tm_year + 1900);
  st.wMonth = static_cast<WORD>(local.tm_mon + 1);
  st.wDayOfWeek = static_cast<WORD>(local.tm_wday);
  st.wDay = static_cast<WORD>(local.tm_mday);
  st.wHour = static_cast<WORD>(local.tm_hour);
  st.wMinute = static_cast<WORD>(local.tm_min);
  st.wSecond = static_cast<WORD>(local.tm_sec);
  DATE date = 0;
  SystemTimeToVariantTime(&st, &date);
  return date;
}

}  // namespace

void CDialout::WriteOutlookJournal(int row, int completed) {
  if (!m_pMainWnd) return;
  const kt::client::ClientSettings& settings = m_pMainWnd->m_settings;
  // Nothing is written when m_nDefaultContactMgr is 1 and m_bMultContactMgrs is off, nor when no
  // outlook.exe process runs; both checks come before any Outlook session is opened.
  if (settings.m_nDefaultContactMgr == 1 && !settings.m_bMultContactMgrs) return;
  if (!OutlookProcessRunning()) return;

  const CallNoteFacts call = ReadCallNoteFacts(*this, row, completed != 0);

  OutlookSession outlook;
  if (!outlook.Open()) return;
  const kt::outlook::_JournalItem journal{outlook.app.CreateItem(kt::outlook::kJournalItem).Dispatch()};
  if (!journal) {
    LogMessage("Outlook did not create a journal item (WriteOutlookJournal())");
    return;
  }

  std::string subject = std::string("[") + settings.m_szAppName + " Desktop] ";
  if (completed) {
    subject += "Call Completed";
    const std::time_t now = kt::clock::Time();
    // The start is counted back from now by the call's seconds, so a 125-second call ending at
    // 10:02:05 starts at 10:00:00. The duration then becomes 2 minutes, a 45-second call 1, and a
    // 0-second call 0.
    journal.PutStart(LocalDate(now - call.seconds));
    journal.PutEnd(LocalDate(now));
    // Whole minutes, at least one for a call that lasted any second.
    journal.PutDuration(call.seconds > 0 && call.seconds < 60 ? 1 : call.seconds / 60);
  } else {
    subject += "Call Attempted";
    journal.PutDuration(0);
  }
  // The party is named by its company when its name is empty; an extension is written straight
  // after the number inside the parentheses.
  std::string body = "Call made to " + (call.name.empty() ? call.company : call.name) + " (" + call.number;
  if (!call.extension.empty()) body += "Ext. " + call.extension;
  body += ")\r\nCall Duration: " + (completed ? call.duration : std::string("[00:00:00]"));
  if (call.recorded) {
    body += call.RecordingIdText() + "\r\n\r\n ";
    // Only a recorded call carries the recording ids in the body and the "viewrec.qvc" attachment
    // taken from the install folder.
    journal.Attachments().Add(kt::client::InstallFilePath("viewrec.qvc"), 1, 1000, "Listen to Recordings");
  }
  journal.PutType("Phone Call");
  journal.PutSubject(subject);
  journal.PutBody(body);

  const ComPtr<IDispatch> contacts =
      outlook.name_space.GetDefaultFolder(kt::outlook::kFolderContacts).Items();
  std::string eid;
  std::string sid;
  // The contact is looked up in mode 1, by name and company, in the default Contacts folder. The
  // journal is linked only when one is found and GetItemFromID returns it; `sid` may be empty when
  // the store id was too long.
  if (FindOutlookContactByNumber(call.name.c_str(), call.company.c_str(), "", 1, eid, sid, contacts.Get()) >
      0) {
    const kt::outlook::Object contact = outlook.name_space.GetItemFromID(eid, sid);
    if (contact) journal.Links().Add(contact.Dispatch());
  }
  // A failed save is only logged; the session still logs off when `outlook` goes out of scope.
  if (FAILED(journal.Close(0))) LogMessage("Outlook did not save the journal item (WriteOutlookJournal())");
}
