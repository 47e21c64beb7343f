// The host side of out-of-process automation: one listening socket per class,
// one thread that accepts, and one thread per connected client that reads its
// requests, runs each through the host's executor and answers it.
//
// A class's socket is claimed by holding an exclusive lock on
// <runtime>/com/{CLSID}.lock for as long as the host serves it: a second
// host of the same class finds the lock held and is refused (CO_E_OBJISREG);
// a socket file left by a host that died is removed and bound anew.
//
// Objects handed to clients are kept in one table of the host (an id per
// object identity) with, per connection, the references that connection
// holds. When a client gives them back (Release) or disconnects, the
// references go; an object no connection holds is released on the executor.
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <list>
#include <mutex>
#include <random>
#include <thread>

#include "com/local_server_host.h"
#include "remote_host_calls.h"
#include "remote_socket.h"
#include "remote_wire.h"

namespace kt::com {
namespace {

using remote::Clock;

struct Listener {
  CLSID clsid;
  ClassFactory::Creator create;
  base::UniqueFd lock;
  base::UniqueFd socket;
  std::filesystem::path path;
};

struct Connection {
  std::uint64_t id = 0;
  base::UniqueFd fd;
  std::thread thread;
  std::atomic<bool> finished{false};
};

class Host final : public LocalServerHost, private remote::HostObjects {
 public:
  explicit Host(CallExecutor executor) : executor_(std::move(executor)) {}
  ~Host() override;

  HRESULT Listen(std::vector<ClassEntry> classes);
  void StartAccepting() {
    acceptor_ = std::thread([this] { Accept(); });
  }
  int ClientCount() const override;

 private:
  void Accept();
  void Serve(Connection* connection);
  void ReapFinished();

  CallExecutor executor_;
  std::vector<Listener> listeners_;
  base::UniqueFd stop_;  // eventfd: readable once the host stops
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  const std::uint64_t instance_ = std::random_device{}() | (std::uint64_t{std::random_device{}()} << 32);

  mutable std::mutex connections_lock_;
  std::list<Connection> connections_;  // guarded by connections_lock_
  std::uint64_t next_connection_ = 1;  // guarded by connections_lock_
};

HRESULT Host::Listen(std::vector<ClassEntry> classes) {
  stop_.reset(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!stop_) return E_FAIL;
  for (ClassEntry& entry : classes) {
    Listener listener{entry.clsid, std::move(entry.create), {}, {}, remote::ClassSocketPath(entry.clsid)};
    if (listener.path.empty()) return E_ACCESSDENIED;
    std::filesystem::path lockPath = listener.path;
    lockPath.replace_extension(".lock");
    listener.lock.reset(open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!listener.lock) return E_ACCESSDENIED;
    if (flock(listener.lock.get(), LOCK_EX | LOCK_NB) != 0) return CO_E_OBJISREG;  // a live host serves it
    remote::SocketAddress address;
    if (!remote::MakeAddress(listener.path, &address)) return E_ACCESSDENIED;
    unlink(listener.path.c_str());  // left by a host that died
    listener.socket.reset(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!listener.socket ||
        bind(listener.socket.get(), reinterpret_cast<const sockaddr*>(&address.address),
             sizeof address.address) != 0 ||
        listen(listener.socket.get(), 16) != 0) {
      return E_FAIL;
    }
    listeners_.push_back(std::move(listener));
  }
  return S_OK;
}

Host::~Host() {
  stopping_ = true;
  if (stop_) {
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(stop_.get(), &one, sizeof one);
  }
  if (acceptor_.joinable()) acceptor_.join();
  {
    std::lock_guard<std::mutex> hold(connections_lock_);
    for (Connection& c : connections_) shutdown(c.fd.get(), SHUT_RDWR);
  }
  for (Connection& c : connections_) {
    if (c.thread.joinable()) c.thread.join();
  }
  connections_.clear();
  for (Listener& listener : listeners_) {
    // The socket goes before the lock that claims it, so a new host never loses its own.
    if (listener.socket) unlink(listener.path.c_str());
  }
  DropAll();
}

int Host::ClientCount() const {
  std::lock_guard<std::mutex> hold(connections_lock_);
  int count = 0;
  for (const Connection& c : connections_) count += c.finished ? 0 : 1;
  return count;
}

void Host::ReapFinished() {
  std::list<Connection> done;
  {
    std::lock_guard<std::mutex> hold(connections_lock_);
    for (auto it = connections_.begin(); it != connections_.end();) {
      auto next = std::next(it);
      if (it->finished) done.splice(done.end(), connections_, it);
      it = next;
    }
  }
  for (Connection& c : done) c.thread.join();
}

void Host::Accept() {
  std::vector<pollfd> fds;
  fds.push_back({stop_.get(), POLLIN, 0});
  for (const Listener& l : listeners_) fds.push_back({l.socket.get(), POLLIN, 0});
  for (;;) {
    if (poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents) return;
    ReapFinished();
    for (std::size_t i = 1; i < fds.size(); ++i) {
      if (!fds[i].revents) continue;
      base::UniqueFd fd(accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC));
      if (!fd) continue;
      if (!remote::PeerIsSameUser(fd.get())) continue;  // another user's process: refused
      std::lock_guard<std::mutex> hold(connections_lock_);
      Connection& c = connections_.emplace_back();
      c.id = next_connection_++;
      c.fd = std::move(fd);
      c.thread = std::thread([this, &c] { Serve(&c); });
    }
  }
}

void Host::Serve(Connection* connection) {
  const int fd = connection->fd.get();
  const std::uint64_t id = connection->id;
  wire::Writer hello;
  hello.U8(static_cast<std::uint8_t>(wire::Kind::Hello));
  hello.U32(wire::kMagic);
  hello.U16(wire::kVersion);
  hello.U64(instance_);
  HRESULT hr = remote::SendFrame(fd, hello.Bytes(), Clock::now() + remote::CallTimeout());
  std::vector<std::uint8_t> request;
  while (SUCCEEDED(hr)) {
    hr = remote::ReceiveFrame(fd, &request, std::nullopt, stop_.get());
    if (FAILED(hr)) break;
    std::vector<std::uint8_t> reply;
    auto find = [this](REFCLSID clsid) -> const ClassFactory::Creator* {
      for (const Listener& l : listeners_) {
        if (l.clsid == clsid) return &l.create;
      }
      return nullptr;
    };
    // A malformed request ends the connection; a well-formed one is answered.
    if (!Handle(id, request, find, executor_, &reply)) break;
    if (!reply.empty()) hr = remote::SendFrame(fd, reply, Clock::now() + remote::CallTimeout());
  }
  // The client is gone (or the host stops): its references go with it.
  // When the host stops, the destructor gives back all references at once.
  if (!stopping_) executor_([&] { DropConnection(id); });
  shutdown(fd, SHUT_RDWR);  // the client sees the end now; the socket closes when the thread is reaped
  connection->finished = true;
}

}  // namespace

HRESULT LocalServerHost::Start(std::vector<ClassEntry> classes, CallExecutor executor,
                               std::unique_ptr<LocalServerHost>* out) {
  if (!out) return E_POINTER;
  out->reset();
  if (classes.empty() || !executor) return E_INVALIDARG;
  auto host = std::make_unique<Host>(std::move(executor));
  if (HRESULT hr = host->Listen(std::move(classes)); FAILED(hr)) return hr;
  host->StartAccepting();
  *out = std::move(host);
  return S_OK;
}

}  // namespace kt::com
