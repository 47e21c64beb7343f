// The party store and the call list as other parts change them: new parties,
// imported and edited values, the dialled number of a party and the
// quick-dial entries put back on the call list.
#include "client/LogMessage.h"
#include "console/Dialout.h"

using namespace kt::console;

int CDialout::AddNewParty(const char*, const char*, const char*, const char*, const char*, const char*,
                          const char*, const char*, const char*, const char*, const char*, const char*,
                          const char*, int, const char*, const char*, const char*, const char*, const char*) {
  LogMessage("Adding parties is not available yet (AddNewParty())");
  return -1;
}

int CDialout::FindParty(const char* name, const char* company) {
  return m_partyList.m_hWnd ? m_partyList.FindParty(name ? name : "", company ? company : "") : -1;
}

void CDialout::SelectParty(int row) {
  if (m_partyList.m_hWnd) m_partyList.SelectParty(row);
}

void CDialout::SetPartySource(int row, const char* source) {
  if (m_partyList.m_hWnd) m_partyList.SetSource(row, source ? source : "");
}

int CDialout::UpdatePartyFromImport(const GroupItem&) { return -1; }

void CDialout::CommitPartyEdit(const GroupItem&) {}

void CDialout::UsePartyNumber(int, int) {}

void CDialout::AddQuickDialEntry(int) {}
