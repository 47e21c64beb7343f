// Drawing into a recording device context: text layout with the font model,
// colours and modes, fills with system colours, frame controls, objects.
#include <cstring>
#include <functional>
#include <vector>

#include "afx/afxwin.h"
#include "afx/dc.h"
#include "ui/message_wait.h"
#include "ui_test_root.h"
#include "win32/common_controls.h"

namespace {

using kt::ui::DrawOp;

// Each test gets a visible 200 × 100 popup of the "Static" class to draw into. Drawn ops are read
// back per window handle, so every test below reads the log of the window it drew on.
class DrawingTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    window_ = CreateWindowExA(0, "Static", "", WS_VISIBLE | WS_POPUP, 0, 0, 200, 100, nullptr, nullptr,
                              nullptr, nullptr);
    ASSERT_NE(nullptr, window_);
  }
  HWND window_ = nullptr;
};

LOGFONTA Font(LONG height, LONG width, LONG weight, const char* face) {
  LOGFONTA f{};
  f.lfHeight = height;
  f.lfWidth = width;
  f.lfWeight = weight;
  // Copies at most LF_FACESIZE - 1 characters. The zero-initialised struct supplies the
  // terminator, so a longer face name is cut short rather than overrunning the array.
  std::strncpy(f.lfFaceName, face, LF_FACESIZE - 1);
  return f;
}

TEST_F(DrawingTest, FontModelGivesFixedMetricsAndExtents) {
  struct Case {
    LOGFONTA font;
    LONG height, ascent, external, average;
  } cases[] = {
      {Font(14, 5, FW_NORMAL, "Microsoft Sans Serif"), 14, 12, 1, 5},
      {Font(-11, 0, FW_NORMAL, "Sans"), 12, 10, 1, 5},
      {Font(0, 0, FW_BOLD, "Sans"), 16, 13, 2, 7},
      {Font(20, 0, FW_THIN, "Sans"), 20, 16, 2, 8},
  };
  CClientDC dc(CWnd::FromHandle(window_));
  EXPECT_EQ(96, dc.GetDeviceCaps(LOGPIXELSX));
  EXPECT_EQ(96, dc.GetDeviceCaps(LOGPIXELSY));
  EXPECT_FALSE(dc.IsPrinting());
  // The model's metrics are fixed per case. The extent of four characters is four average widths
  // by the line height; for the first case that is 4 × 5 by 14, CSize(20, 14).
  for (const Case& c : cases) {
    CFont font;
    ASSERT_TRUE(font.CreateFontIndirect(&c.font));
    CFont* old = dc.SelectObject(&font);
    TEXTMETRICA tm{};
    ASSERT_TRUE(dc.GetTextMetrics(&tm));
    EXPECT_EQ(c.height, tm.tmHeight) << c.font.lfHeight;
    EXPECT_EQ(c.ascent, tm.tmAscent);
    EXPECT_EQ(c.external, tm.tmExternalLeading);
    EXPECT_EQ(c.average, tm.tmAveCharWidth);
    EXPECT_EQ(CSize(4 * c.average, c.height), dc.GetTextExtent("ABCD", 4));
    LOGFONTA back{};
    // GetLogFont returns the number of bytes it wrote, expected to be the whole LOGFONTA, and the
    // face name comes back as it was given.
    EXPECT_EQ(static_cast<int>(sizeof back), font.GetLogFont(&back));
    EXPECT_STREQ(c.font.lfFaceName, back.lfFaceName);
    // Putting the previous font back before the CFont is destroyed at the end of the iteration
    // keeps a deleted font out of the context.
    dc.SelectObject(old);
  }
}

TEST_F(DrawingTest, DrawTextRecordsWhatAPersonWouldSee) {
  CClientDC dc(CWnd::FromHandle(window_));
  LOGFONTA lf = Font(14, 5, FW_NORMAL, "Microsoft Sans Serif");
  CFont font;
  font.CreateFontIndirect(&lf);
  dc.SelectObject(&font);
  dc.SetTextColor(RGB(255, 255, 255));
  dc.SetBkMode(TRANSPARENT);
  // Clearing after the setup calls leaves only the DrawText calls below in the log. The ops.size()
  // check of 3 then shows that selecting the font and setting colours add no ops of their own.
  kt::ui::ClearDrawnOps(window_);

  CRect cell(10, 0, 40, 20);  // 30 pixels: six characters
  // At an average width of 5, the 30-pixel cell fits "Hel" plus the three-dot ellipsis. DT_VCENTER
  // puts the 14-high line in the 20-high cell at top 3 and bottom 17.
  dc.DrawText("Hello world", -1, cell, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  CRect centred(0, 0, 100, 20);
  // Without DT_NOPREFIX the ampersand is a prefix marker and is not drawn. "File" is 4 × 5 = 20
  // wide, so centring it in 100 puts its left edge at (100 - 20) / 2 = 40.
  dc.DrawText("&File", -1, centred, DT_SINGLELINE | DT_CENTER);
  CRect measure(0, 0, 100, 0);
  // DT_CALCRECT only measures. Two lines of 14 give the returned height 28, and the wider line
  // "one two" (7 × 5 = 35) sets the right edge; left and top stay 0.
  EXPECT_EQ(28, dc.DrawText("one two\nthree", -1, measure, DT_CALCRECT));
  EXPECT_EQ(CRect(0, 0, 35, 28), measure);
  CRect narrow(0, 0, 40, 100);
  dc.DrawText("one two three", -1, narrow, DT_WORDBREAK);

  auto ops = kt::ui::DrawnOps(window_);
  ASSERT_EQ(3u, ops.size());  // DT_CALCRECT draws nothing
  EXPECT_EQ("text", ops[0].kind);
  EXPECT_EQ("Hel...", ops[0].text);
  EXPECT_EQ(CRect(10, 3, 40, 17), CRect(ops[0].rect));
  EXPECT_EQ(RGB(255, 255, 255), ops[0].color);
  EXPECT_EQ(TRANSPARENT, ops[0].background_mode);
  EXPECT_EQ("Microsoft Sans Serif", ops[0].font_face);
  EXPECT_EQ(14, ops[0].font_height);
  EXPECT_EQ("File", ops[1].text);
  EXPECT_EQ(40, ops[1].rect.left);
  // The word-wrapped call is logged as one op holding the text exactly as passed, not split into
  // lines.
  EXPECT_EQ("one two\nthree", ops[2].text);
}

TEST_F(DrawingTest, FillsFramesAndObjectsAreRecordedAndFreed) {
  // The count taken before the scope lets the check after it confirm that the context, pen and
  // brush made inside are all released by their destructors.
  const std::size_t objects_before = kt::ui::LiveGdiObjects();
  {
    CClientDC dc(CWnd::FromHandle(window_));
    kt::ui::ClearDrawnOps(window_);
    // The next raw call passes a system colour index plus one in place of a brush handle, the
    // Win32 convention for system colour brushes. Its op records the colour that index stands for.
    CRect r(0, 0, 50, 10);
    ::FillRect(dc, r, reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_HIGHLIGHT + 1)));
    dc.FillRect(r, CBrush::FromHandle(GetSysColorBrush(COLOR_WINDOW)));
    // FillSolidRect takes x, y, width and height, so (1, 2, 3, 4) covers (1, 2) to (4, 6).
    dc.FillSolidRect(1, 2, 3, 4, RGB(1, 2, 3));
    CRect grip(180, 80, 200, 100);
    dc.DrawFrameControl(grip, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
    // The brush is made but never selected or drawn with. It adds a live object but no op, so the
    // pen's line is the fifth op.
    CBrush brush(RGB(237, 255, 223));
    CPen pen(PS_SOLID, 1, RGB(9, 9, 9));
    dc.SelectObject(&pen);
    dc.MoveTo(0, 0);
    dc.LineTo(5, 5);
    EXPECT_GT(kt::ui::LiveGdiObjects(), objects_before);

    auto ops = kt::ui::DrawnOps(window_);
    ASSERT_EQ(5u, ops.size());
    EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), ops[0].color);
    EXPECT_EQ(RGB(255, 255, 255), ops[1].color);
    EXPECT_EQ(CRect(1, 2, 4, 6), CRect(ops[2].rect));
    EXPECT_EQ(RGB(1, 2, 3), ops[2].color);
    EXPECT_EQ("frame-control", ops[3].kind);
    // The frame-control op packs the control type into the high 16 bits of flags and its state
    // into the low bits.
    EXPECT_EQ((DFC_SCROLL << 16) | DFCS_SCROLLSIZEGRIP, ops[3].flags);
    EXPECT_EQ(RGB(9, 9, 9), ops[4].color);
  }
  EXPECT_EQ(objects_before, kt::ui::LiveGdiObjects());
  EXPECT_EQ(CLR_INVALID, GetTextColor(reinterpret_cast<HDC>(0x12345)));
}

TEST_F(DrawingTest, APrinterContextAndSavedStates) {
  CDC printer;
  printer.Attach(kt::ui::CreatePrinterDC());
  EXPECT_TRUE(printer.IsPrinting());
  EXPECT_EQ(600, printer.GetDeviceCaps(LOGPIXELSY));
  printer.SetTextColor(RGB(1, 1, 1));
  // SaveDC returns a level that RestoreDC takes back. The colour set in between is undone, leaving
  // RGB(1, 1, 1).
  const int saved = printer.SaveDC();
  printer.SetTextColor(RGB(2, 2, 2));
  EXPECT_TRUE(printer.RestoreDC(saved));
  EXPECT_EQ(RGB(1, 1, 1), printer.GetTextColor());
  printer.TextOut(3, 4, "x", 1);
  ASSERT_EQ(1u, kt::ui::DcOps(printer).size());
  // With no window behind it, the printer context's ops are read through DcOps. The single
  // character at (3, 4) is logged 5 wide and 12 high.
  EXPECT_EQ(CRect(3, 4, 8, 16), CRect(kt::ui::DcOps(printer)[0].rect));
}

TEST_F(DrawingTest, TheLogsOfDestroyedWindowsAreDropped) {
  std::vector<HWND> windows;
  // Seventy windows each get one fill and are then destroyed. Their logs outlive them until a
  // context is taken and released on window_, after which all seventy are expected to be empty.
  for (int i = 0; i < 70; ++i) {
    HWND w = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HDC dc = GetDC(w);
    RECT r{0, 0, 1, 1};
    FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
    ReleaseDC(w, dc);
    windows.push_back(w);
  }
  for (HWND w : windows) DestroyWindow(w);
  EXPECT_EQ(1u, kt::ui::DrawnOps(windows[0]).size()) << "kept until many windows have logs";
  ReleaseDC(window_, GetDC(window_));
  for (HWND w : windows) EXPECT_TRUE(kt::ui::DrawnOps(w).empty());
}

// Counts the turns the window system offers the installed wait; waits as
// the headless wait does.
class CountingWait : public kt::ui::MessageWait {
 public:
  // Delegating to the headless wait keeps waiting unchanged, so the only difference from the usual
  // setup is the Refresh count.
  void Wait(std::unique_lock<std::mutex>& lock, std::condition_variable_any& changed, std::uint64_t deadline,
            const std::function<bool()>& ready, std::chrono::milliseconds poll) override {
    kt::ui::HeadlessMessageWait().Wait(lock, changed, deadline, ready, poll);
  }
  // Each turn the window system offers the wait adds one. The loop zeroes the count before every
  // case.
  void Refresh() override { ++refreshes; }
  int refreshes = 0;
};

// Long work on the window's thread shows only when the wait gets its turn:
// a shown window drawn at once, and a shown progress bar that moves, offer
// it one (a window drawn with its children, once); hidden ones and a bar
// that stays do not.
TEST_F(DrawingTest, DrawingAtOnceOffersTheWaitATurnForShownWindowsOnly) {
  HWND child = CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, window_, nullptr,
                               nullptr, nullptr);
  HWND hidden = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 50, 20, nullptr, nullptr, nullptr, nullptr);
  HWND bar = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE, 0, 40, 100, 10, window_, nullptr,
                             nullptr, nullptr);
  HWND hidden_bar =
      CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD, 0, 40, 100, 10, window_, nullptr, nullptr, nullptr);
  ASSERT_TRUE(child && hidden && bar && hidden_bar);
  // Starting the bar at 5 fixes the later positions: PBM_SETPOS 6 moves it, and PBM_STEPIT with
  // the default step of 10 takes it to 16. That is why setting 16 afterwards is "where it is".
  SendMessageA(bar, PBM_SETPOS, 5, 0);
  struct Case {
    const char* label;
    std::function<void()> act;
    int refreshes;
  } const cases[] = {
      {"UpdateWindow of a shown window", [&] { UpdateWindow(window_); }, 1},
      {"UpdateWindow of a hidden window", [&] { UpdateWindow(hidden); }, 0},
      {"RedrawWindow drawing at once with the children",
       [&] { RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN); }, 1},
      {"RedrawWindow that only invalidates", [&] { RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE); },
       0},
      {"a shown bar that moves", [&] { SendMessageA(bar, PBM_SETPOS, 6, 0); }, 1},
      {"a shown bar that steps", [&] { SendMessageA(bar, PBM_STEPIT, 0, 0); }, 1},
      {"a shown bar set where it is", [&] { SendMessageA(bar, PBM_SETPOS, 16, 0); }, 0},
      {"a hidden bar that moves", [&] { SendMessageA(hidden_bar, PBM_SETPOS, 7, 0); }, 0},
  };
  CountingWait counting;
  // SetMessageWait installs the counting wait and returns the one it replaces. That one is put
  // back at the end so later tests run with the usual wait.
  kt::ui::MessageWait* previous = kt::ui::SetMessageWait(&counting);
  for (const Case& c : cases) {
    counting.refreshes = 0;
    // Cases run in order on shared windows, so each bar case depends on the position the cases
    // before it left.
    c.act();
    EXPECT_EQ(c.refreshes, counting.refreshes) << c.label;
  }
  kt::ui::SetMessageWait(previous);
}

}  // namespace
