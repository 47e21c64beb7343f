// The receiving side of an Outlook event interface: a dispatch object that
// answers the interface's IID and runs a handler per dispatch id (events
// without one are accepted and ignored), and a connection to a source that
// is undone when it goes.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "com/connection_point.h"
#include "com/disp_args.h"
#include "com/dispatch_object.h"

namespace tessaroval_addin {

class EventSink : public kt::com::DispatchObject<IDispatch> {
 public:
  using Handler = std::function<void(const kt::com::DispArgs& args)>;

  explicit EventSink(REFIID outgoing) : outgoing_(outgoing) { Members().AcceptUnknown(true); }

  // Runs `handler` for the event `dispid` (taking up to `maxArgs` arguments).
  void On(DISPID dispid, UINT maxArgs, Handler handler) {
    Members().Method("Event" + std::to_string(dispid), dispid, 0, maxArgs,
                     [handler = std::move(handler)](const kt::com::DispArgs& args, VARIANT*) {
                       handler(args);
                       return S_OK;
                     });
  }

 protected:
  void* FindInterface(REFIID riid) override {
    return riid == outgoing_ ? static_cast<IDispatch*>(this) : nullptr;
  }

 private:
  const IID outgoing_;
};

// One sink connected to one source's connection point; disconnected on Reset
// or destruction.
class EventConnection {
 public:
  EventConnection() = default;
  ~EventConnection() { Reset(); }
  EventConnection(const EventConnection&) = delete;
  EventConnection& operator=(const EventConnection&) = delete;

  HRESULT Connect(IDispatch* source, EventSink* sink, REFIID outgoing) {
    Reset();
    if (!source || !sink) return E_POINTER;
    const HRESULT hr = kt::com::Advise(source, static_cast<IDispatch*>(sink), outgoing, &cookie_);
    if (FAILED(hr)) return hr;
    source_ = ComPtr<IDispatch>(source);
    outgoing_ = outgoing;
    return S_OK;
  }
  void Reset() {
    if (source_) kt::com::Unadvise(source_.Get(), outgoing_, cookie_);
    source_.Reset();
    cookie_ = 0;
  }
  bool Connected() const { return source_ != nullptr; }

 private:
  ComPtr<IDispatch> source_;
  IID outgoing_{};
  DWORD cookie_ = 0;
};

}  // namespace tessaroval_addin
