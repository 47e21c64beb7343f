/*
 * Holds the out-of-line forms of an event sink and of a connection that owns its sink's advise
 * cookie. SinkConnection::Connect builds a sink, gives it the handlers and advises it on the
 * source. Only a successful advise stores the source, IID and cookie, and Disconnect undoes
 * exactly that.
 */
#include "EventSink.h"

#include "com/connection_point.h"
#include "com/object.h"

namespace tessaroval_addin {

// Accepting unknown members lets events without a handler arrive without an error.
EventSink::EventSink(REFIID outgoing) : outgoing_(outgoing) { Members().AcceptUnknown(true); }

void EventSink::On(DISPID dispid, EventHandler handler) {
  // Registers the handler under a generated name, taking up to 8 arguments. Any result is ignored
  // and S_OK is always answered.
  Members().Method("Event" + std::to_string(dispid), dispid, 0, 8,
                   [handler = std::move(handler)](const kt::com::DispArgs& args, VARIANT*) {
                     handler(args);
                     return S_OK;
                   });
}

void* EventSink::FindInterface(REFIID riid) {
  return riid == outgoing_ ? static_cast<IDispatch*>(this) : nullptr;
}

SinkConnection& SinkConnection::operator=(SinkConnection&& other) noexcept {
  if (this != &other) {
    Disconnect();
    source_ = std::move(other.source_);
    outgoing_ = other.outgoing_;
    // Zeroing the moved-from cookie makes its own Disconnect skip Unadvise, so the connection is
    // undone only once.
    cookie_ = std::exchange(other.cookie_, 0);
  }
  return *this;
}

HRESULT SinkConnection::Connect(IUnknown* source, REFIID outgoing,
                                std::initializer_list<std::pair<DISPID, EventHandler>> handlers) {
  // Any earlier connection is undone first. A null source or a failed Advise therefore leaves
  // nothing connected.
  Disconnect();
  if (!source) return E_POINTER;
  ComPtr<EventSink> sink = kt::com::Make<EventSink>(outgoing);
  for (const auto& [dispid, handler] : handlers) sink->On(dispid, handler);
  DWORD cookie = 0;
  const HRESULT hr = kt::com::Advise(source, static_cast<IDispatch*>(sink.Get()), outgoing, &cookie);
  if (FAILED(hr)) return hr;
  source_ = ComPtr<IUnknown>(source);
  outgoing_ = outgoing;
  cookie_ = cookie;
  return S_OK;
}

void SinkConnection::Disconnect() {
  // Unadvise runs only for a live cookie and source, so calling this again is harmless.
  if (cookie_ != 0 && source_) kt::com::Unadvise(source_.Get(), outgoing_, cookie_);
  cookie_ = 0;
  source_.Reset();
}

}  // namespace tessaroval_addin
