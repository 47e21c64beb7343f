// The network test the log-in worker runs after a log-in timed out while the
// connection was still being set up: whether the internet answers, and when
// it does the route to the server, all written to the log.
#pragma once

#include <string>

namespace kt::client {

// Tests the connection and traces the route to `target`. True when a test
// ran. This build has no test: it logs one line and answers false.
bool RunNetworkTest(const std::string& target);

}  // namespace kt::client
