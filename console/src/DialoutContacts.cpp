// The panel's contact work for the main window: the contacts selected in
// ACT! loaded onto the call list, and the after-call entries (an ACT! call
// note or an Outlook journal entry) for a party's row.
#include "client/LogMessage.h"
#include "console/Dialout.h"


void CDialout::LoadActContacts() {
  LogMessage("Loading the ACT! selection is not available yet (LoadActContacts())");
}

void CDialout::WriteActCallNote(int, int) {
  LogMessage("ACT! call notes are not available yet (WriteActCallNote())");
}

void CDialout::WriteOutlookJournal(int, int) {
  LogMessage("Outlook journal entries are not available yet (WriteOutlookJournal())");
}
