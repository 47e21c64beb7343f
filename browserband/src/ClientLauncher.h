// The band's link to the desktop client: finds its main window through the
// single-instance block, starts the client when it does not run, and hands
// it a dial request (QV_COPYDATA_COMMAND by WM_COPYDATA). Each caller makes
// one on its stack for one request.
#pragma once

#include <string>

#include "win32/messages.h"

class CClientLauncher {
 public:
  // The client's install folder and program name (QV_SETTINGS_KEY, machine-wide).
  CClientLauncher();
  virtual ~CClientLauncher();

  // The client's main window, or NULL when no client runs.
  HWND FindClientWindow();
  // Sends a dial of `number` (at most 20 characters) from `source_name` (at
  // most 2083); longer texts are cut to their fields. The client's reply (1
  // accepted, 2 not logged in, 0 rejected), or 0 when no client window
  // appeared even after starting the client.
  int SendDialRequest(const char* number, const char* source_name);
  // Sends a prepared record; the same replies.
  int SendToClient(COPYDATASTRUCT* data);
  // "Launch Tessaroval": starts the client when it does not run, else brings it to the front. 0.
  int LaunchClient();

 private:
  // Starts the client program from its install folder (no shell); false
  // when its path is unknown or does not fit the command buffer.
  bool StartClient();
  void BringToFront();

  HWND client_window_ = nullptr;
  std::string install_path_;  // at most 511 characters
  std::string program_name_;  // at most 63 characters
};
