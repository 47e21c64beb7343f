// The network test the log-in worker runs after a log-in timed out while the
// connection was still being set up: whether the internet answers at all
// (the root page of a web server), and when it does the route to the
// server (IcmpTracer.h), all written to the log only.
#pragma once

#include <string>
#include <string_view>

namespace kt::client {

// The web server of the test: the HttpTestTarget setting, "host:port" split
// at its last colon (without a colon, port 80). False for an empty host or a
// port that is not a number from 1 to 65535.
bool ParseHttpTestTarget(std::string_view text, std::string& host, int& port);

// Fetches "/" from the target of the HttpTestTarget setting (read afresh on
// each call), bypassing every cache, through the system's proxy settings,
// with 5 s send and receive time-outs. True when it answered 200; each step
// and failure is logged.
bool TestHttpConnection();

// The time-out's sequence: TestHttpConnection, and when the internet
// answered, the trace route to `target` (10 hops, one echo of 2 s each),
// logged hop by hop. True when the trace ran to its end.
bool RunNetworkTest(const std::string& target);

}  // namespace kt::client
