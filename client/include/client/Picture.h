// CPicture: an image file (BMP, GIF, JPEG) held as an OLE picture and drawn
// into a device context; the logo and help pictures of the client's dialogs.
//
//   CPicture logo;
//   if (logo.LoadFile(path)) logo.Paint(pDC, 10, 10, logo.m_Width, logo.m_Height, 0, 0);
//
// Failures are shown in a "CPicture Error" box owned by the main window; the
// dialog goes on without its picture.
#pragma once

#include "afx/dc.h"
#include "win32/olectl.h"

namespace kt::client {

// A length in HIMETRIC units (hundredths of a millimetre) in pixels at `dpi`
// dots per inch, rounded to the nearest pixel.
int HimetricToPixels(int himetric, int dpi);

}  // namespace kt::client

class CPicture {
 public:
  CPicture() = default;
  virtual ~CPicture();
  CPicture(const CPicture&) = delete;
  CPicture& operator=(const CPicture&) = delete;

  // Releases any picture held, then loads the file; TRUE when a picture was loaded.
  BOOL LoadFile(const char* path);
  // Builds the picture from image bytes in memory. FALSE when memory, the
  // stream or the picture interface could not be had; bytes the loader
  // rejects leave no picture but answer TRUE (LoadFile tells them apart).
  BOOL LoadPictureData(const BYTE* data, int size);
  // Recomputes the size in pixels for `pDC` (96 dots per inch on a printer).
  // FALSE, and a size of 0, without a context or a picture.
  BOOL MeasureOnDC(CDC* pDC);
  // Draws the picture into the rectangle at (x, y) of cx by cy, grown by the
  // picture's size times the magnifications.
  BOOL Paint(CDC* pDC, int x, int y, int cx, int cy, int magnifyX, int magnifyY);
  // The dialogs' mark (logo, help picture): measured on `pDC`, then drawn at
  // its own size 2 % of the client width in from the left and 35 % of its own
  // height down. FALSE when it could not be measured.
  BOOL PaintInDialogCorner(CDC* pDC, const RECT& client);
  // Releases the picture and zeroes the fields below.
  void FreePictureData();

  IPicture* m_pPicture = nullptr;
  int m_Height = 0;  // pixels
  int m_Size = 0;    // bytes of the image data
  int m_Width = 0;   // pixels

 private:
  // Sets the size in pixels from the picture's HIMETRIC size at these
  // resolutions; a size of 0 without a picture. TRUE when there is one.
  BOOL SizeAt(int dpiX, int dpiY);
};
