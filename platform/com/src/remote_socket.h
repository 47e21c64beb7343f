// Sockets of out-of-process automation: where a class's host listens, frames
// sent and received within a deadline, and the peer's user checked.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include <sys/un.h>

#include "base/unique_fd.h"
#include "win32/com.h"

namespace kt::com::remote {

using Clock = std::chrono::steady_clock;

// The folder <runtime>/com, made 0700 and checked to be a real folder owned
// by this user and closed to others; empty when it cannot be made so.
std::filesystem::path SocketDir();
// <runtime>/com/{CLSID}.sock, or empty (see SocketDir).
std::filesystem::path ClassSocketPath(REFCLSID clsid);

// The address of the socket at `path` for bind or connect. A path longer
// than an address holds (a runtime folder of more than 59 characters leaves
// no room for a class's name) is reached through a descriptor of its folder,
// "/proc/self/fd/<n>/<name>": the folder, checked as SocketDir checks it, is
// held open in `folder` until the bind or connect is done.
struct SocketAddress {
  sockaddr_un address{};
  base::UniqueFd folder;
};
// False when `path` is empty, or its folder cannot be held or is not this
// user's own and closed to others.
bool MakeAddress(const std::filesystem::path& path, SocketAddress* out);

// True when the process at the other end of a connected Unix socket runs as this user.
bool PeerIsSameUser(int fd);

// Connects to the socket of a class; an invalid fd when nobody listens there,
// the listener is not this user, or its queue stays full until `deadline`.
base::UniqueFd ConnectClass(REFCLSID clsid, Clock::time_point deadline);

// The timeout of one answer (SetRemoteCallTimeout).
std::chrono::milliseconds CallTimeout();

// Sends one frame before `deadline`. RPC_E_DISCONNECTED when the peer has
// gone, RPC_E_TIMEOUT when it does not take the bytes in time.
HRESULT SendFrame(int fd, const std::vector<std::uint8_t>& body, Clock::time_point deadline);

// Receives one frame. With a deadline: RPC_E_TIMEOUT when it has not come by
// then. With `stopFd` (or -1): readable stopFd ends the wait with E_ABORT.
// RPC_E_DISCONNECTED at the end of the stream, RPC_E_INVALID_DATAPACKET for
// a frame longer than the wire allows.
HRESULT ReceiveFrame(int fd, std::vector<std::uint8_t>* body, std::optional<Clock::time_point> deadline,
                     int stopFd = -1);

}  // namespace kt::com::remote
