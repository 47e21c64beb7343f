// The client side of out-of-process automation (the messages are described
// in remote_wire.cpp).
#include "remote_client.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "com/object.h"
#include "remote_socket.h"

namespace kt::com::remote {
namespace {

// Asked of an object passed to a host: a proxy answers with itself.
inline constexpr IID IID_RemoteProxy = kt::com::Guid("{6F1C2A70-3B55-4C1E-9E0B-2D7A51C4E801}");

// The wait for hello is the smaller of this and CallTimeout.
constexpr std::chrono::seconds kHelloTimeout{5};

std::mutex g_connections_lock;
// Keyed by the instance number the host sends in its hello, so all classes of one host share one
// connection. Weak pointers keep the map from holding any connection alive.
std::map<std::uint64_t, std::weak_ptr<Connection>> g_connections;  // guarded by g_connections_lock

// The connection made for a class, and the identity of the class's socket
// then: the next creation of that class takes the connection again, without
// connecting and greeting anew, while the same socket stands there.
struct ClassRoute {
  CLSID clsid;
  // device and inode identify the socket file. A host that binds a new socket file gets a new
  // inode, so an old route no longer matches.
  dev_t device;
  ino_t inode;
  std::weak_ptr<Connection> connection;
};
// ForClass keeps at most one route per CLSID.
std::vector<ClassRoute> g_routes;  // guarded by g_connections_lock

// The identity of the socket that serves `clsid`; false when none stands there.
bool ClassSocketId(REFCLSID clsid, dev_t* device, ino_t* inode) {
  const std::filesystem::path path = ClassSocketPath(clsid);
  struct stat info {};
  // A missing path, an unresolvable path or a non-socket file gives false.
  if (path.empty() || stat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) return false;
  *device = info.st_dev;
  *inode = info.st_ino;
  return true;
}

}  // namespace

// An object of a host as this process sees it. Its IDispatch calls go to the
// host; its last Release gives the host its references back.
class Proxy final : public IDispatch {
 public:
  // Starts with one local reference and one host reference.
  Proxy(std::shared_ptr<Connection> connection, std::uint64_t id, bool hasDispatch)
      : connection_(std::move(connection)), id_(id), has_dispatch_(hasDispatch) {}

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // IDispatch is offered only when the host said the object has it.
    if (riid == IID_IUnknown || (riid == IID_IDispatch && has_dispatch_)) {
      AddRef();
      *ppv = static_cast<IDispatch*>(this);
      return S_OK;
    }
    // WriteObject uses this to recognize proxies; the caller gets a reference it must release.
    if (riid == IID_RemoteProxy) {
      AddRef();
      *ppv = this;  // the proxy itself, not an interface
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
  ULONG Release() override {
    ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) {
      // Before deleting, the proxy tells its connection to drop it from the map and to give the
      // host back its references.
      connection_->ProxyGone(this, id_);
      delete this;
    }
    return left;
  }
  // AddRef unless the last reference has already gone (the proxy is dying).
  bool TryAddRef() {
    ULONG count = refs_.load(std::memory_order_relaxed);
    // On a failed exchange, count is reloaded. The loop gives up once the count reaches 0, so a
    // dying proxy is never revived.
    while (count != 0) {
      if (refs_.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel)) return true;
    }
    return false;
  }

  // Proxies offer no type information.
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
  HRESULT Invoke(DISPID dispid, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excepInfo, UINT* argErr) override;

  Connection* Owner() const { return connection_.get(); }
  std::uint64_t Id() const { return id_; }
  std::uint32_t remote_refs =
      1;  // host references this proxy holds; guarded by its connection's proxies_lock_

 private:
  ~Proxy() = default;

  std::shared_ptr<Connection> connection_;
  const std::uint64_t id_;
  const bool has_dispatch_;
  std::atomic<ULONG> refs_{1};
};

HRESULT Proxy::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  if (!names || !ids || count == 0) return E_INVALIDARG;
  HRESULT answer = E_UNEXPECTED;
  HRESULT hr = connection_->Call(
      wire::Kind::GetIDsOfNames,
      [&](wire::Writer& w) {
        w.U64(id_);
        w.U32(count);
        // A null name is sent as empty text.
        for (UINT i = 0; i < count; ++i) w.Text(names[i] ? std::u16string_view(names[i]) : u"");
        return S_OK;
      },
      [&](wire::Reader& r) {
        std::uint32_t n = 0;
        // The reply carries the host's HRESULT, a count that must equal the request's, and the
        // ids. A mismatch fails the call and breaks the connection.
        if (!r.I32(&answer) || !r.U32(&n) || n != count) return false;
        for (UINT i = 0; i < count; ++i) r.I32(&ids[i]);
        return r.AtEnd();
      });
  // A transport failure takes precedence; otherwise the host's own answer is returned.
  return FAILED(hr) ? hr : answer;
}

HRESULT Proxy::Invoke(DISPID dispid, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                      EXCEPINFO* excepInfo, UINT* argErr) {
  if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  // Malformed parameters are refused before anything is sent. Named arguments can never outnumber
  // all arguments.
  if (!params || (params->cArgs && !params->rgvarg) || (params->cNamedArgs && !params->rgdispidNamedArgs) ||
      params->cNamedArgs > params->cArgs) {
    return E_INVALIDARG;
  }
  // Set to VT_EMPTY, so result is defined on every later path.
  if (result) VariantInit(result);
  // Binds object arguments to this connection: only this connection's proxies can be sent.
  ClientCodec codec(*connection_);
  HRESULT answer = E_UNEXPECTED;
  HRESULT hr = connection_->Call(
      wire::Kind::Invoke,
      [&](wire::Writer& w) {
        w.U64(id_);
        w.I32(dispid);
        w.U16(flags);
        // Tells the host whether to send back a value.
        w.U8(result ? 1 : 0);
        w.U32(params->cArgs);
        // Arguments go in rgvarg order (last first), just as received.
        for (UINT i = 0; i < params->cArgs; ++i) {
          if (HRESULT written = wire::WriteVariant(w, params->rgvarg[i], codec); FAILED(written)) {
            // An argument that cannot be encoded fails the call before anything is sent, and
            // argErr names its index.
            if (argErr) *argErr = i;
            return written;
          }
        }
        w.U32(params->cNamedArgs);
        for (UINT i = 0; i < params->cNamedArgs; ++i) w.I32(params->rgdispidNamedArgs[i]);
        return S_OK;
      },
      [&](wire::Reader& r) {
        std::uint8_t hasResult = 0, hasInfo = 0;
        std::uint32_t err = 0;
        if (!r.I32(&answer) || !r.U8(&hasResult)) return false;
        if (hasResult) {
          VARIANT value;
          // Read into a local first, so a partly read value never reaches result.
          if (FAILED(wire::ReadVariant(r, &value, codec))) return false;
          if (result) {
            *result = value;
          } else {
            VariantClear(&value);
          }
        }
        if (!r.U32(&err) || !r.U8(&hasInfo)) return false;
        if (argErr) *argErr = err;
        if (hasInfo) {
          EXCEPINFO info{};
          if (!wire::ReadExcepInfo(r, &info)) return false;
          if (excepInfo) {
            *excepInfo = info;
          } else {
            // When the caller gave no EXCEPINFO, the strings read are freed here.
            SysFreeString(info.bstrSource);
            SysFreeString(info.bstrDescription);
            SysFreeString(info.bstrHelpFile);
          }
        }
        return r.AtEnd();
      });
  // On failure, result is cleared even if a value had already been stored.
  if (FAILED(hr) && result) VariantClear(result);
  return FAILED(hr) ? hr : answer;
}

Connection::~Connection() {
  std::lock_guard<std::mutex> hold(g_connections_lock);
  auto found = g_connections.find(instance_);
  // Erased only when expired, since a newer connection may have taken the same instance's slot.
  if (found != g_connections.end() && found->second.expired()) g_connections.erase(found);
}

bool Connection::Usable() const {
  if (broken_) return false;
  // A zero timeout makes the poll only check. POLLRDHUP reports that the host has closed its end.
  pollfd p{fd_.get(), POLLRDHUP, 0};
  // Usable when no event is pending, or when the pending events are not hangups or errors.
  return poll(&p, 1, 0) == 0 || (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) == 0;
}

HRESULT Connection::ForClass(REFCLSID clsid, std::shared_ptr<Connection>* out) {
  dev_t device = 0;
  ino_t inode = 0;
  const bool identified = ClassSocketId(clsid, &device, &inode);
  if (identified) {
    std::lock_guard<std::mutex> hold(g_connections_lock);
    for (const ClassRoute& route : g_routes) {
      // A route matches only the same CLSID over the same socket file.
      if (route.clsid != clsid || route.device != device || route.inode != inode) continue;
      // Reused only while the connection is still alive and its peer has not hung up.
      if (std::shared_ptr<Connection> known = route.connection.lock(); known && known->Usable()) {
        *out = std::move(known);
        return S_OK;
      }
    }
  }
  // The host's accepting thread says hello at once, whatever its objects are
  // doing: a host that does not within a few seconds is stopped or gone, and
  // the caller (often a window's thread) is not held for a whole call's timeout.
  const Clock::time_point deadline = Clock::now() + std::min<Clock::duration>(CallTimeout(), kHelloTimeout);
  base::UniqueFd fd = ConnectClass(clsid, deadline);
  if (!fd) return CO_E_SERVER_EXEC_FAILURE;
  std::vector<std::uint8_t> hello;
  // The host speaks first, so the client reads hello before sending anything.
  if (FAILED(ReceiveFrame(fd.get(), &hello, deadline))) return CO_E_SERVER_EXEC_FAILURE;
  wire::Reader r(hello.data(), hello.size());
  std::uint8_t kind = 0;
  std::uint32_t magic = 0;
  std::uint16_t version = 0;
  std::uint64_t instance = 0;
  // Hello is the kind, magic, version and instance, in that order. Any mismatch refuses the host.
  if (!r.U8(&kind) || kind != static_cast<std::uint8_t>(wire::Kind::Hello) || !r.U32(&magic) ||
      magic != wire::kMagic || !r.U16(&version) || version != wire::kVersion || !r.U64(&instance)) {
    return CO_E_SERVER_EXEC_FAILURE;
  }
  // ~Connection takes g_connections_lock, so the last reference to a broken connection must drop
  // after this guard releases it, not while it is held.
  std::shared_ptr<Connection> previous;  // a broken one is let go after the lock
  std::lock_guard<std::mutex> hold(g_connections_lock);
  // operator[] makes an empty slot for an instance not seen before.
  std::weak_ptr<Connection>& slot = g_connections[instance];
  previous = slot.lock();
  std::shared_ptr<Connection> shared = previous;
  if (!shared || shared->Broken()) {
    // The new socket stays unused when this process already talks to that host.
    shared = std::make_shared<Connection>(std::move(fd), instance);
    slot = shared;
  }
  if (identified) {
    // Drops this class's old route and any route whose connection has died, then adds the current
    // one.
    std::erase_if(g_routes, [&](const ClassRoute& route) {
      return route.clsid == clsid || route.connection.expired();
    });
    g_routes.push_back(ClassRoute{clsid, device, inode, shared});
  }
  *out = shared;
  return S_OK;
}

void Connection::Break() {
  // broken_ makes later Calls fail at once with RPC_E_DISCONNECTED, and shutdown wakes any thread
  // blocked on the socket.
  broken_ = true;
  shutdown(fd_.get(), SHUT_RDWR);
}

HRESULT Connection::Call(wire::Kind kind, const std::function<HRESULT(wire::Writer&)>& build,
                         const std::function<bool(wire::Reader&)>& read) {
  // Only one request is in flight at a time, so the next frame read is its reply.
  std::lock_guard<std::mutex> call(call_lock_);
  if (broken_) return RPC_E_DISCONNECTED;
  // The reply must echo this number.
  const std::uint32_t seq = ++seq_;
  wire::Writer w;
  w.U8(static_cast<std::uint8_t>(kind));
  w.U32(seq);
  // A failure to build the message returns before anything is sent, and the connection stays
  // usable.
  if (HRESULT hr = build(w); FAILED(hr)) return hr;
  // Arguments too large for one message fail the call, not the connection.
  if (w.Bytes().size() > wire::kMaxMessage) return RPC_E_INVALID_DATAPACKET;
  const Clock::time_point deadline = Clock::now() + CallTimeout();
  HRESULT hr;
  {
    // write_lock_ is shared with ProxyGone, whose Release frames are sent without call_lock_, so
    // frames never interleave.
    std::lock_guard<std::mutex> write(write_lock_);
    hr = SendFrame(fd_.get(), w.Bytes(), deadline);
  }
  std::vector<std::uint8_t> reply;
  if (SUCCEEDED(hr)) hr = ReceiveFrame(fd_.get(), &reply, deadline);
  if (SUCCEEDED(hr)) {
    wire::Reader r(reply.data(), reply.size());
    std::uint8_t replyKind = 0;
    std::uint32_t replySeq = 0;
    bool wellFormed = r.U8(&replyKind) && replyKind == static_cast<std::uint8_t>(wire::Kind::Reply) &&
                      r.U32(&replySeq) && replySeq == seq && read(r);
    if (!wellFormed) hr = RPC_E_INVALID_DATAPACKET;
  }
  // Any send, receive or format failure breaks the connection for good.
  if (FAILED(hr)) Break();
  return hr;
}

ComPtr<IUnknown> Connection::ProxyFor(std::uint64_t id, bool hasDispatch) {
  std::lock_guard<std::mutex> hold(proxies_lock_);
  auto found = proxies_.find(id);
  // An existing proxy is reused unless it is dying. Each hand-out adds a host reference: an id
  // received three times gives remote_refs 3, all returned in one Release.
  if (found != proxies_.end() && found->second->TryAddRef()) {
    ++found->second->remote_refs;
    ComPtr<IUnknown> proxy;
    proxy.Attach(found->second);
    return proxy;
  }
  // A dying proxy is replaced in the map. Its later ProxyGone finds another pointer there and
  // leaves the new one alone.
  auto* proxy = new Proxy(shared_from_this(), id, hasDispatch);
  // The map holds a plain pointer and no reference; ProxyGone removes it.
  proxies_[id] = proxy;
  ComPtr<IUnknown> held;
  held.Attach(proxy);
  return held;
}

void Connection::ProxyGone(Proxy* proxy, std::uint64_t id) {
  std::uint32_t count = 0;
  {
    std::lock_guard<std::mutex> hold(proxies_lock_);
    // Read under the lock that ProxyFor increments it under.
    count = proxy->remote_refs;
    auto found = proxies_.find(id);
    if (found != proxies_.end() && found->second == proxy) proxies_.erase(found);
  }
  // No Release is sent on a broken connection; the host drops a connection's references when it
  // ends.
  if (broken_) return;
  wire::Writer w;
  w.U8(static_cast<std::uint8_t>(wire::Kind::Release));
  w.U64(id);
  // Sent outside Call, with no sequence number, so no reply is awaited.
  w.U32(count);
  std::lock_guard<std::mutex> write(write_lock_);
  if (FAILED(SendFrame(fd_.get(), w.Bytes(), Clock::now() + CallTimeout()))) Break();
}

HRESULT ClientCodec::WriteObject(wire::Writer& w, IUnknown* object) {
  if (!object) {
    // A null object is encoded as id 0.
    w.U64(0);
    return S_OK;
  }
  // Only the host's own objects can go back to it; an object of this process
  // cannot be called from there.
  Proxy* proxy = nullptr;
  // Success yields the Proxy itself with a reference, which is released once its owner and id are
  // read.
  if (FAILED(object->QueryInterface(IID_RemoteProxy, reinterpret_cast<void**>(&proxy))) || !proxy) {
    return DISP_E_TYPEMISMATCH;
  }
  // A proxy of another connection, and so of another host, is refused.
  const bool ours = proxy->Owner() == &connection_;
  const std::uint64_t id = proxy->Id();
  proxy->Release();
  if (!ours) return DISP_E_TYPEMISMATCH;
  w.U64(id);
  return S_OK;
}

HRESULT ClientCodec::ReadObject(wire::Reader& r, VARTYPE vt, IUnknown** out) {
  std::uint64_t id = 0;
  std::uint8_t hasDispatch = 0;
  *out = nullptr;
  if (!r.U64(&id)) return RPC_E_INVALID_DATAPACKET;
  // Id 0 stands for null, and no dispatch flag follows it.
  if (id == 0) return S_OK;
  if (!r.U8(&hasDispatch)) return RPC_E_INVALID_DATAPACKET;
  ComPtr<IUnknown> proxy = connection_.ProxyFor(id, hasDispatch != 0);
  // For VT_DISPATCH this fails when the host said the object lacks IDispatch. out holds its own
  // reference, and proxy's reference drops on return.
  return proxy->QueryInterface(vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown,
                               reinterpret_cast<void**>(out));
}

namespace {

// The class object of a host's class: CreateInstance asks the host for a new object.
class RemoteFactory final : public ComObject<IClassFactory> {
 public:
  RemoteFactory(std::shared_ptr<Connection> connection, REFCLSID clsid)
      : connection_(std::move(connection)), clsid_(clsid) {}

  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    ClientCodec codec(*connection_);
    HRESULT answer = E_UNEXPECTED;
    ComPtr<IUnknown> object;
    HRESULT hr = connection_->Call(
        wire::Kind::Create,
        [&](wire::Writer& w) {
          w.Guid(clsid_);
          return S_OK;
        },
        [&](wire::Reader& r) {
          // The reply is the host's HRESULT followed by the object.
          return r.I32(&answer) && SUCCEEDED(codec.ReadObject(r, VT_UNKNOWN, object.GetAddressOf())) &&
                 r.AtEnd();
        });
    if (FAILED(hr)) return hr;
    if (FAILED(answer)) return answer;
    // A host success that carries no object is treated as E_UNEXPECTED.
    if (!object) return E_UNEXPECTED;
    // The temporary reference in object drops on return; the caller keeps the one from
    // QueryInterface.
    return object->QueryInterface(riid, ppv);
  }
  // There is nothing to keep loaded on this side.
  HRESULT LockServer(BOOL) override { return S_OK; }

 private:
  std::shared_ptr<Connection> connection_;
  CLSID clsid_;
};

}  // namespace

HRESULT GetRemoteClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  std::shared_ptr<Connection> connection;
  // Reuses this process's connection to the class's host, or connects and greets it anew.
  if (HRESULT hr = Connection::ForClass(clsid, &connection); FAILED(hr)) return hr;
  ComPtr<RemoteFactory> factory = Make<RemoteFactory>(std::move(connection), clsid);
  // The factory's initial reference drops with the ComPtr; the caller holds it through the
  // reference from QueryInterface.
  return factory->QueryInterface(riid, ppv);
}

}  // namespace kt::com::remote
