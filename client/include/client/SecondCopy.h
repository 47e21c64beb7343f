// A second copy of the client hands its command line to the running copy and
// brings that copy to the front.
#pragma once

#include <string_view>

#include "client/InstanceChecker.h"
#include "client/PendingRequest.h"
#include "qvshared/QvContracts.h"
#include "win32/window.h"

namespace kt::client {

// How long a second copy waits for the primary to take a request.
inline constexpr UINT kForwardTimeoutMs = 5'000;

// The record a second copy sends for `request` (kinds 20, 30 and 102); every
// byte no field sets is zero. False for a kind that travels otherwise.
bool BuildForwardRecord(const PendingRequest& request, QV_COPYDATA_COMMAND& record);

// Parses `line` and hands it to the running copy: a record by WM_COPYDATA to
// `primary`, the window its block names (the reply is not used), or
// WM_VIEW_RECORDINGS or WM_REFRESH_ACTSEL posted to `owner`, that window's
// top-level owner. A line without a usable request sends nothing.
void ForwardCommandLine(std::string_view line, HWND primary, HWND owner);

// Asks the running copy to come to the front: WM_BRING_TO_FOREGROUND with
// BRING_LAST_ACTIVE_POPUP posted to `window`, its main window. Only the
// process that owns a window can restore it and make it the foreground
// window (above other programs' windows too), so the request travels, as a
// companion's does. False (said in the log) when it cannot be posted.
bool BringToFront(HWND window);

// The running copy's part, on the window's own thread: restores `window`
// when minimised and makes it, then its last active pop-up, the foreground
// window.
void RaiseOwnWindow(HWND window);

// The main window the running copy's block names, brought to the front, and
// in `owner` its top-level owner (itself when it has none); null when no copy
// is published. `checker` holds the named mutex.
HWND FindRunningCopy(CInstanceChecker& checker, HWND& owner);

// A copy that did not become the primary after all (its take-over was given
// up) hands `line` to the copy whose block is published, as a second copy
// does, and brings that copy to the front. False (logged) when none is.
bool HandOverToRunningCopy(std::string_view line);

}  // namespace kt::client
