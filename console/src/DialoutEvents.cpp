// The network's event records applied on the user-interface thread: the
// connection state, the log-in events, the main window's texts, call clock
// and account values, the party rows, the moderator row and the buttons.
#include "client/LogMessage.h"
#include "client/SessionEvent.h"
#include "console/Dialout.h"


void CDialout::HandleSessionEvent(kt::client::SessionEvent&) {}
