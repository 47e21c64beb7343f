// Bitmap 332: the nine status pictures of the call list and the moderator
// row, 38 x 16 pixels each, side by side (342 x 16), magenta transparent.
//
//   0 DIALING white   1 ON black     2 (empty)       3 MUTE navy    4 HOLD maroon
//   5 BUSY yellow     6 ON white     7 MUTE yellow   8 HOLD yellow
#pragma once

#include "win32/gdi.h"

namespace kt::console {

inline constexpr unsigned kStatusBitmapId = 332;
inline constexpr int kStatusPictureWidth = 38;
inline constexpr COLORREF kStatusPictureMask = RGB(255, 0, 255);

enum StatusPicture : int {
  kPicDialing = 0,
  kPicOnBlack = 1,
  kPicEmpty = 2,
  kPicMuteNavy = 3,
  kPicHoldMaroon = 4,
  kPicBusy = 5,
  kPicOnWhite = 6,
  kPicMuteYellow = 7,
  kPicHoldYellow = 8,
};

// Registers bitmap 332 for the program (again: the same pixels).
void RegisterStatusPictures();

// The picture of a call-list row: -1 for none (an OFF row in the "Connected
// Parties" view).
int PartyPicture(int status, bool highlighted, bool connected_view);
// The picture of the moderator row.
int ModeratorPicture(int status);

}  // namespace kt::console
