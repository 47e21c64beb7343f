// The main window's six log-in events (manual-reset, initially clear): the
// log-in dialog sets LoginRequest to start its worker's wait; the network
// event handling sets the four results it reports; the dialog's in-progress
// Cancel and the conference panel set LoginCancelled.
#pragma once

namespace kt::client {

enum LoginEvent : int {
  kLoginRequest = 0,
  kLoggedIn = 1,
  kLoginRefused = 2,
  kNetworkError = 3,
  kServiceUnavailable = 4,
  kLoginCancelled = 5,
  kLoginEventCount = 6,
};

}  // namespace kt::client
