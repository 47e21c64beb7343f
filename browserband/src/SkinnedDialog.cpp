#include "SkinnedDialog.h"

// Placeholder: the picture covers the client area; shape, centring and
// dragging are still to come.

CSkinnedDialog::~CSkinnedDialog() { EndSkin(); }

void CSkinnedDialog::InitSkin(HWND dialog, int picture_id, UINT) {
  RECT client{};
  GetClientRect(dialog, &client);
  if (HWND picture = GetDlgItem(dialog, picture_id)) {
    MoveWindow(picture, 0, 0, client.right - client.left, client.bottom - client.top, TRUE);
  }
}

bool CSkinnedDialog::HandleMessage(HWND, UINT msg, WPARAM, LPARAM, INT_PTR* result) {
  if (msg == WM_ERASEBKGND) {
    *result = TRUE;
    return true;
  }
  return false;
}

void CSkinnedDialog::EndSkin() {
  outline_ = nullptr;
  screen_dc_ = nullptr;
  dragging_ = false;
  grip_ = {};
  last_outline_ = {};
}
