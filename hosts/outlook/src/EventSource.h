// The base of the host's objects that fire events: one outgoing interface
// through a connection point (fired with FireEvent, WindowObjects.h), and the
// host's state held weakly, as add-ins keep these objects for long.
#pragma once

#include <memory>

#include "HostState.h"
#include "com/connection_point.h"
#include "com/dispatch_object.h"

namespace kt::outlookhost {

class EventSource : public kt::com::DispatchObject<IDispatch, IConnectionPointContainer> {
 public:
  EventSource(std::weak_ptr<HostState> state, REFIID outgoing)
      : state_(std::move(state)), events_(*this, outgoing) {}

  HRESULT EnumConnectionPoints(IEnumConnectionPoints** e) override {
    if (e) *e = nullptr;
    return E_NOTIMPL;
  }
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** cp) override {
    return kt::com::FindConnectionPointIn(riid, cp, {&events_});
  }

 protected:
  // The state, or null once the host has ended.
  std::shared_ptr<HostState> State() const { return state_.lock(); }

 private:
  std::weak_ptr<HostState> state_;
  kt::com::ConnectionPoint events_;
};

}  // namespace kt::outlookhost
