// The panel's contact work for the main window: the contacts selected in
// ACT! loaded onto the call list, and the after-call entries (an ACT! call
// note or an Outlook journal entry) for a party's row.
#include "client/LogMessage.h"
#include "console/Dialout.h"

int CDialout::FindPartyRow(int data_id) {
  return m_partyList.m_hWnd ? m_partyList.FindByDataId(data_id) : -1;
}

void CDialout::LoadActContacts() {
  LogMessage("Loading the ACT! selection is not available yet (LoadActContacts())");
}

void CDialout::WriteActCallNote(int, int) {
  LogMessage("ACT! call notes are not available yet (WriteActCallNote())");
}

void CDialout::WriteOutlookJournal(int, int) {
  LogMessage("Outlook journal entries are not available yet (WriteOutlookJournal())");
}

void CDialout::LoadOutlookContact(const char*, const char*, int*) {
  LogMessage("Loading Outlook contacts is not available yet (LoadOutlookContact())");
}

int CDialout::FindOutlookContactByNumber(const char*, std::string& eid, std::string& sid) {
  eid.clear();
  sid.clear();
  LogMessage("Outlook is not available: no reverse look-up (FindOutlookContactByNumber())");
  return -1;
}
