// OLE pictures: the size of a decoded image, drawn as a recorded operation.
#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "com/object.h"
#include "win32/images.h"
#include "win32/mul_div.h"
#include "win32/olectl.h"

namespace {

// HIMETRIC is hundredths of a millimetre, 2540 per inch; at 96 dpi a 96-pixel image is MulDiv(96,
// 2540, 96) = 2540 units wide.
constexpr int kHimetricPerInch = 2540;
constexpr int kScreenDpi = 96;

// The number of OlePicture objects alive, raised in the constructor and lowered in the destructor;
// LivePictures reads it.
std::atomic<std::size_t> g_live_pictures{0};

// The HIMETRIC size is fixed at construction. The image is shared and const, so recorded draw
// operations keep the pixels after the picture is released.
class OlePicture : public kt::com::ComObject<IPicture> {
 public:
  explicit OlePicture(kt::ui::DecodedImage image)
      : width_(MulDiv(image.width, kHimetricPerInch, kScreenDpi)),
        height_(MulDiv(image.height, kHimetricPerInch, kScreenDpi)),
        image_(std::make_shared<const kt::ui::DecodedImage>(std::move(image))) {
    ++g_live_pictures;
  }

  HRESULT get_Width(OLE_XSIZE_HIMETRIC* width) override {
    if (!width) return E_POINTER;
    *width = width_;
    return S_OK;
  }
  HRESULT get_Height(OLE_YSIZE_HIMETRIC* height) override {
    if (!height) return E_POINTER;
    *height = height_;
    return S_OK;
  }
  HRESULT Render(HDC hdc, LONG x, LONG y, LONG cx, LONG cy, OLE_XPOS_HIMETRIC xSrc, OLE_YPOS_HIMETRIC ySrc,
                 OLE_XSIZE_HIMETRIC cxSrc, OLE_YSIZE_HIMETRIC cySrc, LPCRECT) override {
    // Refuses a DC whose TECHNOLOGY is 0 and a zero width or height; negative sizes pass and give
    // an inverted rectangle.
    if (GetDeviceCaps(hdc, TECHNOLOGY) == 0 || cx == 0 || cy == 0) return E_INVALIDARG;
    kt::ui::DrawOp op;
    op.kind = "picture";
    op.rect = RECT{x, y, x + cx, y + cy};
    // The source rectangle, in HIMETRIC, is kept as the text "x,y,cx,cy".
    op.text = std::to_string(xSrc) + "," + std::to_string(ySrc) + "," + std::to_string(cxSrc) + "," +
              std::to_string(cySrc);
    op.source = static_cast<IPicture*>(this);
    op.picture = image_;
    kt::ui::RecordDrawOp(hdc, std::move(op));
    return S_OK;
  }

 protected:
  ~OlePicture() override { --g_live_pictures; }

 private:
  OLE_XSIZE_HIMETRIC width_;
  OLE_YSIZE_HIMETRIC height_;
  std::shared_ptr<const kt::ui::DecodedImage> image_;
};

// The stream's bytes: `size` of them, or all that are left.
bool ReadStream(IStream* stream, LONG size, std::vector<unsigned char>* bytes) {
  // A size of zero or below reads up to kMaxGlobalBlock bytes. Reads are done in 4096-byte chunks,
  // and a short read ends the loop, so a stream that ends early still returns true with fewer
  // bytes.
  const std::size_t limit = size > 0 ? static_cast<std::size_t>(size) : kt::com::kMaxGlobalBlock;
  unsigned char chunk[4096];
  while (bytes->size() < limit) {
    const ULONG want = static_cast<ULONG>(std::min<std::size_t>(sizeof chunk, limit - bytes->size()));
    ULONG got = 0;
    if (FAILED(stream->Read(chunk, want, &got))) return false;
    bytes->insert(bytes->end(), chunk, chunk + got);
    if (got < want) break;
  }
  return true;
}

}  // namespace

// *picture is cleared first, so it is null on every early failure; the BOOL run-mode argument is
// ignored.
HRESULT OleLoadPicture(LPSTREAM stream, LONG size, BOOL, REFIID riid, LPVOID* picture) {
  if (!picture) return E_POINTER;
  *picture = nullptr;
  if (!stream) return E_POINTER;
  std::vector<unsigned char> bytes;
  if (!ReadStream(stream, size, &bytes)) return E_FAIL;
  kt::ui::DecodedImage image;
  if (!kt::ui::DecodeImageFile(bytes, &image)) return CTL_E_INVALIDPICTURE;
  auto made = kt::com::Make<OlePicture>(std::move(image));
  if (!made) return E_OUTOFMEMORY;
  // The result is QueryInterface's, so an interface that OlePicture does not support decides the
  // HRESULT.
  return made->QueryInterface(riid, picture);
}

std::size_t kt::ui::LivePictures() { return g_live_pictures.load(); }

// Hands back the image only for "picture" operations whose data is consistent: width × height
// pixels, and a transparency mask that is either empty or the same length.
std::shared_ptr<const kt::ui::DecodedImage> kt::ui::DrawnPicture(const DrawOp& op) {
  const auto& image = op.picture;
  if (op.kind != "picture" || !image || image->width <= 0 || image->height <= 0 ||
      image->pixels.size() !=
          static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height) ||
      (!image->transparent.empty() && image->transparent.size() != image->pixels.size()))
    return nullptr;
  return image;
}
