// The library's own threads (reactor, dispatcher, connect, heartbeat, relay)
// block SIGPIPE for their whole life, so that no write of theirs (a log line
// to a standard error whose reader has gone, a socket the peer closed) can
// kill the process: the write reports EPIPE instead. Writes to the network on
// other threads need no signal handling at all: sockets are written with
// MSG_NOSIGNAL, TLS through NoSignalSocket.
#pragma once

namespace SigpipeGuard {
// Blocks SIGPIPE for the calling thread, for good.
void block_for_this_thread();
}  // namespace SigpipeGuard
