// The comma-separated payload of each XML-RPC request: the command number,
// then the request's fields in the order the service reads them.
#pragma once

#include <string>

#include "kelmo/ProtocolTypes.h"

// Formats the payload of msg.command into out; pingCounter is the
// heartbeat's count, used by CMD_PING only. With hidePasscode the passcode of
// CMD_VALIDATE_PIN is left out (the form that is logged). -1 for a command
// without a payload form, or when a text field holds a "," (it would shift
// the fields the service reads); out is then empty.
int rpc_payload(const RpcMsg& msg, int pingCounter, std::string& out, bool hidePasscode = false);
