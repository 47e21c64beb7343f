// The process's one skin control ("SkinCrafter.SCSkin"), or none when it
// could not be created; every call then does nothing and windows stay plain.
#pragma once

#include <span>
#include <string>

#include "win32/dispatch.h"
#include "win32/window.h"

namespace kt::client {

// Creates the control and starts it with the skin file `skin_file`
// (dispids 17, 1, 2 and 18). False when it could not be created.
bool StartSkin(const std::string& skin_file);
// The control, or nullptr.
IDispatch* Skin();
// Skins one window as the skin's element `element` (dispid 21).
void SkinWindow(HWND window, const char* element, int flag);
// A dialog's control and the skin element it wears.
struct ControlSkin {
  int id;
  const char* element;
};
// Skins each control of `dialog` in `skins`, in that order.
void SkinControls(HWND dialog, std::span<const ControlSkin> skins);
// Invokes dispid 7 and drops the control.
void EndSkin();

}  // namespace kt::client
