// The panel's side of the main window's contact work: the row of a party
// that an after-call entry names by DataId. The contact managers' own work
// lives in DialoutOutlook*.cpp and DialoutAct*.cpp.
#include "console/Dialout.h"

int CDialout::FindPartyRow(int data_id) {
  return m_partyList.m_hWnd ? m_partyList.FindByDataId(data_id) : -1;
}
