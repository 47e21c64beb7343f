// Steps the conference panel's call-control handlers share: the network
// warning of a dial, the log line of a refused request, and the row changes
// that find their party by DataId (rows move whenever the call list re-sorts,
// which every status change does).
#pragma once

class CDialout;
class CPartyList;

namespace kt::console {

// The warning of a dial the network could not carry (refused with a lost
// connection, or never reported).
inline constexpr char kDialNetworkProblem[] =
    "Your call could not be completed because there was an error connecting to the network.\n"
    "Please verify your Internet connection and try again.";

// Which refusals a request's log line names: a dial (INVALIDPHONENUM,
// TIMEOUT), a request on a leg (INVALIDID, TIMEOUT, NOSESSION) or the end of
// the conference (TIMEOUT, NOSESSION).
enum class RequestKind { kDial, kLeg, kEnd };

// Logs "<operation>() failed: <name>" for a code the kind names, else
// "<operation>() failed: retval=<code>".
void LogRequestFailure(const char* operation, RequestKind kind, int result);

// The row of `data_id` gets `status` (through the list's status rule) or the
// call id `leg`; nothing when the party has left the list.
void SetPartyStatus(CPartyList& list, int data_id, int status);
void SetPartyCallId(CPartyList& list, int data_id, int leg);

// A dial request for the party of `data_id` was accepted with leg `leg`:
// the row takes the leg, its note is emptied, and the party is copied to
// "Last Dialed".
void PartyPlaced(CDialout& panel, int data_id, int leg);

}  // namespace kt::console
