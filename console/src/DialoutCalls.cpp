// The conference panel's call control: Start, Dial, the party look-up,
// "Last Dialed" and the dial of the selected party.
#include "console/Dialout.h"

void CDialout::OnStartbut() {}

void CDialout::OnDialbut() {}

void CDialout::DialSelectedParty(int*) {}

void CDialout::AddToLastDialed(int) {}

void CDialout::LogInFirst() {}

bool CDialout::LookUpParty(DialTarget&) { return false; }
