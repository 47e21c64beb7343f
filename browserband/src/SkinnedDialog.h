// The skinned dialog window shared by the PIN, call set-up and call-progress
// dialogs: no caption or frame, a shape from an "RGN" resource scaled to the
// dialog's units, a picture covering the whole surface, and moved by dragging
// the picture with the mouse (a 2-pixel inverted outline follows the mouse).
#pragma once

#include "win32/gdi.h"
#include "win32/messages.h"
#include "win32/window.h"

// Centres a dialog over its owner (over the work area when the owner is
// hidden or minimised) and keeps it inside the work area.
void CentreDialogOverOwner(HWND dialog);

class CSkinnedDialog {
 public:
  CSkinnedDialog() = default;
  ~CSkinnedDialog();
  CSkinnedDialog(const CSkinnedDialog&) = delete;
  CSkinnedDialog& operator=(const CSkinnedDialog&) = delete;

  // The steps after the dialog's own WM_INITDIALOG work: centre over the
  // owner, measure the scale, cover the client area with picture
  // `picture_id`, and shape the window from region resource `region_id`
  // (rectangular when the resource is missing).
  void InitSkin(HWND dialog, int picture_id, UINT region_id);
  // WM_ERASEBKGND, WM_PAINT and the drag messages; true when handled, with
  // the dialog procedure's result in *result.
  bool HandleMessage(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam, INT_PTR* result);
  // When the dialog ends: the outline region is deleted and a screen device
  // context still held is released (also done by the destructor).
  void EndSkin();

  float ScaleX() const { return scale_x_; }
  float ScaleY() const { return scale_y_; }
  bool Dragging() const { return dragging_; }
  HRGN Outline() const { return outline_; }
  HDC ScreenDc() const { return screen_dc_; }

 private:
  // Frames the outline 2 pixels wide, inverted, with the grip point at the
  // screen point `at` (a second drawing at the same point restores the screen).
  void DrawOutline(HWND dialog, POINT at);

  HWND dialog_ = nullptr;
  float scale_x_ = 1.0f;
  float scale_y_ = 1.0f;
  HRGN outline_ = nullptr;
  HDC screen_dc_ = nullptr;
  bool dragging_ = false;
  POINT grip_{};
  POINT last_outline_{};
};
