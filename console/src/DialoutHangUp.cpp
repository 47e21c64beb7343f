// The conference panel's hang-ups: Cancel Dial, Drop, Drop All, the ends of
// a conference, and hold and mute.
#include "console/Dialout.h"

void CDialout::OnCancelbut() {}

void CDialout::OnDropbut() {}

void CDialout::OnDropallbut() {}

void CDialout::EndIdleSession() {}

void CDialout::EndSession() {}

void CDialout::OnHoldbut() {}

void CDialout::OnUnholdbut() {}

void CDialout::OnMutebut() {}

void CDialout::OnUnmutebut() {}
