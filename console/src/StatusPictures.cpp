/*
 * Draws the status pictures into one strip bitmap and maps party states to indexes in it.
 * RegisterStatusPictures fills a kWidth by kHeight buffer with the mask colour, then draws each
 * kPictures entry in its own kStatusPictureWidth slot, as a rounded outline and a centred word in
 * the entry's colour. It registers the buffer under kStatusBitmapId. PartyPicture and
 * ModeratorPicture return picture indexes for a party status, where -1 means no picture is drawn.
 */
#include "console/StatusPictures.h"

#include <string_view>
#include <vector>

#include "client/PartyStatus.h"
#include "win32/images.h"

namespace kt::console {
namespace {

constexpr int kCount = 9;
constexpr int kWidth = kStatusPictureWidth * kCount;  // 342
constexpr int kHeight = 16;

// Letters 3 pixels wide and 5 high, row by row ('#' set).
struct Glyph {
  char letter;
  const char* rows[5];
};
constexpr Glyph kGlyphs[] = {
    {'A', {".#.", "#.#", "###", "#.#", "#.#"}}, {'B', {"##.", "#.#", "##.", "#.#", "##."}},
    {'D', {"##.", "#.#", "#.#", "#.#", "##."}}, {'E', {"###", "#..", "##.", "#..", "###"}},
    {'G', {".##", "#..", "#.#", "#.#", ".##"}}, {'H', {"#.#", "#.#", "###", "#.#", "#.#"}},
    {'I', {"###", ".#.", ".#.", ".#.", "###"}}, {'L', {"#..", "#..", "#..", "#..", "###"}},
    {'M', {"#.#", "###", "###", "#.#", "#.#"}}, {'N', {"#.#", "###", "###", "###", "#.#"}},
    {'O', {".#.", "#.#", "#.#", "#.#", ".#."}}, {'S', {".##", "#..", ".#.", "..#", "##."}},
    {'T', {"###", ".#.", ".#.", ".#.", ".#."}}, {'U', {"#.#", "#.#", "#.#", "#.#", "###"}},
    {'Y', {"#.#", "#.#", ".#.", ".#.", ".#."}},
};

struct Picture {
  std::string_view word;
  COLORREF colour;
};
// The empty third entry leaves its slot in the mask colour, because Draw returns at once for an
// empty word.
const Picture kPictures[kCount] = {
    {"DIALING", RGB(255, 255, 255)}, {"ON", RGB(0, 0, 0)},       {"", 0},
    {"MUTE", RGB(0, 0, 128)},        {"HOLD", RGB(128, 0, 0)},   {"BUSY", RGB(255, 255, 0)},
    {"ON", RGB(255, 255, 255)},      {"MUTE", RGB(255, 255, 0)}, {"HOLD", RGB(255, 255, 0)},
};

void Draw(std::vector<COLORREF>& pixels, int left, const Picture& picture) {
  if (picture.word.empty()) return;
  const auto put = [&](int x, int y) {
    pixels[static_cast<std::size_t>(y * kWidth + left + x)] = picture.colour;
  };
  // A rounded outline 13 pixels high.
  for (int x = 2; x <= 35; ++x) {
    put(x, 1);
    put(x, 13);
  }
  for (int y = 3; y <= 11; ++y) {
    put(0, y);
    put(37, y);
  }
  for (const auto& [x, y] : {std::pair{1, 2}, {36, 2}, {1, 12}, {36, 12}}) put(x, y);
  // The word, centred.
  const int width = static_cast<int>(picture.word.size()) * 4 - 1;
  int x = (kStatusPictureWidth - width) / 2;
  for (char letter : picture.word) {
    // A letter with no glyph is left blank but still moves x on by 4.
    for (const Glyph& glyph : kGlyphs) {
      if (glyph.letter != letter) continue;
      for (int row = 0; row < 5; ++row) {
        for (int col = 0; col < 3; ++col) {
          // The glyph rows fall on y 5 to 9, between the outline's top at y 1 and its bottom at y
          // 13.
          if (glyph.rows[row][col] == '#') put(x + col, 5 + row);
        }
      }
    }
    x += 4;
  }
}

}  // namespace

void RegisterStatusPictures() {
  // Every pixel starts as kStatusPictureMask, and the outlines and letters overwrite it.
  std::vector<COLORREF> pixels(static_cast<std::size_t>(kWidth * kHeight), kStatusPictureMask);
  for (int i = 0; i < kCount; ++i) Draw(pixels, i * kStatusPictureWidth, kPictures[i]);
  kt::ui::RegisterBitmapResource(nullptr, kStatusBitmapId, kWidth, kHeight, std::move(pixels));
}

int PartyPicture(int status, bool highlighted, bool connected_view) {
  using namespace kt::client;
  switch (status) {
    case kPartyOn:
      return highlighted ? kPicOnWhite : kPicOnBlack;
    case kPartyDialing:
    case kPartyUnavailable:
      return kPicDialing;
    case kPartyHold:
      return highlighted ? kPicHoldYellow : kPicHoldMaroon;
    case kPartyMute:
      return highlighted ? kPicMuteYellow : kPicMuteNavy;
    case kPartyBusy:
      return kPicBusy;
    default:
      // An unknown status draws nothing in the connected view and the empty picture otherwise.
      return connected_view ? -1 : kPicEmpty;
  }
}

int ModeratorPicture(int status) {
  using namespace kt::client;
  // The moderator always gets a picture, and a busy moderator shows as dialing.
  switch (status) {
    case kPartyOn:
      return kPicOnWhite;
    case kPartyDialing:
    case kPartyUnavailable:
    case kPartyBusy:
      return kPicDialing;
    case kPartyHold:
      return kPicHoldMaroon;
    case kPartyMute:
      return kPicMuteNavy;
    default:
      return kPicEmpty;
  }
}

}  // namespace kt::console
