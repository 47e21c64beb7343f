// CPicture: loading image files and bytes, sizes in pixels from HIMETRIC,
// measuring on a printer, painting, and the "CPicture Error" boxes.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "client/Picture.h"
#include "com/failure.h"
#include "kt_test_bmp.h"
#include "kt_test_gif.h"
#include "kt_test_root.h"
#include "ui/harness.h"
#include "win32/message_box.h"

namespace {

std::vector<BYTE> Gif(int width, int height) { return kt_test::SolidGif(width, height); }

// A 24-bit bottom-up BMP of one colour.
std::vector<BYTE> Bmp(int width, int height) { return kt_test::SolidBmp(width, height, 0x80); }

// One inch is 2540 HIMETRIC units, so pixels are himetric times dpi over 2540, rounded: 344 gives
// 13.0, 26 gives 0.98 and becomes 1, and 13 gives 0.49 and becomes 0.
TEST(HimetricToPixels, RoundsToTheNearestPixelAtTheGivenResolution) {
  struct Case {
    int himetric, dpi, pixels;
  };
  const Case cases[] = {
      {2540, 96, 96},    // one inch on the screen
      {344, 96, 13},     // 13 pixels stored as 343.96 hundredths of a millimetre, rounded
      {1270, 96, 48},    // half an inch
      {2540, 600, 600},  // one inch on a printer
      {26, 96, 1},       // a quarter millimetre rounds up to a pixel
      {13, 96, 0},      {0, 96, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.pixels, kt::client::HimetricToPixels(c.himetric, c.dpi)) << c.himetric << " at " << c.dpi;
  }
}

// Each test gets a fresh temporary root from KtTestRoot and a UI harness that scripts the message
// boxes.
class PictureTest : public KtTestRoot {
 protected:
  void SetUp() override {
    KtTestRoot::SetUp();
    // Any problem the harness reports, such as a message box the test did not script, becomes a
    // test failure.
    ui_ = std::make_unique<kt::ui::Harness>([](const std::string& m) { ADD_FAILURE() << m; });
  }
  void TearDown() override {
    // Failures queued with FailNext but never used are dropped here, so they cannot reach the next
    // test.
    kt::com::ClearFailures();
    ui_.reset();
    KtTestRoot::TearDown();
  }
  // Writes the bytes under the test root and returns the full path for LoadFile.
  std::string Write(const std::string& name, const std::vector<BYTE>& bytes) {
    const auto path = root_ / name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }

  std::unique_ptr<kt::ui::Harness> ui_;
};

TEST_F(PictureTest, LoadsImageFilesAtTheirSizeInPixels) {
  struct Case {
    const char* name;
    std::vector<BYTE> bytes;
    bool loaded;
    int width;
    int height;
  };
  const Case cases[] = {
      {"logo.bmp", Bmp(5, 3), true, 5, 3},
      {"help.gif", Gif(310, 97), true, 310, 97},
      {"notes.txt", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}, false, 0, 0},
  };
  for (const Case& c : cases) {
    CPicture picture;
    // Each CPicture is destroyed at the end of its iteration, so no loaded picture outlives the
    // loop.
    EXPECT_EQ(c.loaded, picture.LoadFile(Write(c.name, c.bytes).c_str()) != FALSE) << c.name;
    EXPECT_EQ(c.width, picture.m_Width) << c.name;
    EXPECT_EQ(c.height, picture.m_Height) << c.name;
    // m_Size holds the file's byte count even when the loader rejects the bytes, as with the
    // 12-byte text file.
    EXPECT_EQ(static_cast<int>(c.bytes.size()), picture.m_Size) << c.name;
    EXPECT_EQ(c.loaded, picture.m_pPicture != nullptr) << c.name;
  }
  EXPECT_TRUE(ui_->script().Boxes().empty()) << "bytes the loader rejects are no error box";
  // Every picture created in the loop has been released by now.
  EXPECT_EQ(0u, kt::ui::LivePictures());
}

TEST_F(PictureTest, AMissingFileShowsTheSystemsTextAndLeavesNothingToPaint) {
  CPicture picture;
  ASSERT_TRUE(picture.LoadFile(Write("first.gif", Gif(20, 10)).c_str()));
  // The box carries the system's message for the failed open, with the icon checked below.
  ui_->script().ExpectBox("CPicture Error", "The system cannot find the file specified.\r\n", IDOK);
  EXPECT_FALSE(picture.LoadFile((root_ / "missing.bmp").c_str()));
  ASSERT_EQ(1u, ui_->script().Boxes().size());
  EXPECT_EQ(static_cast<UINT>(MB_ICONERROR), ui_->script().Boxes()[0].icon());
  EXPECT_EQ(0, picture.m_Width);
  EXPECT_EQ(0, picture.m_Height);
  EXPECT_EQ(0, picture.m_Size);
  // A failed load releases the picture already held and zeroes the sizes, so the object is left
  // empty.
  EXPECT_EQ(0u, kt::ui::LivePictures()) << "the first picture went with the failed load";

  CDC dc;
  dc.Attach(CreateCompatibleDC(nullptr));
  // Painting with no picture fails without drawing anything on the DC.
  EXPECT_FALSE(picture.Paint(&dc, 0, 0, 20, 10, 0, 0));
  EXPECT_TRUE(kt::ui::DcOps(dc).empty());
  dc.DeleteDC();

  ui_->script().ExpectBox("CPicture Error", "The system cannot find the path specified.\r\n", IDOK);
  EXPECT_FALSE(picture.LoadFile((root_ / "no-folder" / "logo.bmp").c_str()));
}

TEST_F(PictureTest, ASecondFileReplacesTheFirst) {
  CPicture picture;
  ASSERT_TRUE(picture.LoadFile(Write("a.gif", Gif(20, 10)).c_str()));
  ASSERT_TRUE(picture.LoadFile(Write("b.bmp", Bmp(7, 4)).c_str()));
  EXPECT_EQ(1u, kt::ui::LivePictures());
  EXPECT_EQ(7, picture.m_Width);
  picture.FreePictureData();
  EXPECT_EQ(0u, kt::ui::LivePictures());
  EXPECT_EQ(nullptr, picture.m_pPicture);
  EXPECT_EQ(0, picture.m_Width);
}

TEST_F(PictureTest, MeasuresAtTheScreensResolutionOnAPrinter) {
  CPicture picture;
  ASSERT_TRUE(picture.LoadFile(Write("logo.gif", Gif(150, 75)).c_str()));
  CDC printer;
  printer.Attach(kt::ui::CreatePrinterDC());
  ASSERT_TRUE(printer.IsPrinting());
  // The printer's dpi is finer than 96, yet the measured size stays 150 by 75, the size in screen
  // pixels.
  ASSERT_GT(printer.GetDeviceCaps(LOGPIXELSX), 96) << "a printer finer than the screen";
  EXPECT_TRUE(picture.MeasureOnDC(&printer));
  EXPECT_EQ(150, picture.m_Width);
  EXPECT_EQ(75, picture.m_Height);
  printer.DeleteDC();

  CDC screen;
  screen.Attach(CreateCompatibleDC(nullptr));
  EXPECT_TRUE(picture.MeasureOnDC(&screen));
  EXPECT_EQ(150, picture.m_Width);
  screen.DeleteDC();

  // Measuring with no DC fails and zeroes both sizes.
  EXPECT_FALSE(picture.MeasureOnDC(nullptr));
  EXPECT_EQ(0, picture.m_Width);
  EXPECT_EQ(0, picture.m_Height);
}

TEST_F(PictureTest, PaintsTheWholePictureUprightAndReportsAFailedRender) {
  CPicture picture;
  ASSERT_TRUE(picture.LoadFile(Write("logo.gif", Gif(96, 48)).c_str()));
  CDC dc;
  dc.Attach(CreateCompatibleDC(nullptr));
  ASSERT_TRUE(picture.Paint(&dc, 8, 6, picture.m_Width, picture.m_Height, 0, 0));
  ASSERT_TRUE(picture.Paint(&dc, 0, 0, 10, 10, 1, 2));
  const auto ops = kt::ui::DcOps(dc);
  ASSERT_EQ(2u, ops.size());
  EXPECT_EQ("picture", ops[0].kind);
  EXPECT_EQ(8, ops[0].rect.left);
  EXPECT_EQ(6, ops[0].rect.top);
  EXPECT_EQ(8 + 96, ops[0].rect.right);
  EXPECT_EQ(6 + 48, ops[0].rect.bottom);
  // 96 by 48 pixels at 96 dpi are 2540 by 1270 HIMETRIC; the source starts at y 1270 with height
  // -1270, so it is read from the top downwards.
  EXPECT_EQ("0,1270,2540,-1270", ops[0].text) << "from the top, downwards: not upside down";
  EXPECT_EQ(10 + 96, ops[1].rect.right) << "grown by the picture's width once";
  // The last two arguments add the picture's size that many times: 10 plus 1 times 96 is 106 wide,
  // and 10 plus 2 times 48 is 106 high.
  EXPECT_EQ(10 + 2 * 48, ops[1].rect.bottom) << "and by its height twice";

  // The handle is deleted while the CDC still wraps it, so the render call fails on a dead DC.
  HDC gone = dc.Detach();
  DeleteDC(gone);
  CDC dead;
  dead.Attach(gone);
  ui_->script().ExpectBox("CPicture Error", "Can not allocate enough memory\t", IDOK);
  EXPECT_FALSE(picture.Paint(&dead, 0, 0, 96, 48, 0, 0));
  dead.Detach();
}

TEST_F(PictureTest, MemoryAndInterfaceFailuresShowTheirBoxes) {
  CPicture picture;
  const std::vector<BYTE> gif = Gif(10, 10);
  // A block larger than the machine can give.
  ui_->script().ExpectBox("CPicture Error", "Can not allocate enough memory\t", IDOK);
  // 0x7FFFFFFF bytes cannot be allocated, so the load stops at the memory box.
  EXPECT_FALSE(picture.LoadPictureData(gif.data(), 0x7FFFFFFF));

  // The next QueryInterface for IPicture returns E_NOINTERFACE, so the stream is read but no
  // picture is kept.
  kt::com::FailNext(kt::com::Failure(kt::com::Call::QueryInterface, E_NOINTERFACE).Guid(IID_IPicture));
  ui_->script().ExpectBox("CPicture Error", "IPicture interface is not supported\t", IDOK);
  EXPECT_FALSE(picture.LoadPictureData(gif.data(), static_cast<int>(gif.size())));
  EXPECT_EQ(nullptr, picture.m_pPicture);
  EXPECT_EQ(0u, kt::ui::LivePictures());
  // Exactly the two scripted boxes were shown, one for each failed load.
  EXPECT_EQ(2u, ui_->script().Boxes().size());
}

}  // namespace
