// The non-client metrics, the edge sizes and the start-up cursor that small
// pop-up windows lay themselves out with.
#include <gtest/gtest.h>

#include "win32/images.h"
#include "win32/system_parameters.h"

namespace {

TEST(SystemParametersTest, TheMessageFontMeasuresLikeTheDefaultFontAndBadRecordsAreRefused) {
  NONCLIENTMETRICSA ncm{};
  ncm.cbSize = sizeof ncm;
  // cbSize must be the full structure size; the refused case below passes a record 4 bytes short.
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0));
  EXPECT_EQ(FW_BOLD, ncm.lfCaptionFont.lfWeight);

  // The font built from the message font is compared against the default font of a fresh memory
  // DC.
  HFONT font = CreateFontIndirectA(&ncm.lfMessageFont);
  ASSERT_NE(nullptr, font);
  HDC dc = CreateCompatibleDC(nullptr);
  TEXTMETRICA plain{};
  TEXTMETRICA message{};
  // Read before the new font is selected, so plain holds the default font's metrics.
  ASSERT_TRUE(GetTextMetricsA(dc, &plain));
  SelectObject(dc, font);
  ASSERT_TRUE(GetTextMetricsA(dc, &message));
  EXPECT_EQ(plain.tmHeight, message.tmHeight);
  EXPECT_EQ(plain.tmAveCharWidth, message.tmAveCharWidth);
  DeleteDC(dc);
  DeleteObject(font);

  NONCLIENTMETRICSA short_record{};
  short_record.cbSize = sizeof short_record - 4;
  EXPECT_FALSE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof short_record, &short_record, 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  EXPECT_FALSE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof ncm, nullptr, 0));
  // Another action code with the same record is refused.
  EXPECT_FALSE(SystemParametersInfoA(0x0031, sizeof ncm, &ncm, 0));
}

TEST(SystemParametersTest, TheWorkAreaIsTheScreen) {
  RECT area{};
  // A size of 0 is accepted for the work area, unlike for the metrics record.
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0));
  EXPECT_EQ(0, area.left);
  EXPECT_EQ(0, area.top);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), area.right);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), area.bottom);
}

TEST(SystemParametersTest, EdgesAreTwoPixelsAndTheStartUpCursorLoads) {
  EXPECT_EQ(2, GetSystemMetrics(SM_CXEDGE));
  EXPECT_EQ(2, GetSystemMetrics(SM_CYEDGE));
  // Loaded with a null module; the handle is destroyed before the test ends.
  HCURSOR cursor = LoadCursorA(nullptr, IDC_APPSTARTING);
  ASSERT_NE(nullptr, cursor);
  DestroyCursor(cursor);
}

}  // namespace
