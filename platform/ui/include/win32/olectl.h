// OLE pictures (headless): IPicture over the image decoding of images.h.
//
//   IPicture* picture = nullptr;
//   OleLoadPicture(stream, size, FALSE, IID_IPicture, reinterpret_cast<void**>(&picture));
//   OLE_XSIZE_HIMETRIC w; picture->get_Width(&w);          // pixels at 96 dpi in HIMETRIC
//   picture->Render(hdc, 10, 10, 96, 48, 0, h, w, -h, nullptr);
//
// A picture is loaded from the bytes of a BMP, GIF or JPEG file; its size is
// given in HIMETRIC units (hundredths of a millimetre) for 96 dots per inch.
// Render draws nothing but records a "picture" operation on the context
// (kt::ui::DrawOp): `rect` the destination, `text` the source rectangle as
// "x,y,cx,cy" in HIMETRIC, `picture` its decoded image.
#pragma once

#include <memory>

#include "win32/gdi.h"
#include "win32/images.h"
#include "win32/objidl.h"

using OLE_XPOS_HIMETRIC = LONG;
using OLE_YPOS_HIMETRIC = LONG;
using OLE_XSIZE_HIMETRIC = LONG;
using OLE_YSIZE_HIMETRIC = LONG;

// Bytes that are not a picture.
#define CTL_E_INVALIDPICTURE static_cast<HRESULT>(0x800A01E1u)

inline constexpr IID IID_IPicture = kt::com::Guid("{7BF80980-BF32-101A-8BBB-00AA00300CAB}");

struct IPicture : IUnknown {
  using Base = IUnknown;
  static constexpr const IID& kIid = IID_IPicture;

  virtual HRESULT get_Width(OLE_XSIZE_HIMETRIC* width) = 0;
  virtual HRESULT get_Height(OLE_YSIZE_HIMETRIC* height) = 0;
  // Draws the source rectangle (HIMETRIC, y from the bottom: a negative cySrc
  // keeps the picture upright) into the destination (device units).
  // E_INVALIDARG for a context that is not one, or an empty destination.
  virtual HRESULT Render(HDC hdc, LONG x, LONG y, LONG cx, LONG cy, OLE_XPOS_HIMETRIC xSrc,
                         OLE_YPOS_HIMETRIC ySrc, OLE_XSIZE_HIMETRIC cxSrc, OLE_YSIZE_HIMETRIC cySrc,
                         LPCRECT bounds) = 0;
};
using LPPICTURE = IPicture*;

// Reads `size` bytes of the stream (0 or less: up to its end) and makes a
// picture of them, answered as `riid` (E_NOINTERFACE when it has no such
// interface). CTL_E_INVALIDPICTURE when the bytes are no picture; E_POINTER
// for a missing stream or result.
HRESULT OleLoadPicture(LPSTREAM stream, LONG size, BOOL run_mode, REFIID riid, LPVOID* picture);

namespace kt::ui {

// The pictures not released yet.
std::size_t LivePictures();
// The picture an operation drew, as decoded (pixels in rows from the top),
// for a display to show it, also after the picture was released; null for
// an operation that drew no picture, or a picture of a kind whose pixels are
// not decoded (JPEG).
std::shared_ptr<const DecodedImage> DrawnPicture(const DrawOp& op);

}  // namespace kt::ui
