// ACT!: the contacts the moderator is looking at onto the call list, and the
// call note after a party's call.
#include "client/LogMessage.h"
#include "console/Dialout.h"

void CDialout::LoadActContacts() {
  LogMessage("Loading the ACT! selection is not available yet (LoadActContacts())");
}

void CDialout::WriteActCallNote(int, int) {
  LogMessage("ACT! call notes are not available yet (WriteActCallNote())");
}
