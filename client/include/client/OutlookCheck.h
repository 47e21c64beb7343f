#pragma once

namespace kt::client {

// True when the machine registry shows an Outlook install root with a "Path"
// (version 10.0, then 9.0); a key that exists but cannot be opened counts.
bool IsOutlookInstalled();

}  // namespace kt::client
