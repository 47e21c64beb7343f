// The click handlers of the bar's buttons: a request to the running client
// as the first 804 bytes of its WM_COPYDATA record, or the client started
// with the request on its command line when none runs.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <string>

#include "EventHooks.h"
#include "ToolbarLayout.h"
#include "qvshared/QvContracts.h"
#include "win32/dispatch.h"

namespace tessaroval_addin {

// The buttons with click handlers (Options: the explorer's options button).
enum class BarButton {
  Icon,
  SelEntryId,
  Launch,
  Add,
  DialBus1,
  DialBus2,
  DialMobile,
  DialHome,
  DialOther,
  Options
};

// How long a request may block Outlook's thread.
inline constexpr unsigned kClientRequestTimeoutMs = 5000;

// Whether a click on `button` (the control Office handed the handler) is for
// the wrapper with `key`: false only when its Parameter reads as another
// number; a Parameter that cannot be read or converted counts as a match.
bool OwnsClick(IDispatch* button, std::int16_t key);

// The store id a button carries: DescriptionText followed by HelpFile.
std::string ButtonStoreId(IDispatch* button);

// The record a button sends: zero, then the fields, texts cut to their field
// with a NUL kept; `source` is the add-in's.
QV_COPYDATA_COMMAND MakeClientRequest(std::int32_t cmdtype, const std::string& eid, const std::string& sid,
                                      std::int32_t autodialtype);

// Connects the Click event of each button of `c` that has a handler (the
// plain "Dial Party" button, the blank and flag buttons and the popups have
// none) to `onClick`, which gets the button and the control Office handed.
using ClickHandler = std::function<void(BarButton which, IDispatch* ctrl)>;
std::list<EventConnection> ConnectClicks(const ToolbarControls& c, const ClickHandler& onClick);

// The whole handler of a click on `which` in a wrapper of `kind` with `key`.
void ButtonClick(WindowKind kind, std::int16_t key, BarButton which, IDispatch* button);

}  // namespace tessaroval_addin
