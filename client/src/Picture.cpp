/*
 * Loads an image file into a CPicture through OLE's picture loader, then measures and paints it in
 * pixels. LoadFile frees any earlier picture and reads the whole file into memory. It hands the
 * bytes to LoadPictureData, records the byte count and sizes the picture at 96 DPI. MeasureOnDC
 * resizes the picture for a device context, and Paint renders it from its HIMETRIC size.
 * FreePictureData, also run by the destructor, releases the picture and zeroes width, height and
 * size; errors appear in a box owned by the main window when there is one.
 */
#include "client/Picture.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <vector>

#include "afx/win_app.h"
#include "afx/wnd.h"
#include "win32/files.h"
#include "win32/format_message.h"
#include "win32/message_box.h"
#include "win32/mul_div.h"

namespace {

// One inch is 2540 HIMETRIC units (hundredths of a millimetre).
constexpr int kHimetricPerInch = 2540;
constexpr int kScreenDpi = 96;
constexpr WORD kLanguageEnglish = 9;
constexpr char kCaption[] = "CPicture Error";
constexpr char kNoMemory[] = "Can not allocate enough memory\t";
constexpr char kNoInterface[] = "IPicture interface is not supported\t";

void ShowPictureError(const char* text) {
  CWnd* main = AfxGetMainWnd();
  MessageBoxExA(main ? main->GetSafeHwnd() : nullptr, text, kCaption, MB_OK | MB_ICONERROR, kLanguageEnglish);
}

// The Win32 error for a file that could not be opened for reading.
DWORD OpenError(int error, const std::filesystem::path& path) {
  // Maps the errno from fopen to a Win32 code. A missing file becomes "file not found" when its
  // parent is a directory or there is no parent, and "path not found" otherwise; every other errno
  // becomes access denied.
  switch (error) {
    case ENOENT:
    case ENOTDIR: {
      std::error_code ec;
      const auto parent = path.parent_path();
      return parent.empty() || std::filesystem::is_directory(parent, ec) ? ERROR_FILE_NOT_FOUND
                                                                         : ERROR_PATH_NOT_FOUND;
    }
    default:
      return ERROR_ACCESS_DENIED;
  }
}

void ShowFileError(DWORD error) {
  char text[256];
  // When the system has no text for the code, a plain "File error N" line is shown instead.
  if (!FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                      sizeof text, nullptr)) {
    std::snprintf(text, sizeof text, "File error %lu", static_cast<unsigned long>(error));
  }
  ShowPictureError(text);
}

// The whole file, or nothing when it cannot be read.
std::vector<BYTE> ReadWhole(std::FILE* file) {
  std::vector<BYTE> bytes;
  // A failed seek, an empty file or one longer than INT_MAX bytes gives an empty vector. A short
  // read trims the vector to the bytes actually read.
  if (std::fseek(file, 0, SEEK_END) != 0) return bytes;
  const long length = std::ftell(file);
  if (length <= 0 || length > std::numeric_limits<int>::max() || std::fseek(file, 0, SEEK_SET) != 0)
    return bytes;
  bytes.resize(static_cast<std::size_t>(length));
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
  return bytes;
}

}  // namespace

// MulDiv scales by dpi/2540 with rounding; for example 2540 HIMETRIC at 96 DPI gives 96 pixels,
// and 26458 gives 999.99, rounded to 1000.
int kt::client::HimetricToPixels(int himetric, int dpi) { return MulDiv(himetric, dpi, kHimetricPerInch); }

CPicture::~CPicture() { FreePictureData(); }

BOOL CPicture::LoadFile(const char* path) {
  FreePictureData();
  int size = 0;
  const std::filesystem::path native = kt::files::NativePath(path ? path : "");
  std::error_code ec;
  // A directory is never passed to fopen and is reported as access denied.
  std::FILE* file = std::filesystem::is_directory(native, ec) ? nullptr : std::fopen(native.c_str(), "rb");
  if (!file) {
    ShowFileError(std::filesystem::is_directory(native, ec) ? ERROR_ACCESS_DENIED : OpenError(errno, native));
  } else {
    const std::vector<BYTE> bytes = ReadWhole(file);
    if (!bytes.empty()) LoadPictureData(bytes.data(), static_cast<int>(bytes.size()));
    std::fclose(file);
    size = static_cast<int>(bytes.size());
  }
  m_Size = size;
  // The result comes from SizeAt, so it is TRUE only when a picture object exists after the load.
  return SizeAt(kScreenDpi, kScreenDpi);
}

BOOL CPicture::SizeAt(int dpiX, int dpiY) {
  // Without a picture, both sizes are zeroed so callers see no stale dimensions.
  if (!m_pPicture) {
    m_Height = 0;
    m_Width = 0;
    return FALSE;
  }
  OLE_XSIZE_HIMETRIC width = 0;
  OLE_YSIZE_HIMETRIC height = 0;
  m_pPicture->get_Width(&width);
  m_pPicture->get_Height(&height);
  m_Height = kt::client::HimetricToPixels(height, dpiY);
  m_Width = kt::client::HimetricToPixels(width, dpiX);
  return TRUE;
}

BOOL CPicture::LoadPictureData(const BYTE* data, int size) {
  if (!data || size < 0) return FALSE;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(size));
  if (!block) {
    ShowPictureError(kNoMemory);
    return FALSE;
  }
  if (void* bytes = GlobalLock(block)) {
    std::memcpy(bytes, data, static_cast<std::size_t>(size));
    GlobalUnlock(block);
  }
  IStream* stream = nullptr;
  // The stream is created to free the global block on its release, so the block is freed here only
  // when no stream was made.
  if (FAILED(CreateStreamOnHGlobal(block, TRUE, &stream)) || !stream) {
    GlobalFree(block);
    return FALSE;
  }
  // Run mode off: the picture keeps the format of its file.
  const HRESULT hr = OleLoadPicture(stream, size, FALSE, IID_IPicture, reinterpret_cast<void**>(&m_pPicture));
  stream->Release();
  // Only E_NOINTERFACE is shown and returns FALSE; any other result returns TRUE.
  if (hr == E_NOINTERFACE) {
    ShowPictureError(kNoInterface);
    return FALSE;
  }
  return TRUE;
}

BOOL CPicture::MeasureOnDC(CDC* pDC) {
  // A missing DC or HDC zeroes the size and returns FALSE, so PaintInDialogCorner draws nothing.
  if (!pDC || !pDC->GetSafeHdc()) {
    m_Height = 0;
    m_Width = 0;
    return FALSE;
  }
  // A printer's resolution would make the picture tiny; it is laid out at screen size.
  if (pDC->IsPrinting()) return SizeAt(kScreenDpi, kScreenDpi);
  // For example, a picture 2540 HIMETRIC wide on a 120 DPI display measures 120 pixels.
  return SizeAt(pDC->GetDeviceCaps(LOGPIXELSX), pDC->GetDeviceCaps(LOGPIXELSY));
}

BOOL CPicture::Paint(CDC* pDC, int x, int y, int cx, int cy, int magnifyX, int magnifyY) {
  if (!pDC || !m_pPicture) return FALSE;
  OLE_XSIZE_HIMETRIC width = 0;
  OLE_YSIZE_HIMETRIC height = 0;
  m_pPicture->get_Width(&width);
  m_pPicture->get_Height(&height);
  // The magnified pixel size is added to cx and cy, so a magnification of 0 draws exactly cx by
  // cy.
  const int magnified_x = kt::client::HimetricToPixels(width, pDC->GetDeviceCaps(LOGPIXELSX)) * magnifyX;
  const int magnified_y = kt::client::HimetricToPixels(height, pDC->GetDeviceCaps(LOGPIXELSY)) * magnifyY;
  // The source starts at the top (HIMETRIC y grows upwards) and runs down.
  const HRESULT hr = m_pPicture->Render(pDC->GetSafeHdc(), x, y, cx + magnified_x, cy + magnified_y, 0,
                                        height, width, -height, nullptr);
  if (FAILED(hr)) {
    ShowPictureError(kNoMemory);
    return FALSE;
  }
  return TRUE;
}

void CPicture::FreePictureData() {
  // The pointer is nulled after Release so a later call, such as the destructor after LoadFile,
  // does not release it again.
  if (m_pPicture) {
    m_pPicture->Release();
    m_pPicture = nullptr;
  }
  m_Height = 0;
  m_Size = 0;
  m_Width = 0;
}

BOOL CPicture::PaintInDialogCorner(CDC* pDC, const RECT& client) {
  if (!MeasureOnDC(pDC)) return FALSE;
  // Draws at 2 % of the client width from the left edge and 35 % of the picture's own height from
  // the top; a 500-pixel client and a 100-pixel-high picture give x = left + 10, y = 35.
  const int x = client.left + static_cast<int>(0.02 * (client.right - client.left));
  const int y = static_cast<int>(0.35 * m_Height);
  return Paint(pDC, x, y, m_Width, m_Height, 0, 0);
}
