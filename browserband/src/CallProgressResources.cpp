// The call-progress dialog's template 235 (dialog units) and its pictures:
// the background, two banners and six bottom strips, compiled in from
// browserband/assets.
#include <span>
#include <vector>

#include "ZoralPluginResources.h"
#include "band_pictures_embedded.h"
#include "win32/controls.h"
#include "win32/dialog.h"
#include "win32/images.h"

namespace {

using kt::ui::DialogItem;
using kt::ui::DialogTemplate;

// Each picture is a full-width bitmap static at the left edge; only its row, height and visibility
// vary.
DialogItem Picture(int id, short y, short cy, bool hidden) {
  return {
      .id = id, .kind = "Static", .x = 0, .y = y, .cx = 240, .cy = cy, .style = SS_BITMAP, .hidden = hidden};
}

// Sizes are in dialog units; the 240 by 146 popup has no caption, and the skin in
// CallProgressDlg.cpp gives it its shape.
DialogTemplate ProgressTemplate() {
  return {.id = IDD_CALL_PROGRESS,
          .caption = "",
          .cx = 240,
          .cy = 146,
          .style = WS_POPUP,
          .items = {
              // The background first, so the banners and strips lie over it.
              {.id = IDC_PROGRESS_BACKGROUND, .kind = "Static", .cx = 240, .cy = 146, .style = SS_BITMAP},
              Picture(IDC_PROGRESS_FAILED_BANNER, 39, 20, true),
              Picture(IDC_PROGRESS_NOT_COMPLETED_BANNER, 39, 20, true),
              {.id = IDC_PROGRESS_NUMBER,
               .kind = "Edit",
               .x = 82,
               .y = 63,
               .cx = 65,
               .cy = 12,
               .style = ES_READONLY | WS_BORDER},
              {.id = IDOK,
               .kind = "Button",
               .text = "Cancel",
               .x = 89,
               .y = 101,
               .cx = 50,
               .cy = 14,
               .style = BS_DEFPUSHBUTTON | WS_TABSTOP},
              Picture(IDC_PROGRESS_WAITING_1, 131, 15, false),
              Picture(IDC_PROGRESS_WAITING_2, 131, 15, true),
              Picture(IDC_PROGRESS_CONNECTING_1, 131, 15, true),
              Picture(IDC_PROGRESS_CONNECTING_2, 131, 15, true),
              Picture(IDC_PROGRESS_CONNECTING_3, 131, 15, true),
              Picture(IDC_PROGRESS_TRY_AGAIN, 131, 15, true),
          }};
}

// Each bitmap id with a function returning the bytes embedded for it.
struct PictureFile {
  UINT id;
  std::span<const unsigned char> (*bytes)();
};

constexpr PictureFile kPictures[] = {
    {IDB_PROGRESS_BACKGROUND, &band_pictures::progress_254_bmp},
    {IDB_PROGRESS_FAILED_BANNER, &band_pictures::progress_259_bmp},
    {IDB_PROGRESS_NOT_COMPLETED_BANNER, &band_pictures::progress_260_bmp},
    {IDB_PROGRESS_WAITING_1, &band_pictures::progress_250_bmp},
    {IDB_PROGRESS_WAITING_2, &band_pictures::progress_251_bmp},
    {IDB_PROGRESS_CONNECTING_1, &band_pictures::progress_266_bmp},
    {IDB_PROGRESS_CONNECTING_2, &band_pictures::progress_267_bmp},
    {IDB_PROGRESS_CONNECTING_3, &band_pictures::progress_268_bmp},
    {IDB_PROGRESS_TRY_AGAIN, &band_pictures::progress_255_bmp},
};

}  // namespace

// Registers the template and each of the nine bitmaps under BandModule, where DoModal's
// DialogBoxParamA and OnInitDialog's LoadBitmapA look for them.
void RegisterCallProgressResources() {
  const std::vector<DialogTemplate> templates = {ProgressTemplate()};
  kt::ui::RegisterDialogTemplates(BandModule(), templates);
  for (const PictureFile& p : kPictures) kt::ui::RegisterBitmapResource(BandModule(), p.id, p.bytes());
}
