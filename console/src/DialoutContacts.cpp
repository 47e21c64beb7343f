// The panel's contact work for the main window: the contacts selected in
// ACT! loaded onto the call list, and the after-call entries (an ACT! call
// note or an Outlook journal entry) for a party's row.
#include "client/LogMessage.h"
#include "console/Dialout.h"

namespace {

// A journal message names its party by row; the row may have gone since it
// was posted. Nothing is written for a row that no longer exists.
bool JournalRowExists(CDialout& panel, int row, const char* method) {
  if (row >= 0 && row < panel.Parties().GetCount()) return true;
  LogMessage("No after-call entry: row %d no longer exists (%s())", row, method);
  return false;
}

}  // namespace

void CDialout::LoadActContacts() {
  LogMessage("Loading the ACT! selection is not available yet (LoadActContacts())");
}

void CDialout::WriteActCallNote(int row, int) {
  if (!JournalRowExists(*this, row, "WriteActCallNote")) return;
  LogMessage("ACT! call notes are not available yet (WriteActCallNote())");
}

void CDialout::WriteOutlookJournal(int row, int) {
  if (!JournalRowExists(*this, row, "WriteOutlookJournal")) return;
  LogMessage("Outlook journal entries are not available yet (WriteOutlookJournal())");
}
