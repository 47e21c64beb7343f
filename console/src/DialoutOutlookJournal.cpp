// Outlook: the journal entry of type "Phone Call" that a party's completed
// or attempted call leaves, linked to the party's Outlook contact.
#include <cstdio>
#include <ctime>
#include <string>

#include "DialoutOutlook.h"
#include "client/LogMessage.h"
#include "client/TessarovalApp.h"
#include "console/Dialout.h"
#include "win32/clock.h"
#include "win32/variant.h"

using namespace kt::console;

namespace {

// "hh:mm:ss" of the elapsed seconds, the hours taken modulo 24.
std::string DurationText(int seconds) {
  if (seconds < 0) seconds = 0;
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", (seconds / 3600) % 24, (seconds / 60) % 60,
                seconds % 60);
  return text;
}

// `when` as a local date and time value.
DATE LocalDate(std::time_t when) {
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
  if (settings.m_nDefaultContactMgr == 1 && !settings.m_bMultContactMgrs) return;
  if (!OutlookProcessRunning()) return;

  std::string name;
  std::string company;
  m_partyList.GetName(row, name);
  m_partyList.GetCompany(row, company);
  if (name == company) name.clear();
  std::string number;
  std::string extension;
  m_partyList.GetDialNumber(row, number, extension);
  bool recorded = m_partyList.GetRecFlag(row) != 0;
  std::string duration = "[00:00:00]";
  int seconds = 0;
  if (completed) {
    seconds = m_partyList.GetStartSecs(row);
    duration = DurationText(seconds);
  } else {
    recorded = false;
  }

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
    journal.PutStart(LocalDate(now - seconds));
    journal.PutEnd(LocalDate(now));
    // Whole minutes, at least one for a call that lasted any second.
    journal.PutDuration(seconds > 0 && seconds < 60 ? 1 : seconds / 60);
  } else {
    subject += "Call Attempted";
    journal.PutDuration(0);
  }
  std::string body = "Call made to " + (name.empty() ? company : name) + " (" + number;
  if (!extension.empty()) body += "Ext. " + extension;
  body += ")\r\nCall Duration: " + duration;
  if (recorded) {
    char recording[256] = {};
    m_pMainWnd->GetRecordingName(recording, sizeof recording);
    body += "\r\nCall Recording Id: ";
    body += recording[0] ? std::string("\"") + recording + "\" " : std::string("<unspecified>");
    body += "\r\n\r\n ";
    journal.Attachments().Add(kt::client::InstallFilePath("viewrec.qvc"), 1, 1000, "Listen to Recordings");
  }
  journal.PutType("Phone Call");
  journal.PutSubject(subject);
  journal.PutBody(body);

  const ComPtr<IDispatch> contacts =
      outlook.name_space.GetDefaultFolder(kt::outlook::kFolderContacts).Items();
  std::string eid;
  std::string sid;
  if (FindOutlookContactByNumber(name.c_str(), company.c_str(), "", 1, eid, sid, contacts.Get()) > 0) {
    const kt::outlook::Object contact = outlook.name_space.GetItemFromID(eid, sid);
    if (contact) journal.Links().Add(contact.Dispatch());
  }
  if (FAILED(journal.Close(0))) LogMessage("Outlook did not save the journal item (WriteOutlookJournal())");
}
