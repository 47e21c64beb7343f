// What the network events report to the conference panel, and the restart.
#include "console/Dialout.h"

void CDialout::OnRemoteLogin() {}

void CDialout::OnReconnect() {}

void CDialout::OnNetworkLost() {}

void CDialout::ShowServiceUnavailable() {}

void CDialout::ResetCallList() {}

void CDialout::WarnNetwork(const char*) {}

void CDialout::Restart() {}
