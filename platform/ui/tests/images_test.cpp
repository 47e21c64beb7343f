// Bitmaps from files and resources, image lists cut from a strip with a mask
// colour and drawn transparently, icons by id.
#include <cstdio>
#include <fstream>
#include <vector>

#include "afx/afxwin.h"
#include "afx/image_list.h"
#include "kt_test_gif.h"
#include "ui_test_root.h"

namespace {

// Mask colour for the strip: pixels of this colour become transparent when the strip is cut into
// an image list.
constexpr COLORREF kMagenta = RGB(255, 0, 255);

// Appends v as two little-endian bytes, the byte order BMP headers use.
void Put16(std::vector<unsigned char>& b, unsigned v) {
  b.push_back(v & 0xFF);
  b.push_back((v >> 8) & 0xFF);
}
// Low half first, so the 32-bit value is little-endian as well.
void Put32(std::vector<unsigned char>& b, unsigned v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// A bottom-up 4-bit BMP with a 16-colour palette: `pixels` are palette indexes
// row by row from the top.
std::vector<unsigned char> Bmp4(int w, int h, const std::vector<int>& pixels,
                                const std::vector<COLORREF>& palette) {
  // Rows are padded to a multiple of 4 bytes. For w = 8 at 4 bits per pixel, 32 bits give (32 +
  // 31) / 32 = 1 word, so the stride is 4.
  const int stride = ((w * 4 + 31) / 32) * 4;
  std::vector<unsigned char> b{'B', 'M'};
  // Pixel data starts after the 14-byte file header, the 40-byte info header and 16 palette
  // entries of 4 bytes: 118.
  const unsigned data_at = 14 + 40 + 16 * 4;
  // The file size comes first, then a reserved zero and the offset of the pixel data.
  Put32(b, data_at + static_cast<unsigned>(stride * h));
  Put32(b, 0);
  Put32(b, data_at);
  // The info header holds its own size, the width, and a positive height (meaning bottom-up rows),
  // then one plane and 4 bits per pixel.
  Put32(b, 40);
  Put32(b, static_cast<unsigned>(w));
  Put32(b, static_cast<unsigned>(h));
  Put16(b, 1);
  Put16(b, 4);
  // The six zero fields mean no compression, default resolution and default palette counts.
  for (int i = 0; i < 6; ++i) Put32(b, 0);
  for (int i = 0; i < 16; ++i) {
    // Palette entries past the given colours are black. Each entry is stored blue, green, red,
    // then a zero byte.
    COLORREF c = i < static_cast<int>(palette.size()) ? palette[static_cast<std::size_t>(i)] : 0;
    b.insert(b.end(), {GetBValue(c), GetGValue(c), GetRValue(c), 0});
  }
  // Rows are written from the last to the first because a positive height stores the bottom row
  // first.
  for (int row = h - 1; row >= 0; --row) {
    std::vector<unsigned char> line(static_cast<std::size_t>(stride), 0);
    for (int x = 0; x < w; ++x) {
      const int index = pixels[static_cast<std::size_t>(row * w + x)];
      // Two pixels share a byte: even x goes in the high nibble, odd x in the low one. For an odd
      // w, the last byte's low nibble stays 0.
      line[static_cast<std::size_t>(x / 2)] |= static_cast<unsigned char>(x % 2 ? index : index << 4);
    }
    b.insert(b.end(), line.begin(), line.end());
  }
  return b;
}

// A strip of two 3x2 images: magenta around a white (image 0) or navy (image
// 1) centre column; a last partial image 2 pixels wide.
std::vector<unsigned char> Strip() {
  const std::vector<COLORREF> palette{kMagenta, RGB(255, 255, 255), RGB(0, 0, 128)};
  // Both rows are 0 1 0 | 0 2 0 | 0 0. Cut 3 wide, image 0's middle column is index 1 (white) and
  // image 1's is index 2 (navy); the last two columns make no whole image.
  return Bmp4(8, 2, {0, 1, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 2, 0, 0, 0}, palette);
}

class ImagesTest : public UiTest {};

TEST_F(ImagesTest, AStripResourceIsCutWithItsMaskColourAndDrawnTransparently) {
  const auto bytes = Strip();
  // Registers the strip as bitmap 332 of the null module, the id CImageList::Create looks up
  // below.
  ASSERT_TRUE(kt::ui::RegisterBitmapResource(nullptr, 332, bytes));
  const std::vector<unsigned char> gif = kt_test::SolidGif(1, 1);
  EXPECT_FALSE(kt::ui::RegisterBitmapResource(nullptr, 333, gif)) << "a bitmap resource is a BMP";
  // Three pixel values for a 2 × 2 bitmap are fewer than width × height, and the registration is
  // refused.
  EXPECT_FALSE(kt::ui::RegisterBitmapResource(nullptr, 334, 2, 2, {0, 0, 0}));
  CImageList status;
  // Bitmap id 332, images 3 wide, grow count 9, magenta as mask. The 8-pixel strip gives 8 / 3 = 2
  // whole images.
  ASSERT_TRUE(status.Create(332, 3, 9, kMagenta));
  EXPECT_EQ(2, status.GetImageCount());  // the 2-pixel rest is dropped
  struct Case {
    int image, x, y;
    COLORREF color;
    bool transparent;
  } cases[] = {{0, 0, 0, kMagenta, true},
               {0, 1, 0, RGB(255, 255, 255), false},
               {1, 1, 1, RGB(0, 0, 128), false},
               {1, 2, 1, kMagenta, true}};
  // Each pixel is read back with its colour and whether the mask made it transparent. Magenta
  // pixels keep their colour and report transparent.
  for (const Case& c : cases) {
    COLORREF color = 0;
    bool transparent = false;
    ASSERT_TRUE(kt::ui::GetImageListPixel(status, c.image, c.x, c.y, &color, &transparent));
    EXPECT_EQ(c.color, color) << c.image << "," << c.x;
    EXPECT_EQ(c.transparent, transparent);
  }
  EXPECT_FALSE(kt::ui::GetImageListPixel(status, 2, 0, 0, nullptr, nullptr));

  HWND w = CreateWindowExA(0, "Static", "", WS_VISIBLE | WS_POPUP, 0, 0, 100, 20, nullptr, nullptr, nullptr,
                           nullptr);
  CClientDC dc(CWnd::FromHandle(w));
  // Drawing image 1 at (20, 3) logs one op covering its 3 × 2 cell, (20, 3) to (23, 5). The failed
  // draw of image 5 adds no op.
  EXPECT_TRUE(status.Draw(&dc, 1, CPoint(20, 3), ILD_TRANSPARENT));
  EXPECT_FALSE(status.Draw(&dc, 5, CPoint(0, 0), ILD_TRANSPARENT));
  auto ops = kt::ui::DrawnOps(w);
  ASSERT_EQ(1u, ops.size());
  EXPECT_EQ("image", ops[0].kind);
  EXPECT_EQ(1, ops[0].image);
  EXPECT_EQ(ILD_TRANSPARENT, ops[0].flags);
  EXPECT_EQ(CRect(20, 3, 23, 5), CRect(ops[0].rect));
  // The op records the image list's handle as its source, so a log can tell which list an image
  // came from.
  EXPECT_EQ(static_cast<const void*>(status.m_hImageList), ops[0].source);

  CImageList missing;
  SetLastError(0);
  // An id with no registered bitmap fails with ERROR_RESOURCE_NAME_NOT_FOUND. Setting the error to
  // 0 first ties the code to this call.
  EXPECT_FALSE(missing.Create(999, 3, 9, kMagenta));
  EXPECT_EQ(ERROR_RESOURCE_NAME_NOT_FOUND, GetLastError());
}

TEST_F(ImagesTest, FilesGiveBitmapsOrSizesAndBadFilesAClearError) {
  // Writes the bytes to a file under the test's root folder and returns its path.
  auto write = [&](const char* name, const std::vector<unsigned char>& bytes) {
    auto path = root_ / name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path.string();
  };
  const std::vector<unsigned char> gif = kt_test::SolidGif(300, 64);
  std::vector<unsigned char> jpeg{0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0x00, 0x00,  // APP0
                                  0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x30, 0x01,
                                  0x02, 0x01, 0x01, 0x11, 0x00};
  auto truncated = Strip();
  // Dropping the last 3 bytes leaves the headers promising more pixel data than the file holds.
  truncated.resize(truncated.size() - 3);
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    LONG width, height;  // 0: refused
  } cases[] = {{"logo.bmp", Strip(), 8, 2},
               {"help.gif", gif, 300, 64},
               {"photo.jpg", jpeg, 258, 48},
               {"short.bmp", truncated, 0, 0},
               {"text.bmp", {'h', 'e', 'l', 'l', 'o'}, 0, 0},
               {"empty.gif", {}, 0, 0}};
  for (const Case& c : cases) {
    const std::string path = write(c.name, c.bytes);
    SetLastError(0);
    auto bitmap =
        static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    // A zero width marks a file that must be refused: LoadImageA returns null with
    // ERROR_INVALID_DATA. The GIF case loading as a bitmap shows the content, not the extension,
    // decides.
    if (!c.width) {
      EXPECT_EQ(nullptr, bitmap) << c.name;
      EXPECT_EQ(ERROR_INVALID_DATA, GetLastError()) << c.name;
      continue;
    }
    ASSERT_NE(nullptr, bitmap) << c.name;
    CBitmap owner;
    // Attaching hands the handle to CBitmap, whose destructor deletes it at the end of each
    // iteration.
    owner.Attach(bitmap);
    BITMAP bm{};
    owner.GetBitmap(&bm);
    EXPECT_EQ(c.width, bm.bmWidth) << c.name;
    EXPECT_EQ(c.height, bm.bmHeight) << c.name;
  }
  COLORREF pixel = 0;
  auto logo = static_cast<HBITMAP>(
      LoadImageA(nullptr, write("again.bmp", Strip()).c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  // Pixel (4, 0) is in image 1's middle column, palette index 2, navy.
  EXPECT_TRUE(kt::ui::GetBitmapPixel(logo, 4, 0, &pixel));
  EXPECT_EQ(RGB(0, 0, 128), pixel);
  DeleteObject(logo);
  SetLastError(0);
  // A missing file fails with ERROR_FILE_NOT_FOUND, unlike the ERROR_INVALID_DATA of a file that
  // exists but cannot be read.
  EXPECT_EQ(nullptr, LoadImageA(nullptr, (root_ / "none.bmp").c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());
}

TEST_F(ImagesTest, IconsByIdAtTheirRequestedSize) {
  // After icon 128 is registered, LoadIconA gives it at 32 pixels and LoadImageA at the 16 × 16
  // asked for. Both handles report id 128.
  kt::ui::RegisterIconResource(nullptr, 128);
  HICON big = LoadIconA(nullptr, MAKEINTRESOURCEA(128));
  auto small =
      static_cast<HICON>(LoadImageA(nullptr, MAKEINTRESOURCEA(128), IMAGE_ICON, 16, 16, LR_VGACOLOR));
  kt::ui::IconInfo info;
  ASSERT_TRUE(kt::ui::GetIconInfoOf(big, &info));
  EXPECT_EQ(128u, info.id);
  EXPECT_EQ(32, info.width);
  ASSERT_TRUE(kt::ui::GetIconInfoOf(small, &info));
  EXPECT_EQ(16, info.height);
  // The stock application icon loads without registering anything.
  EXPECT_NE(nullptr, LoadIconA(nullptr, IDI_APPLICATION));
  SetLastError(0);
  EXPECT_EQ(nullptr, LoadIconA(nullptr, MAKEINTRESOURCEA(262)));
  EXPECT_EQ(ERROR_RESOURCE_NAME_NOT_FOUND, GetLastError());
  // The copy outlives the original. Destroying the original a second time fails because its handle
  // is already gone.
  HICON copy = CopyIcon(small);
  EXPECT_TRUE(DestroyIcon(small));
  EXPECT_TRUE(kt::ui::GetIconInfoOf(copy, &info));
  EXPECT_FALSE(DestroyIcon(small));
  DestroyIcon(copy);
  DestroyIcon(big);
}

// GIF files: the first image's colours on the logical screen, stored rows in
// interlaced order put back in place, the transparent colour and the screen
// the image leaves uncovered as transparent.
TEST(GifFiles, DecodeToTheirPixelsAndTransparency) {
  constexpr COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255);
  kt_test::GifImage base;
  base.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  struct Case {
    const char* name;
    kt_test::GifImage gif;
    std::vector<COLORREF> pixels;
    std::vector<bool> transparent;
  };
  std::vector<Case> cases;
  auto add = [&](const char* name, auto edit, std::vector<COLORREF> pixels, std::vector<bool> transparent) {
    // Each case starts from a copy of base with its three-colour palette. The edit lambda changes
    // only what that case needs.
    kt_test::GifImage g = base;
    edit(g);
    cases.push_back({name, g, std::move(pixels), std::move(transparent)});
  };
  // Nine rows of one pixel: rows 0..8 coloured by their number, which the
  // interlaced file stores in the order 0, 8, 4, 2, 6, 1, 3, 5, 7.
  const std::vector<std::uint8_t> nine{0, 1, 2, 0, 1, 2, 0, 1, 2};
  const std::vector<COLORREF> nine_colours{kRed, kGreen, kBlue, kRed, kGreen, kBlue, kRed, kGreen, kBlue};
  // Indexes run row by row across width 3 and height 2, with 0, 1 and 2 giving red, green and
  // blue.
  add("plain", [&](auto& g) { g.width = 3, g.height = 2, g.indexes = {0, 1, 2, 2, 1, 0}; },
      {kRed, kGreen, kBlue, kBlue, kGreen, kRed}, {});
  // The decoder must move each stored row back to its own place, so the output comes out in
  // nine_colours order.
  add("interlaced", [&](auto& g) { g.height = 9, g.indexes = nine, g.interlaced = true; }, nine_colours, {});
  add("transparent colour",
      [&](auto& g) {
        // Index 0 is declared transparent. Those pixels still come out red but are marked
        // transparent.
        g.width = 3, g.indexes = {0, 1, 0}, g.transparent = 0;
      },
      {kRed, kGreen, kRed}, {true, false, true});
  add("image inside the screen",
      [&](auto& g) {
        // A 2 × 1 image at (1, 1) on a 3 × 2 screen covers only the last two pixels of row 1. The
        // other four screen pixels come out as 0 and transparent.
        g.width = 3, g.height = 2, g.left = 1, g.top = 1, g.image_width = 2, g.image_height = 1;
        g.indexes = {2, 1};
      },
      {0, 0, 0, 0, kBlue, kGreen}, {true, true, true, true, false, false});
  add("image past the screen cut off",
      [&](auto& g) {
        // The 2-wide image at left 1 on a 2-wide screen loses its second column. Screen pixel 1
        // takes the image's first index, 2, which is blue.
        g.width = 2, g.left = 1, g.image_width = 2, g.indexes = {2, 1};
      },
      {0, kBlue}, {true, false});
  for (const Case& c : cases) {
    const auto bytes = kt_test::Gif(c.gif);
    kt::ui::DecodedImage image;
    ASSERT_TRUE(kt::ui::DecodeImageFile(bytes, &image)) << c.name;
    EXPECT_EQ(c.gif.width, image.width) << c.name;
    EXPECT_EQ(c.gif.height, image.height) << c.name;
    EXPECT_EQ(c.pixels, image.pixels) << c.name;
    // An empty expected list means the decoder must report no transparency at all for images with
    // no transparent colour and full cover.
    EXPECT_EQ(c.transparent, image.transparent) << c.name;
  }
}

// A file cut anywhere, or malformed in the places a hostile file would be,
// is refused and leaves the result untouched.
TEST(GifFiles, TruncatedAndMalformedFilesAreRefused) {
  kt_test::GifImage g;
  g.width = 4;
  g.height = 3;
  g.indexes = {0, 1, 1, 0, 1, 0, 0, 1, 0, 0, 1, 1};
  const auto good = kt_test::Gif(g);
  // The image descriptor follows the 13-byte GIF header and logical screen descriptor plus a
  // 2-entry colour table of 3 bytes each. 0x2C is the descriptor's separator byte.
  const auto image_at = static_cast<std::size_t>(13 + 2 * 3);  // the image descriptor
  ASSERT_EQ(0x2C, good[image_at]);
  const auto broken = [&](std::size_t at, std::uint8_t value) {
    auto b = good;
    // at() throws on an offset past the end, so a wrong offset fails loudly instead of writing
    // outside the copy.
    b.at(at) = value;
    return b;
  };
  std::vector<std::pair<std::string, std::vector<unsigned char>>> cases;
  // Cut anywhere before the trailer, which is not needed after the image.
  for (std::size_t cut = 0; cut + 1 < good.size(); ++cut)
    cases.emplace_back("cut at " + std::to_string(cut),
                       std::vector<unsigned char>(good.begin(), good.begin() + cut));
  auto no_image =
      std::vector<unsigned char>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(image_at));
  // The file goes straight from the colour table to the trailer byte 0x3B, so it holds no image.
  no_image.push_back(0x3B);
  cases.emplace_back("no image", no_image);
  // Byte 10 holds the screen descriptor's flags. Zeroing it clears the global colour table flag,
  // and the six table bytes at 13 to 18 are then removed to match.
  auto no_colours = broken(10, 0);
  no_colours.erase(no_colours.begin() + 13, no_colours.begin() + 19);
  cases.emplace_back("no colour table", no_colours);
  // Offsets 6 and 7 are the screen width's low and high bytes. Zeroing the low byte of 4 gives
  // width 0, and 0x50 in the high byte makes it 0x5004, 20484.
  cases.emplace_back("zero-wide screen", broken(6, 0));
  cases.emplace_back("screen past the size cap", broken(7, 0x50));
  // Within the descriptor, width sits at +5/+6 and height at +7/+8, low byte first. These edits
  // give a zero height and a width of at least 0x5000.
  cases.emplace_back("zero-high image", broken(image_at + 7, 0));
  cases.emplace_back("image past the size cap", broken(image_at + 6, 0x50));
  // 0x22 is neither the image separator 0x2C nor the extension introducer '!', so the decoder
  // meets a record type it does not know.
  cases.emplace_back("unknown record", broken(image_at, '!' + 1));
  // +10 is the LZW minimum code size byte that follows the descriptor's flags; 12 is past the
  // 8-bit limit.
  cases.emplace_back("code size past 8 bits", broken(image_at + 10, 12));
  // An index past the two colours: code 3 in place of the first pixel.
  auto outside = good;
  // +12 is the first data byte after the sub-block length at +11. The 0xC7 mask keeps bits 0–2 and
  // 6–7, and the OR writes 3 into bits 3–5.
  outside.at(image_at + 12) = static_cast<std::uint8_t>((outside[image_at + 12] & 0xC7) | (3 << 3));
  cases.emplace_back("index past the colours", outside);
  for (const auto& [name, bytes] : cases) {
    kt::ui::DecodedImage image;
    // -7 is a sentinel: if it survives a refusal, the decoder wrote nothing into the result.
    image.width = -7;
    EXPECT_FALSE(kt::ui::DecodeImageFile(bytes, &image)) << name;
    EXPECT_EQ(-7, image.width) << name;
  }
  kt::ui::DecodedImage image;
  // The unedited file still decodes, so each refusal comes from its edit and not from the
  // generator.
  EXPECT_TRUE(kt::ui::DecodeImageFile(good, &image)) << "the whole file";
}

}  // namespace
