// Images (headless): bitmaps from files and resources, image lists cut from
// a strip with a mask colour, icons by resource id.
//
// Files: BMP is decoded (1, 4, 8, 24 and 32 bits per pixel, uncompressed);
// GIF and JPEG give their size only (a bitmap without pixels). Resources are
// registered per module by id, the way dialog templates are:
//
//   kt::ui::RegisterBitmapResource(nullptr, 332, kStatusBmpBytes);
//   kt::ui::RegisterIconResource(nullptr, 128);
//   HBITMAP b = LoadBitmapA(nullptr, MAKEINTRESOURCE(332));
#pragma once

#include <span>
#include <string>
#include <vector>

#include "win32/dialog.h"
#include "win32/gdi.h"

struct HIMAGELIST_;
using HIMAGELIST = HIMAGELIST_*;

// LoadImage.
#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2
#define LR_DEFAULTCOLOR 0x0000u
#define LR_LOADFROMFILE 0x0010u
#define LR_DEFAULTSIZE 0x0040u
#define LR_VGACOLOR 0x0080u
#define LR_SHARED 0x8000u

// Standard icons (LoadIcon with no module).
#define IDI_APPLICATION MAKEINTRESOURCEA(32512)
#define IDI_ERROR MAKEINTRESOURCEA(32513)
#define IDI_QUESTION MAKEINTRESOURCEA(32514)
#define IDI_WARNING MAKEINTRESOURCEA(32515)
#define IDI_INFORMATION MAKEINTRESOURCEA(32516)
#define IDC_ARROW MAKEINTRESOURCEA(32512)
#define IDC_WAIT MAKEINTRESOURCEA(32514)
#define IDC_HAND MAKEINTRESOURCEA(32649)
#define IDC_APPSTARTING MAKEINTRESOURCEA(32650)

// Image lists.
#define ILC_MASK 0x0001u
#define ILC_COLOR 0x0000u
#define ILC_COLOR4 0x0004u
#define ILC_COLOR8 0x0008u
#define ILC_COLOR16 0x0010u
#define ILC_COLOR24 0x0018u
#define ILC_COLOR32 0x0020u
#define ILD_NORMAL 0x0000u
#define ILD_TRANSPARENT 0x0001u
#define ILD_MASK 0x0010u
#define ILD_IMAGE 0x0020u

// Error for a resource id that no module registered.
#ifndef ERROR_RESOURCE_NAME_NOT_FOUND
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L
#endif

// Bitmaps. A name given as MAKEINTRESOURCE is a resource id; with
// LR_LOADFROMFILE it is a path. 0/null and ERROR_FILE_NOT_FOUND,
// ERROR_RESOURCE_NAME_NOT_FOUND or ERROR_INVALID_DATA (a file that is not a
// supported image) on failure.
HBITMAP LoadBitmapA(HINSTANCE module, LPCSTR name);
HANDLE LoadImageA(HINSTANCE module, LPCSTR name, UINT type, int cx, int cy, UINT flags);
HICON LoadIconA(HINSTANCE module, LPCSTR name);
HCURSOR LoadCursorA(HINSTANCE module, LPCSTR name);
HICON CopyIcon(HICON icon);
BOOL DestroyIcon(HICON icon);
BOOL DestroyCursor(HCURSOR cursor);

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST list);
int ImageList_GetImageCount(HIMAGELIST list);
BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);
// Cuts the bitmap into images of the list's width (left to right); a last
// piece narrower than that is dropped. Returns the index of the first new
// image, or -1.
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
// The same; pixels of `mask_color` become transparent.
int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF mask_color);
int ImageList_AddIcon(HIMAGELIST list, HICON icon);
BOOL ImageList_Remove(HIMAGELIST list, int index);
COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF color);
// Records an "image" operation on the context (kt::ui::DrawOp).
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC hdc, int x, int y, UINT style);

inline HBITMAP LoadBitmap(HINSTANCE m, LPCSTR n) { return LoadBitmapA(m, n); }
inline HANDLE LoadImage(HINSTANCE m, LPCSTR n, UINT t, int cx, int cy, UINT f) {
  return LoadImageA(m, n, t, cx, cy, f);
}
inline HICON LoadIcon(HINSTANCE m, LPCSTR n) { return LoadIconA(m, n); }
inline HCURSOR LoadCursor(HINSTANCE m, LPCSTR n) { return LoadCursorA(m, n); }

namespace kt::ui {

// A bitmap resource from the bytes of a BMP file, or from pixels (row by row
// from the top). A later registration of the same module and id replaces it.
// False (nothing registered) for bytes that are not a decodable BMP or
// pixels that do not fill the size.
bool RegisterBitmapResource(HINSTANCE module, UINT id, std::span<const unsigned char> bmp_file);
bool RegisterBitmapResource(HINSTANCE module, UINT id, int width, int height, std::vector<COLORREF> pixels);
void RegisterIconResource(HINSTANCE module, UINT id);

// What an icon handle stands for: its resource id and size.
struct IconInfo {
  UINT id = 0;
  int width = 0;
  int height = 0;
};
bool GetIconInfoOf(HICON icon, IconInfo* info);

// A pixel of a bitmap; false when out of range or the bitmap has no pixels.
bool GetBitmapPixel(HBITMAP bitmap, int x, int y, COLORREF* color);
// A pixel of an image-list image and whether it is transparent.
bool GetImageListPixel(HIMAGELIST list, int index, int x, int y, COLORREF* color, bool* transparent);

// Reads the size (and for BMP and GIF the pixels) of an image file held in
// memory; false for anything that is not a well-formed BMP, GIF or JPEG.
// A GIF gives its first image.
struct DecodedImage {
  int width = 0;
  int height = 0;
  int bits_per_pixel = 24;
  std::vector<COLORREF> pixels;   // rows from the top; empty for JPEG
  std::vector<bool> transparent;  // per pixel as `pixels`; empty when all are opaque
};
bool DecodeImageFile(std::span<const unsigned char> bytes, DecodedImage* out);

}  // namespace kt::ui
