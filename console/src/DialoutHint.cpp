// The conference panel's hint line, the start-dial timer and the moderator
// set-up check.
#include "console/Dialout.h"

void CDialout::UpdateHint() {}

void CDialout::StartStartDialTimer() {
  m_nStartDialTimer = SetTimer(kt::console::kStartDialTimer, kt::console::kStartDialMs, nullptr);
}

void CDialout::StopStartDialTimer() {
  if (m_nStartDialTimer) KillTimer(m_nStartDialTimer);
  m_nStartDialTimer = 0;
}

void CDialout::OnTimer(UINT_PTR nIDEvent) { CDialog::OnTimer(nIDEvent); }

void CDialout::StartDialFailed() {}

bool kt::console::IsModeratorSetupIncomplete() { return false; }
