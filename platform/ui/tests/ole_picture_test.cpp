// OLE pictures loaded from a stream on a memory block, their HIMETRIC sizes,
// and rendering into a recording context; MulDiv's rounding.
#include <cstring>
#include <string>
#include <vector>

#include "com/failure.h"
#include "kt_test_gif.h"
#include "ui_test_root.h"
#include "win32/mul_div.h"
#include "win32/olectl.h"

namespace {

// Any width and height serve, since the picture's HIMETRIC size is derived from them.
std::vector<unsigned char> Gif(int width, int height) { return kt_test::SolidGif(width, height); }

// A 24-bit BMP two pixels wide, one high: red, then blue.
std::vector<unsigned char> RedBlueBmp() {
  // 62 bytes in all: a 14-byte file header, a 40-byte info header, and one 8-byte pixel row.
  std::vector<unsigned char> b(62, 0);
  const auto put = [&](std::size_t at, unsigned value) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<unsigned char>(value >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put(2, 62);                                                   // file size
  put(10, 54);                                                  // pixels' offset
  put(14, 40);                                                  // info header size
  put(18, 2);                                                   // width
  put(22, 1);                                                   // height (rows from the bottom)
  b[26] = 1;                                                    // planes
  b[28] = 24;                                                   // bits per pixel
  put(34, 8);                                                   // image size: a row padded to 4 bytes
  // The first pixel's triple is stored as blue 0, green 0, red 255, so it reads as red. The second
  // pixel is blue. Two zero bytes pad the 6-byte row to 8.
  const unsigned char pixels[] = {0, 0, 255, 255, 0, 0, 0, 0};  // blue, green, red each
  std::memcpy(b.data() + 54, pixels, sizeof pixels);
  return b;
}

// The caller owns the returned stream and must Release it. Passing TRUE hands the moveable block
// to the stream, which frees it on its last Release. The block has to be locked to get a pointer
// for the copy.
IStream* StreamOf(const std::vector<unsigned char>& bytes) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
  std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
  GlobalUnlock(block);
  IStream* stream = nullptr;
  EXPECT_EQ(S_OK, CreateStreamOnHGlobal(block, TRUE, &stream));
  return stream;
}

class OlePictureTest : public UiTest {
 protected:
  // Clears the COM failures these tests cause on purpose, then runs the base teardown.
  void TearDown() override {
    kt::com::ClearFailures();
    UiTest::TearDown();
  }
};

TEST(MulDivTest, RoundsHalfAwayFromZeroAndRefusesDivisionByZero) {
  struct Case {
    int a, b, c, result;
  };
  // Each case is a, b, c and the expected result. 13*2540/96 is 343.96, which rounds to 344. 1*1/2
  // is 0.5, which goes to 1, and -1/2 goes to -1. 3/-2 is -1.5, which goes to -2. A zero divisor
  // gives -1, and so does 0x7FFFFFFF*4, which does not fit an int.
  const Case cases[] = {{96, 2540, 96, 2540}, {13, 2540, 96, 344},   {344, 96, 2540, 13},
                        {1, 1, 2, 1},         {-1, 1, 2, -1},        {3, 1, -2, -2},
                        {5, 7, 0, -1},        {0x7FFFFFFF, 4, 1, -1}};
  for (const Case& c : cases) EXPECT_EQ(c.result, MulDiv(c.a, c.b, c.c)) << c.a << "*" << c.b << "/" << c.c;
}

TEST_F(OlePictureTest, APictureHasItsFilesSizeInHimetricAndRendersUpright) {
  const auto gif = Gif(96, 13);
  IStream* stream = StreamOf(gif);
  IPicture* picture = nullptr;
  ASSERT_EQ(S_OK, OleLoadPicture(stream, static_cast<LONG>(gif.size()), FALSE, IID_IPicture,
                                 reinterpret_cast<void**>(&picture)));
  stream->Release();
  OLE_XSIZE_HIMETRIC width = 0;
  OLE_YSIZE_HIMETRIC height = 0;
  picture->get_Width(&width);
  picture->get_Height(&height);
  // At the 96 pixels per inch these numbers imply, 96 pixels make 2540 HIMETRIC and 13 pixels make
  // 344.
  EXPECT_EQ(2540, width) << "one inch";
  EXPECT_EQ(344, height);

  HDC memory = CreateCompatibleDC(nullptr);
  // The source starts at y = height and has a negative extent, so the picture's bottom-up HIMETRIC
  // rows come out upright. The destination is 96x13 at (4,5), so its bottom is 5+13 = 18.
  ASSERT_EQ(S_OK, picture->Render(memory, 4, 5, 96, 13, 0, height, width, -height, nullptr));
  const auto ops = kt::ui::DcOps(memory);
  ASSERT_EQ(1u, ops.size());
  EXPECT_EQ("picture", ops[0].kind);
  EXPECT_EQ(4, ops[0].rect.left);
  EXPECT_EQ(18, ops[0].rect.bottom);
  EXPECT_EQ("0,344,2540,-344", ops[0].text);
  DeleteDC(memory);
  // The handle was deleted just above.
  EXPECT_EQ(E_INVALIDARG, picture->Render(memory, 0, 0, 96, 13, 0, height, width, -height, nullptr))
      << "a context that is gone";

  const std::size_t live = kt::ui::LivePictures();
  // Its only reference is released, so the live count drops by exactly one.
  EXPECT_EQ(0u, picture->Release());
  EXPECT_EQ(live - 1, kt::ui::LivePictures());
}

// A display reads a drawn picture's pixels (and which are transparent)
// through the operation, also when it replays it after the program released
// the picture; pictures whose pixels are not decoded have none to give.
TEST_F(OlePictureTest, ADrawnPictureGivesItsPixelsAfterItIsReleased) {
  const auto load = [](const std::vector<unsigned char>& bytes) {
    IStream* stream = StreamOf(bytes);
    IPicture* picture = nullptr;
    // A size of 0 still loads here, as the S_OK expectation requires.
    EXPECT_EQ(S_OK, OleLoadPicture(stream, 0, FALSE, IID_IPicture, reinterpret_cast<void**>(&picture)));
    stream->Release();
    return picture;
  };
  const auto drawn = [](IPicture* picture) {
    HDC memory = CreateCompatibleDC(nullptr);
    // 53 and 26 are the HIMETRIC extents of 2x1 pixels: 2*2540/96 = 52.9, which rounds to 53, and
    // 1*2540/96 = 26.46, which rounds to 26. The context is deleted and the picture released
    // before DrawnPicture is asked, so the pixels must outlive both. Anything other than exactly
    // one recorded operation yields nullptr.
    EXPECT_EQ(S_OK, picture->Render(memory, 0, 0, 2, 1, 0, 26, 53, -26, nullptr));
    const auto ops = kt::ui::DcOps(memory);
    DeleteDC(memory);
    EXPECT_EQ(0u, picture->Release());
    return ops.size() == 1 ? kt::ui::DrawnPicture(ops[0]) : nullptr;
  };
  IPicture* bmp = load(RedBlueBmp());
  ASSERT_NE(nullptr, bmp);
  auto image = drawn(bmp);
  ASSERT_NE(nullptr, image);
  EXPECT_EQ(2, image->width);
  EXPECT_EQ(1, image->height);
  EXPECT_EQ((std::vector<COLORREF>{RGB(255, 0, 0), RGB(0, 0, 255)}), image->pixels);
  // A BMP carries no transparency, so the mask stays empty.
  EXPECT_TRUE(image->transparent.empty());

  kt_test::GifImage red_clear;
  red_clear.width = 2;
  red_clear.palette = {{200, 0, 0}, {0, 0, 0}};
  red_clear.indexes = {0, 1};
  // Palette index 1 is marked transparent, so the second pixel is the clear one.
  red_clear.transparent = 1;
  IPicture* gif = load(kt_test::Gif(red_clear));
  ASSERT_NE(nullptr, gif);
  image = drawn(gif);
  ASSERT_NE(nullptr, image);
  EXPECT_EQ(RGB(200, 0, 0), image->pixels.at(0));
  EXPECT_EQ((std::vector<bool>{false, true}), image->transparent);

  const std::vector<unsigned char> jpeg{0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00,
                                        0x01, 0x00, 0x02, 0x01, 0x01, 0x11, 0x00};
  IPicture* photo = load(jpeg);
  ASSERT_NE(nullptr, photo);
  // The bytes load as a picture, but no pixels come back through its draw operation.
  EXPECT_EQ(nullptr, drawn(photo)) << "a JPEG's pixels are not decoded";
  EXPECT_EQ(nullptr, kt::ui::DrawnPicture(kt::ui::DrawOp{})) << "no picture drawn";
}

TEST_F(OlePictureTest, BytesThatAreNoPictureAndMissingInterfacesAreRefused) {
  const std::vector<unsigned char> text{'h', 'e', 'l', 'l', 'o', '!', '!', '!', '!', '!'};
  IStream* stream = StreamOf(text);
  // A non-null sentinel shows that the refused load resets the out pointer.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(CTL_E_INVALIDPICTURE, OleLoadPicture(stream, 0, FALSE, IID_IPicture, &out));
  EXPECT_EQ(nullptr, out);
  stream->Release();

  stream = StreamOf(Gif(10, 10));
  // The GIF decodes, but a picture does not hand out IStream.
  EXPECT_EQ(E_NOINTERFACE, OleLoadPicture(stream, 0, FALSE, IID_IStream, &out));
  stream->Release();
  EXPECT_EQ(E_POINTER, OleLoadPicture(nullptr, 0, FALSE, IID_IPicture, &out));
  EXPECT_EQ(0u, kt::ui::LivePictures()) << "nothing kept from the refused loads";
}

}  // namespace
