#include "EventHooks.h"

#include "com/object.h"

namespace tessaroval_addin {

namespace {
// The most arguments an Outlook event takes (Forward: Response, Cancel).
constexpr UINT kMaxEventArgs = 2;
}  // namespace

HRESULT ConnectEvents(EventConnection& connection, IDispatch* source, REFIID outgoing,
                      std::initializer_list<std::pair<DISPID, EventSink::Handler>> handlers) {
  connection.Reset();
  ComPtr<EventSink> sink = kt::com::Make<EventSink>(outgoing);
  for (const auto& [dispid, handler] : handlers) sink->On(dispid, kMaxEventArgs, handler);
  return connection.Connect(source, sink.Get(), outgoing);
}

}  // namespace tessaroval_addin
