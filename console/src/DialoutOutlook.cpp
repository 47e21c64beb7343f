// Outlook: contacts onto the call list, the reverse look-up by number, and
// the journal entry after a party's call.
#include "client/LogMessage.h"
#include "console/Dialout.h"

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
