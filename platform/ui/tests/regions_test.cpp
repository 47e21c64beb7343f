// Regions: made from rectangles and from scaled RGNDATA, combined, moved and
// tested; framed on the screen context; kept by windows. Custom resources.
#include <cstring>
#include <vector>

#include "ui_test_root.h"
#include "win32/regions.h"
#include "win32/resources.h"

namespace {

// An RGNDATA block: the header and the rectangles.
std::vector<unsigned char> RegionData(const std::vector<RECT>& rects, RECT bound) {
  // 32 is the header's own size and 16 the size of one RECT, four LONGs. Both nCount and nRgnSize
  // follow the number of rectangles.
  RGNDATAHEADER h{32, RDH_RECTANGLES, static_cast<DWORD>(rects.size()), static_cast<DWORD>(16 * rects.size()),
                  bound};
  std::vector<unsigned char> bytes(sizeof h + 16 * rects.size());
  std::memcpy(bytes.data(), &h, sizeof h);
  // The copy is skipped for an empty list, where data() may be null.
  if (!rects.empty()) std::memcpy(bytes.data() + sizeof h, rects.data(), 16 * rects.size());
  return bytes;
}

// Gives an empty RECT when GetRgnBox fails, such as for a deleted handle.
RECT Box(HRGN region) {
  RECT box{};
  GetRgnBox(region, &box);
  return box;
}

bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

using RegionTest = UiTest;

TEST_F(RegionTest, ExtCreateRegionScalesTheRectanglesAndRefusesWhatItCannotTake) {
  // A tab over a body, as a skinned window's outline has.
  const std::vector<unsigned char> data = RegionData({{20, 0, 100, 10}, {0, 10, 300, 200}}, {0, 0, 300, 200});
  // eM11 halves x and eM22 doubles y. So the tab {20,0,100,10} becomes {10,0,50,20}, and the body
  // {0,10,300,200} becomes {0,20,150,400}.
  const XFORM half{0.5f, 0, 0, 2.0f, 0, 0};
  HRGN region =
      ExtCreateRegion(&half, static_cast<DWORD>(data.size()), reinterpret_cast<const RGNDATA*>(data.data()));
  ASSERT_NE(nullptr, region);
  EXPECT_EQ(static_cast<DWORD>(OBJ_REGION), GetObjectType(region));
  EXPECT_TRUE(Same(RECT{0, 0, 150, 400}, Box(region)));
  EXPECT_TRUE(PtInRegion(region, 10, 0));     // the tab: 10..50 across, 0..20 down
  EXPECT_FALSE(PtInRegion(region, 5, 5));     // beside the tab
  // Right and bottom edges are exclusive, so 149,399 is inside and 150 is out.
  EXPECT_TRUE(PtInRegion(region, 149, 399));  // the body's last pixel
  EXPECT_FALSE(PtInRegion(region, 150, 399));
  RECT box{};
  // Two rectangles of different widths make the region complex.
  EXPECT_EQ(COMPLEXREGION, GetRgnBox(region, &box));
  DeleteObject(region);

  // eM12 is non-zero, which mixes x into y and is therefore no pure scaling.
  const XFORM shear{1, 0.5f, 0, 1, 0, 0};
  const struct {
    const XFORM* transform;
    DWORD size;
  } refused[] = {
      {&shear, static_cast<DWORD>(data.size())},       // not a scaling
      {nullptr, static_cast<DWORD>(data.size() - 1)},  // a rectangle cut short
      {nullptr, 31},                                   // not even a header
  };
  for (const auto& r : refused) {
    EXPECT_EQ(nullptr, ExtCreateRegion(r.transform, r.size, reinterpret_cast<const RGNDATA*>(data.data())));
  }
  std::vector<unsigned char> wrong_type = data;
  // Byte 4 is iType, just after the DWORD dwSize. 2 replaces RDH_RECTANGLES (1).
  wrong_type[4] = 2;
  EXPECT_EQ(nullptr, ExtCreateRegion(nullptr, static_cast<DWORD>(wrong_type.size()),
                                     reinterpret_cast<const RGNDATA*>(wrong_type.data())));
}

// a covers 0..10 and b covers 5..15 on both axes, so they overlap in 5..10.
TEST_F(RegionTest, CombineOffsetAndCompare) {
  HRGN a = CreateRectRgn(0, 0, 10, 10);
  HRGN b = CreateRectRgn(5, 5, 15, 15);
  HRGN out = CreateRectRgn(0, 0, 0, 0);
  const struct {
    int mode;
    int type;
    RECT box;
    POINT in;
    POINT out;
  } cases[] = {
      {RGN_AND, SIMPLEREGION, {5, 5, 10, 10}, {5, 5}, {4, 4}},
      {RGN_OR, COMPLEXREGION, {0, 0, 15, 15}, {14, 14}, {14, 0}},
      {RGN_XOR, COMPLEXREGION, {0, 0, 15, 15}, {0, 0}, {7, 7}},
      {RGN_DIFF, COMPLEXREGION, {0, 0, 10, 10}, {0, 9}, {9, 9}},
      {RGN_COPY, SIMPLEREGION, {0, 0, 10, 10}, {9, 9}, {10, 10}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.type, CombineRgn(out, a, b, c.mode)) << c.mode;
    EXPECT_TRUE(Same(c.box, Box(out))) << c.mode;
    EXPECT_TRUE(PtInRegion(out, c.in.x, c.in.y)) << c.mode;
    EXPECT_FALSE(PtInRegion(out, c.out.x, c.out.y)) << c.mode;
  }
  // out still holds the COPY result, a's 0..10 square, so moving it gives {100,-5,110,5}.
  EXPECT_EQ(SIMPLEREGION, OffsetRgn(out, 100, -5));
  EXPECT_TRUE(Same(RECT{100, -5, 110, 5}, Box(out)));
  EXPECT_FALSE(EqualRgn(out, a));
  OffsetRgn(out, -100, 5);
  EXPECT_TRUE(EqualRgn(out, a));
  // A null second source is an error even for a two-source mode.
  EXPECT_EQ(ERROR, CombineRgn(out, a, nullptr, RGN_OR));
  for (HRGN r : {a, b, out}) EXPECT_TRUE(DeleteObject(r));
  // a was deleted in the loop above, so its handle is no longer accepted.
  EXPECT_EQ(ERROR, OffsetRgn(a, 1, 1));
}

TEST_F(RegionTest, FrameRgnIsRecordedWithTheRasterOperation) {
  const std::size_t contexts = kt::ui::LiveDeviceContexts();
  // The screen context counts as one more live context until ReleaseDC.
  HDC screen = GetDC(nullptr);
  ASSERT_NE(nullptr, screen);
  EXPECT_EQ(contexts + 1, kt::ui::LiveDeviceContexts());
  // SetROP2 returns the previous mode, and a fresh context starts at R2_COPYPEN.
  EXPECT_EQ(R2_COPYPEN, SetROP2(screen, R2_NOT));
  EXPECT_EQ(R2_NOT, GetROP2(screen));
  HRGN region = CreateRectRgn(10, 20, 30, 40);
  EXPECT_TRUE(FrameRgn(screen, region, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), 2, 2));
  const std::vector<kt::ui::DrawOp> ops = kt::ui::DcOps(screen);
  ASSERT_EQ(1u, ops.size());
  EXPECT_EQ("frame-region", ops[0].kind);
  // The operation carries the mode in force when it was drawn. Its rect is the region's box and
  // its region list holds the single rectangle.
  EXPECT_EQ(static_cast<UINT>(R2_NOT), ops[0].flags);
  EXPECT_TRUE(Same(RECT{10, 20, 30, 40}, ops[0].rect));
  EXPECT_EQ(2, ops[0].frame_size.cx);
  EXPECT_EQ(1u, ops[0].region.size());
  EXPECT_EQ(1, ReleaseDC(nullptr, screen));
  EXPECT_EQ(contexts, kt::ui::LiveDeviceContexts());
  DeleteObject(region);
}

TEST_F(RegionTest, AWindowKeepsItsRegionAndDeletesTheOneBefore) {
  HWND window =
      CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  HRGN probe = CreateRectRgn(0, 0, 0, 0);
  // A window that has no region reports ERROR and leaves the probe untouched.
  EXPECT_EQ(ERROR, GetWindowRgn(window, probe));
  // Counted after the probe, so only regions handed to the window can change the total.
  const std::size_t objects = kt::ui::LiveGdiObjects();
  HRGN first = CreateRectRgn(0, 0, 50, 50);
  EXPECT_TRUE(SetWindowRgn(window, first, TRUE));
  HRGN second = CreateRectRgn(0, 0, 60, 40);
  EXPECT_TRUE(SetWindowRgn(window, second, TRUE));
  // Setting a second region deletes the first, so its handle no longer names an object.
  EXPECT_EQ(0u, GetObjectType(first));  // the window deleted it
  EXPECT_EQ(SIMPLEREGION, GetWindowRgn(window, probe));
  EXPECT_TRUE(Same(RECT{0, 0, 60, 40}, Box(probe)));
  // Clearing the region deletes the second one as well, which brings the count back.
  EXPECT_TRUE(SetWindowRgn(window, nullptr, FALSE));
  EXPECT_EQ(ERROR, GetWindowRgn(window, probe));
  EXPECT_EQ(objects, kt::ui::LiveGdiObjects());
  // A window destroyed deletes its region.
  EXPECT_TRUE(SetWindowRgn(window, CreateRectRgn(0, 0, 5, 5), FALSE));
  DestroyWindow(window);
  EXPECT_EQ(objects, kt::ui::LiveGdiObjects());
  DeleteObject(probe);
}

TEST_F(RegionTest, CustomResourcesAreFoundByModuleTypeAndId) {
  // The handle is only a key here and is matched against the registration.
  auto* module = reinterpret_cast<HINSTANCE>(0x5150);
  const unsigned char bytes[] = {1, 2, 3, 4, 5};
  kt::ui::RegisterCustomResource(module, "RGN", 235, bytes);
  // The type is matched without regard to case: it was registered as "RGN" and is found as "rgn".
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(235), "rgn");
  ASSERT_NE(nullptr, found);
  EXPECT_EQ(5u, SizeofResource(module, found));
  const auto* data = static_cast<const unsigned char*>(LockResource(LoadResource(module, found)));
  ASSERT_NE(nullptr, data);
  EXPECT_EQ(0, std::memcmp(bytes, data, sizeof bytes));
  EXPECT_EQ(nullptr, FindResourceA(module, MAKEINTRESOURCEA(236), "RGN"));
  // A missing id and a missing type set different errors.
  EXPECT_EQ(ERROR_RESOURCE_NAME_NOT_FOUND, static_cast<long>(GetLastError()));
  EXPECT_EQ(nullptr, FindResourceA(module, MAKEINTRESOURCEA(235), "PNG"));
  EXPECT_EQ(ERROR_RESOURCE_TYPE_NOT_FOUND, static_cast<long>(GetLastError()));
  EXPECT_EQ(nullptr, FindResourceA(nullptr, MAKEINTRESOURCEA(235), "RGN"));
}

}  // namespace
