// Connecting a wrapper's handlers to the events of one of Outlook's objects.
#pragma once

#include <initializer_list>
#include <utility>

#include "EventSink.h"

namespace tessaroval_addin {

// A new sink with these handlers, connected to `source` through `connection`
// (an earlier connection is undone first). A failure leaves nothing connected.
HRESULT ConnectEvents(EventConnection& connection, IDispatch* source, REFIID outgoing,
                      std::initializer_list<std::pair<DISPID, EventSink::Handler>> handlers);

}  // namespace tessaroval_addin
