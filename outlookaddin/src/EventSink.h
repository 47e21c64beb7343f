// Event sinks for the host's objects: a sink answers one outgoing event
// interface and runs a handler per event, ignoring the events it has no
// handler for. A SinkConnection connects one sink to one source and
// disconnects it when it ends, so no event reaches a wrapper that is gone.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

#include "com/disp_args.h"
#include "com/dispatch_object.h"
#include "win32/comptr.h"
#include "win32/dispatch.h"

namespace tessaroval_addin {

using EventHandler = std::function<void(const kt::com::DispArgs& args)>;

class EventSink : public kt::com::DispatchObject<IDispatch> {
 public:
  explicit EventSink(REFIID outgoing);
  // Handles event `dispid` (up to eight arguments).
  void On(DISPID dispid, EventHandler handler);

 protected:
  void* FindInterface(REFIID riid) override;

 private:
  const IID outgoing_;
};

class SinkConnection {
 public:
  SinkConnection() = default;
  ~SinkConnection() { Disconnect(); }
  SinkConnection(const SinkConnection&) = delete;
  SinkConnection& operator=(const SinkConnection&) = delete;
  SinkConnection(SinkConnection&& other) noexcept { *this = std::move(other); }
  SinkConnection& operator=(SinkConnection&& other) noexcept;

  // Disconnects any earlier source, then connects a new sink with these
  // handlers to `source`. A failure leaves nothing connected.
  HRESULT Connect(IUnknown* source, REFIID outgoing,
                  std::initializer_list<std::pair<DISPID, EventHandler>> handlers);
  void Disconnect();
  bool Connected() const { return cookie_ != 0; }

 private:
  ComPtr<IUnknown> source_;
  IID outgoing_{};
  DWORD cookie_ = 0;
};

}  // namespace tessaroval_addin
