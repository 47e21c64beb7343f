// The hidden parent of the band's toolbar: window class
// "ZoralToolbarReflectorCtrl", a superclass of the common toolbar, that sends
// every notification a child sends it back to that child as the reflected
// message (the message plus 0x2000) and answers with the child's result.
#pragma once

#include "win32/window.h"

class CZoralToolbarReflector {
 public:
  CZoralToolbarReflector() = default;
  ~CZoralToolbarReflector();
  CZoralToolbarReflector(const CZoralToolbarReflector&) = delete;
  CZoralToolbarReflector& operator=(const CZoralToolbarReflector&) = delete;

  HWND Create(HWND parent, const RECT& rect);
  void Destroy();
  HWND m_hWnd = nullptr;
};
