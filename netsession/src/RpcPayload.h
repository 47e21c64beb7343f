// The comma-separated payload of each XML-RPC request: the command number,
// then the request's fields in the order the service reads them.
#pragma once

#include <string>

#include "kelmo/ProtocolTypes.h"
#include "kelmo/SecretText.h"

// Wire: what the service reads. Log: the same with the account's secrets
// hidden: the passcode of CMD_VALIDATE_PIN left out ("60,,7"), and the user
// id, telephone number and PIN value of CMD_CONF_INSERT written as "*"
// ("61,5,*,*,7,*").
enum class PayloadForm { Wire, Log };

// Formats the payload of msg.command into out; pingCounter is the
// heartbeat's count, used by CMD_PING only. -1 for a command without a
// payload form, or when a text field holds a "," (it would shift the fields
// the service reads); out is then empty.
int rpc_payload(const RpcMsg& msg, int pingCounter, SecretText& out, PayloadForm form = PayloadForm::Wire);

// The command's log form differs from its wire form.
bool payload_has_secrets(int command);
