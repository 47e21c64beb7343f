// ConnectionPoint: the sinks of one outgoing interface, and the sink-side helpers.
#include "com/connection_point.h"

#include "com/failure.h"
#include "com/invoke.h"

namespace kt::com {

// A point holds its container by reference and has no count of its own. AddRef and Release forward
// to the container, so the point lives exactly as long as the container does.
ConnectionPoint::ConnectionPoint(IConnectionPointContainer& container, REFIID outgoing)
    : container_(container), outgoing_(outgoing) {}

// Destruction drops every remaining connection and releases each sink.
ConnectionPoint::~ConnectionPoint() { UnadviseAll(); }

HRESULT ConnectionPoint::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // The injected-failure hook is checked before the IID is examined. A forced failure therefore
  // hits even the supported interfaces.
  if (HRESULT hr = InjectedFailure(Call::QueryInterface, &riid); FAILED(hr)) return hr;
  if (riid != IID_IUnknown && riid != IID_IConnectionPoint) return E_NOINTERFACE;
  AddRef();
  *ppv = static_cast<IConnectionPoint*>(this);
  return S_OK;
}

ULONG ConnectionPoint::AddRef() { return container_.AddRef(); }

ULONG ConnectionPoint::Release() { return container_.Release(); }

HRESULT ConnectionPoint::GetConnectionInterface(IID* iid) {
  if (!iid) return E_POINTER;
  *iid = outgoing_;
  return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
  // The caller receives a new reference to the container and must release it.
  if (!container) return E_POINTER;
  container_.AddRef();
  *container = &container_;
  return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
  // The cookie is zeroed before the sink is checked, so every failure returns cookie 0, which no
  // connection ever uses.
  if (!cookie) return E_POINTER;
  *cookie = 0;
  if (!sink) return E_POINTER;
  Connection connection;
  // The sink is stored as the outgoing interface. A sink that lacks that interface cannot connect.
  if (FAILED(sink->QueryInterface(outgoing_, connection.sink.ReleaseAndGetVoidAddressOf()))) {
    return CONNECT_E_CANNOTCONNECT;
  }
  // Events of a dispinterface arrive through IDispatch.
  connection.sink.As(&connection.dispatch);
  std::lock_guard<std::mutex> hold(lock_);
  // Cookies count upward and skip 0 on wraparound. For example, the cookie after 0xFFFFFFFF is 1.
  connection.cookie = next_cookie_++;
  if (next_cookie_ == 0) next_cookie_ = 1;
  *cookie = connection.cookie;
  connections_.push_back(std::move(connection));
  return S_OK;
}

HRESULT ConnectionPoint::Unadvise(DWORD cookie) {
  Connection doomed;  // released after the lock: a sink's end may call back
  // `doomed` is declared before `hold`, so it is destroyed after the mutex is released. A sink
  // whose release calls back into this point therefore cannot deadlock.
  std::lock_guard<std::mutex> hold(lock_);
  for (auto it = connections_.begin(); it != connections_.end(); ++it) {
    if (it->cookie == cookie) {
      doomed = std::move(*it);
      connections_.erase(it);
      return S_OK;
    }
  }
  return CONNECT_E_NOCONNECTION;
}

HRESULT ConnectionPoint::EnumConnections(IEnumConnections** e) {
  if (e) *e = nullptr;
  return E_NOTIMPL;
}

size_t ConnectionPoint::SinkCount() const {
  std::lock_guard<std::mutex> hold(lock_);
  return connections_.size();
}

void ConnectionPoint::Fire(DISPID dispid, std::span<const VARIANT> args) {
  // The sinks are copied under the lock, and each copy holds its own reference. They are then
  // invoked outside the lock, so a handler may Advise or Unadvise during the event.
  std::vector<ComPtr<IDispatch>> sinks;
  {
    std::lock_guard<std::mutex> hold(lock_);
    for (const Connection& c : connections_) {
      if (c.dispatch) sinks.push_back(c.dispatch);
    }
  }
  for (const ComPtr<IDispatch>& sink : sinks) {
    // Each sink's Invoke result is ignored, so a failing sink does not stop delivery to the rest.
    Invoke(sink.Get(), dispid, DISPATCH_METHOD, nullptr, args);
  }
}

void ConnectionPoint::Fire(DISPID dispid, std::initializer_list<Variant> args) {
  std::vector<VARIANT> plain(args.begin(), args.end());  // shallow: the Variants keep ownership
  Fire(dispid, std::span<const VARIANT>(plain));
}

void ConnectionPoint::UnadviseAll() {
  // Swapping under the lock empties the list at once. The old connections are released after the
  // lock, because `doomed` outlives `hold`.
  std::vector<Connection> doomed;
  std::lock_guard<std::mutex> hold(lock_);
  doomed.swap(connections_);
}

// The first point whose outgoing IID matches is returned. Its AddRef lands on the container.
HRESULT FindConnectionPointIn(REFIID riid, IConnectionPoint** cp,
                              std::initializer_list<ConnectionPoint*> points) {
  if (!cp) return E_POINTER;
  *cp = nullptr;
  for (ConnectionPoint* point : points) {
    if (point->Outgoing() == riid) {
      point->AddRef();
      *cp = point;
      return S_OK;
    }
  }
  return CONNECT_E_NOCONNECTION;
}

namespace {

// The source is asked for IConnectionPointContainer, and the container is then asked for the
// point. Either failure code is passed back unchanged.
HRESULT PointOf(IUnknown* source, REFIID outgoing, ComPtr<IConnectionPoint>* point) {
  if (!source) return E_POINTER;
  ComPtr<IConnectionPointContainer> container;
  if (HRESULT hr = source->QueryInterface(container.ReleaseAndGetAddressOf()); FAILED(hr)) return hr;
  return container->FindConnectionPoint(outgoing, point->ReleaseAndGetAddressOf());
}

}  // namespace

HRESULT Advise(IUnknown* source, IUnknown* sink, REFIID outgoing, DWORD* cookie) {
  // The cookie is zeroed before the lookup, so a source without a matching point still leaves it
  // at 0.
  if (!cookie) return E_POINTER;
  *cookie = 0;
  ComPtr<IConnectionPoint> point;
  if (HRESULT hr = PointOf(source, outgoing, &point); FAILED(hr)) return hr;
  return point->Advise(sink, cookie);
}

HRESULT Unadvise(IUnknown* source, REFIID outgoing, DWORD cookie) {
  ComPtr<IConnectionPoint> point;
  if (HRESULT hr = PointOf(source, outgoing, &point); FAILED(hr)) return hr;
  return point->Unadvise(cookie);
}

}  // namespace kt::com
