// The client side of out-of-process automation: one connection per host
// process, and proxies that forward IDispatch calls over it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "base/unique_fd.h"
#include "remote_wire.h"
#include "win32/comptr.h"

namespace kt::com::remote {

class Proxy;

// A connection to one host process, shared by every proxy of that host.
// Requests and their replies go one at a time (call_lock_); a call that gets
// no reply within the call timeout, or meets the end of the stream or a
// malformed reply, breaks the connection, and every later call on it fails
// with RPC_E_DISCONNECTED.
class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(base::UniqueFd fd, std::uint64_t instance) : fd_(std::move(fd)), instance_(instance) {}
  ~Connection();

  // The connection to the host that serves `clsid`, made or shared;
  // CO_E_SERVER_EXEC_FAILURE when no host serves it.
  static HRESULT ForClass(REFCLSID clsid, std::shared_ptr<Connection>* out);

  // Sends a request of `kind` (build writes what follows its sequence
  // number) and hands the reply after its sequence number to `read`, which
  // answers false for a malformed reply. The result is the transport's (S_OK
  // when the reply was read).
  HRESULT Call(wire::Kind kind, const std::function<HRESULT(wire::Writer&)>& build,
               const std::function<bool(wire::Reader&)>& read);

  // The proxy of host object `id`, made or shared, holding one more of the
  // host's references.
  ComPtr<IUnknown> ProxyFor(std::uint64_t id, bool hasDispatch);
  // A proxy's last reference went: the host gets its references back.
  void ProxyGone(Proxy* proxy, std::uint64_t id);

  bool Broken() const { return broken_; }
  // Not broken, and the host has not closed its end (checked without waiting).
  bool Usable() const;
  std::uint64_t Instance() const { return instance_; }

 private:
  void Break();

  base::UniqueFd fd_;
  const std::uint64_t instance_;
  std::atomic<bool> broken_{false};
  std::mutex call_lock_;   // one request and its reply at a time
  std::uint32_t seq_ = 0;  // guarded by call_lock_
  std::mutex write_lock_;  // one frame at a time on fd_
  std::mutex proxies_lock_;
  std::map<std::uint64_t, Proxy*> proxies_;  // guarded by proxies_lock_
};

// Reads and writes object references for one connection, as the client sees them.
class ClientCodec final : public wire::ObjectCodec {
 public:
  explicit ClientCodec(Connection& connection) : connection_(connection) {}
  HRESULT WriteObject(wire::Writer& w, IUnknown* object) override;
  HRESULT ReadObject(wire::Reader& r, VARTYPE vt, IUnknown** out) override;

 private:
  Connection& connection_;
};

// The class object of a class served by a host process.
HRESULT GetRemoteClassObject(REFCLSID clsid, REFIID riid, void** ppv);

}  // namespace kt::com::remote
