// Sockets of out-of-process automation.
#include "remote_socket.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "remote_wire.h"
#include "win32/guid.h"
#include "win32/roots.h"

namespace kt::com::remote {
namespace {

std::atomic<long long> g_timeout_ms{30000};

// Waits for `events` on fd (and readability of stopFd) until the deadline.
// 1: ready, 0: deadline passed, -1: stopFd readable, -2: poll failed.
int Wait(int fd, short events, std::optional<Clock::time_point> deadline, int stopFd) {
  for (;;) {
    int timeout = -1;
    if (deadline) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
      if (left <= 0) return 0;
      timeout = left > 1000000 ? 1000000 : static_cast<int>(left);
    }
    pollfd fds[2] = {{fd, events, 0}, {stopFd, POLLIN, 0}};
    int n = poll(fds, stopFd >= 0 ? 2 : 1, timeout);
    if (n < 0) {
      if (errno == EINTR) continue;
      return -2;
    }
    if (n == 0) continue;  // the deadline is checked again above
    if (stopFd >= 0 && (fds[1].revents & POLLIN)) return -1;
    if (fds[0].revents) return 1;
  }
}

// `rest_of_frame`: what is read is the rest of a frame whose start was read,
// usually there already, so it is read before any wait. Otherwise a stop
// asked for is seen before anything is read.
HRESULT ReadExactly(int fd, std::uint8_t* out, std::size_t size, std::optional<Clock::time_point> deadline,
                    int stopFd, bool rest_of_frame) {
  std::size_t done = 0;
  bool wait = !rest_of_frame;
  while (done < size) {
    if (wait) {
      int ready = Wait(fd, POLLIN, deadline, stopFd);
      if (ready == 0) return RPC_E_TIMEOUT;
      if (ready == -1) return E_ABORT;
      if (ready < 0) return RPC_E_DISCONNECTED;
    }
    ssize_t n = recv(fd, out + done, size - done, MSG_DONTWAIT);
    if (n == 0) return RPC_E_DISCONNECTED;
    if (n < 0) {
      wait = errno == EAGAIN || errno == EWOULDBLOCK;
      if (errno == EINTR || wait) continue;
      return RPC_E_DISCONNECTED;
    }
    done += static_cast<std::size_t>(n);
  }
  return S_OK;
}

// True when `info` is a folder of this user closed to others.
bool PrivateFolder(const struct stat& info) {
  return S_ISDIR(info.st_mode) && info.st_uid == getuid() && (info.st_mode & 077) == 0;
}

bool FitAddress(const std::string& text, sockaddr_un* address) {
  if (text.empty() || text.size() >= sizeof address->sun_path) return false;
  std::memcpy(address->sun_path, text.c_str(), text.size() + 1);
  return true;
}

}  // namespace

bool MakeAddress(const std::filesystem::path& path, SocketAddress* out) {
  out->address = sockaddr_un{};
  out->address.sun_family = AF_UNIX;
  out->folder.reset();
  if (path.empty()) return false;
  if (FitAddress(path.native(), &out->address)) return true;
  out->folder.reset(open(path.parent_path().c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat info {};
  if (!out->folder || fstat(out->folder.get(), &info) != 0 || !PrivateFolder(info)) {
    out->folder.reset();
    return false;
  }
  return FitAddress("/proc/self/fd/" + std::to_string(out->folder.get()) + "/" + path.filename().string(),
                    &out->address);
}

std::filesystem::path SocketDir() {
  std::filesystem::path runtime = roots::RuntimeDir();
  if (runtime.empty()) return {};
  std::filesystem::path dir = runtime / "com";
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
  struct stat info {};
  if (lstat(dir.c_str(), &info) != 0 || !PrivateFolder(info)) return {};
  return dir;
}

std::filesystem::path ClassSocketPath(REFCLSID clsid) {
  std::filesystem::path dir = SocketDir();
  if (dir.empty()) return {};
  return dir / (FormatGuid(clsid) + ".sock");
}

bool PeerIsSameUser(int fd) {
  ucred cred{};
  socklen_t size = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || size != sizeof cred) return false;
  return cred.uid == getuid();
}

base::UniqueFd ConnectClass(REFCLSID clsid, Clock::time_point deadline) {
  SocketAddress address;
  if (!MakeAddress(ClassSocketPath(clsid), &address)) return {};
  // Non-blocking: a host that stopped accepting fills its queue, and a
  // blocking connect would then wait for as long as the host stays stopped.
  base::UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) return {};
  for (;;) {
    if (connect(fd.get(), reinterpret_cast<const sockaddr*>(&address.address), sizeof address.address) == 0)
      break;
    if (errno == EINTR) continue;
    // The queue is full: try again until the deadline.
    if (errno != EAGAIN || Clock::now() >= deadline) return {};
    poll(nullptr, 0, 10);
  }
  if (!PeerIsSameUser(fd.get())) return {};
  return fd;
}

std::chrono::milliseconds CallTimeout() { return std::chrono::milliseconds(g_timeout_ms.load()); }

HRESULT SendFrame(int fd, const std::vector<std::uint8_t>& body, Clock::time_point deadline) {
  if (body.size() > wire::kMaxMessage) return RPC_E_INVALID_DATAPACKET;
  // The length and the body go in one write: a reader woken by the length
  // alone would only wait again for the body.
  wire::Writer frame;
  frame.U32(static_cast<std::uint32_t>(body.size()));
  frame.Bytes().insert(frame.Bytes().end(), body.begin(), body.end());
  const std::vector<std::uint8_t>& bytes = frame.Bytes();
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return RPC_E_DISCONNECTED;
      // The peer's buffer is full: wait until it takes more.
      int ready = Wait(fd, POLLOUT, deadline, -1);
      if (ready == 0) return RPC_E_TIMEOUT;
      if (ready < 0) return RPC_E_DISCONNECTED;
      continue;
    }
    done += static_cast<std::size_t>(n);
  }
  return S_OK;
}

HRESULT ReceiveFrame(int fd, std::vector<std::uint8_t>* body, std::optional<Clock::time_point> deadline,
                     int stopFd) {
  std::uint8_t header[4];
  if (HRESULT hr = ReadExactly(fd, header, sizeof header, deadline, stopFd, false); FAILED(hr)) return hr;
  wire::Reader reader(header, sizeof header);
  std::uint32_t size = 0;
  reader.U32(&size);
  if (size == 0 || size > wire::kMaxMessage) return RPC_E_INVALID_DATAPACKET;
  body->resize(size);
  return ReadExactly(fd, body->data(), size, deadline, stopFd, true);
}

}  // namespace kt::com::remote

namespace kt::com {

void SetRemoteCallTimeout(std::chrono::milliseconds timeout) {
  remote::g_timeout_ms.store(timeout.count() > 0 ? timeout.count() : 1);
}

}  // namespace kt::com
