// The source side of events: one connection point per outgoing interface.
//
//   class Browser : public kt::com::DispatchObject<IDispatch, IConnectionPointContainer> {
//     kt::com::ConnectionPoint events_{*this, DIID_DWebBrowserEvents2};
//     HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** cp) override {
//       return kt::com::FindConnectionPointIn(riid, cp, {&events_});
//     }
//     ...
//     VARIANT_BOOL cancel = VARIANT_FALSE;
//     events_.Fire(250, {Variant(url), Variant::ByRef(&cancel)});
//
// A ConnectionPoint lives inside its container and shares its reference
// count: its AddRef and Release are the container's, so it cannot outlive it.
// Advise asks the sink for the outgoing interface and keeps that reference
// until Unadvise or the container's end. Fire calls every sink connected when
// it starts (a sink may unadvise during the event) and ignores their results.
//
// The sink side: Advise and Unadvise below find the connection point of a
// source and connect or disconnect a sink.
#pragma once

#include <initializer_list>
#include <mutex>
#include <span>
#include <vector>

#include "com/variant_value.h"
#include "win32/comptr.h"

namespace kt::com {

class ConnectionPoint : public IConnectionPoint {
 public:
  // `container` is the object that holds this connection point as a member.
  ConnectionPoint(IConnectionPointContainer& container, REFIID outgoing);
  ~ConnectionPoint();
  ConnectionPoint(const ConnectionPoint&) = delete;
  ConnectionPoint& operator=(const ConnectionPoint&) = delete;

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetConnectionInterface(IID* iid) override;
  HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
  HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
  HRESULT Unadvise(DWORD cookie) override;
  HRESULT EnumConnections(IEnumConnections** e) override;

  REFIID Outgoing() const { return outgoing_; }
  size_t SinkCount() const;

  // Calls dispid (DISPATCH_METHOD) on every connected sink, with the
  // arguments in the order written.
  void Fire(DISPID dispid, std::span<const VARIANT> args = {});
  void Fire(DISPID dispid, std::initializer_list<Variant> args);

  // Disconnects every sink (a source does this when it closes).
  void UnadviseAll();

 private:
  struct Connection {
    DWORD cookie;
    ComPtr<IUnknown> sink;  // the sink's outgoing interface
    ComPtr<IDispatch> dispatch;
  };

  IConnectionPointContainer& container_;
  const IID outgoing_;
  mutable std::mutex lock_;
  std::vector<Connection> connections_;  // guarded by lock_
  DWORD next_cookie_ = 1;                // guarded by lock_
};

// FindConnectionPoint for a container that holds the given connection points.
HRESULT FindConnectionPointIn(REFIID riid, IConnectionPoint** cp,
                              std::initializer_list<ConnectionPoint*> points);

// Connects sink to the connection point of `outgoing` on source; the cookie is for Unadvise.
HRESULT Advise(IUnknown* source, IUnknown* sink, REFIID outgoing, DWORD* cookie);
HRESULT Unadvise(IUnknown* source, REFIID outgoing, DWORD cookie);

}  // namespace kt::com
