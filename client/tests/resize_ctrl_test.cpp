// Proportional layout: the share arithmetic on its own, then the layout
// object on real (headless) windows: resizing, the layout table, tracking
// sizes, the frame it adds and drags, and the size grip.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "client/ResizeCtrl.h"
#include "kt_test_root.h"
#include "ui/harness.h"
#include "win32/dialog.h"
#include "win32/gdi.h"

namespace {

using kt::client::ApplyShare;

// Each case starts from 10 with nothing carried, so the remainder decides when a part of a pixel
// becomes a whole one: at 50 of 100 the first +1 is half a pixel and leaves 10, and the second
// brings the carry to a full pixel and gives 11.
TEST(ShareRule, SmallResizesAddUpToOneLargeOne) {
  struct Case {
    const char* what;
    int share;
    std::vector<int> changes;
    std::vector<LONG> values;  // after each change
  };
  // Shrinks truncate toward zero, so a -1 at 50 leaves 10 with -50 carried, and only the next -1
  // reaches 9. Forty parts of a 5-pixel growth is exactly 2 pixels each time, so nothing is
  // carried.
  const Case cases[] = {
      {"half of four 1-pixel growths", 50, {1, 1, 1, 1}, {10, 11, 11, 12}},
      {"half of 1-pixel shrinks, truncated toward zero", 50, {-1, -1, -1}, {10, 9, 9}},
      {"a whole share follows exactly", 100, {7, -3}, {17, 14}},
      {"forty parts of five 5-pixel growths", 40, {5, 5, 5, 5, 5}, {12, 14, 16, 18, 20}},
      {"no share, no movement", 0, {50}, {10}},
  };
  for (const Case& c : cases) {
    LONG value = 10;
    int remainder = 0;
    for (std::size_t i = 0; i < c.changes.size(); ++i) {
      // The shares here are parts of 100, and false means the value is not clamped at zero.
      ApplyShare(value, c.changes[i], c.share, remainder, 100, false);
      EXPECT_EQ(c.values[i], value) << c.what << ", step " << i;
    }
  }
}

// With clamping, 10 shrunk by 30 stops at 0, and the 20 pixels past zero are held in the remainder
// as debt. The next two growths of 10 only pay that debt off, and the third is the first to widen.
TEST(ShareRule, AClampedSizeKeepsItsDebtUntilGrowthPaysItOff) {
  LONG width = 10;
  int remainder = 0;
  ApplyShare(width, -30, 100, remainder, 100, true);
  EXPECT_EQ(0, width) << "never negative";
  for (LONG expected : {0, 0, 10}) {
    ApplyShare(width, 10, 100, remainder, 100, true);
    EXPECT_EQ(expected, width) << "the 20 pixels shrunk past zero come back first";
  }
  // The debt reached exactly zero on the second growth, so this growth is passed through whole and
  // takes 10 to 20.
  ApplyShare(width, 10, 100, remainder, 100, true);
  EXPECT_EQ(20, width) << "a change that exactly paid off the debt leaves nothing carried";
  LONG unclamped = 10;
  int carry = 0;
  // The same shrink without clamping runs straight to -20, because a position may go past the left
  // or top edge.
  ApplyShare(unclamped, -30, 100, carry, 100, false);
  EXPECT_EQ(-20, unclamped) << "a position is not clamped";
}

// A set is valid when each share lies in 0..100 and a position share plus its size share on the
// same axis stay within 100. So 60 left plus 50 width, 110, fails, while 40 plus 60, exactly 100,
// passes.
TEST(ShareRule, ValidShareSets) {
  struct Case {
    int left, top, width, height;
    bool valid;
  };
  const Case cases[] = {
      {0, 0, 100, 100, true}, {100, 100, 0, 0, true}, {0, 100, 40, 0, true}, {40, 100, 60, 0, true},
      {60, 0, 50, 0, false},  {0, 60, 0, 50, false},  {-1, 0, 0, 0, false},  {0, 0, 101, 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.valid, kt::client::ValidShares(c.left, c.top, c.width, c.height, 100))
        << c.left << "," << c.top << "," << c.width << "," << c.height;
  }
}

TEST(ShareRule, TheGripIsTheBottomRightScrollBarCorner) {
  // The grip is as wide as a vertical scroll bar and as high as a horizontal one, flush with the
  // bottom-right of the rectangle given.
  const RECT grip = kt::client::GripRect(RECT{0, 0, 400, 300});
  EXPECT_EQ(400 - GetSystemMetrics(SM_CXVSCROLL), grip.left);
  EXPECT_EQ(300 - GetSystemMetrics(SM_CYHSCROLL), grip.top);
  EXPECT_EQ(400, grip.right);
  EXPECT_EQ(300, grip.bottom);
}

constexpr char kClassName[] = "ResizeTestWindow";

class ResizeCtrlTest : public KtTestRoot {
 protected:
  // The harness reports its own failures through ADD_FAILURE, so they fail the running test. The
  // class uses DefWindowProcA, so parents have no behaviour but what the layout object adds.
  void SetUp() override {
    KtTestRoot::SetUp();
    ui_ = std::make_unique<kt::ui::Harness>([](const std::string& m) { ADD_FAILURE() << m; });
    WNDCLASSA wc{};
    wc.lpfnWndProc = &DefWindowProcA;
    wc.lpszClassName = kClassName;
    RegisterClassA(&wc);
  }
  void TearDown() override {
    ui_.reset();
    UnregisterClassA(kClassName, nullptr);
    KtTestRoot::TearDown();
  }

  // WS_VISIBLE is always added, and the window sits at 100,100 on the screen with the given outer
  // size.
  HWND MakeParent(DWORD style, int width = 400, int height = 300) {
    return CreateWindowExA(0, kClassName, "Tessaroval", style | WS_VISIBLE, 100, 100, width, height, nullptr,
                           nullptr, nullptr, nullptr);
  }
  // The control id goes in the menu slot, as child windows take it, so GetDlgItem finds the child
  // by id.
  static HWND MakeChild(HWND parent, int id, RECT r) {
    return CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           nullptr, nullptr);
  }
  // A child's rectangle in its parent's client co-ordinates.
  static RECT ChildRect(HWND child) {
    RECT r{};
    GetWindowRect(child, &r);
    // Both corners are mapped, from screen co-ordinates to the parent's client co-ordinates.
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<LPPOINT>(&r), 2);
    return r;
  }
  static void Resize(HWND hwnd, int width, int height) {
    // SWP_NOMOVE keeps the top-left corner, so only the right and bottom edges move, by exactly
    // the size change asked for.
    SetWindowPos(hwnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  static SIZE WindowSize(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
  }

  std::unique_ptr<kt::ui::Harness> ui_;
};

void ExpectRect(const RECT& expected, const RECT& actual, const std::string& what) {
  EXPECT_EQ(expected.left, actual.left) << what;
  EXPECT_EQ(expected.top, actual.top) << what;
  EXPECT_EQ(expected.right, actual.right) << what;
  EXPECT_EQ(expected.bottom, actual.bottom) << what;
}

// Shares are id, then left, top, width and height as parts of 100. The first row moves by the full
// change both ways and keeps its size. The third moves down all 50 and widens by 40 of the 100, so
// its right edge goes from 110 to 150.
TEST_F(ResizeCtrlTest, ChildrenFollowTheirSharesOfTheSizeChange) {
  HWND parent = MakeParent(WS_OVERLAPPEDWINDOW);
  ASSERT_NE(nullptr, parent);
  struct Row {
    const char* what;
    int id;
    CResizeInfo shares;
    RECT before;
    RECT after;  // once the window is 100 wider and 50 higher
  };
  const Row rows[] = {
      {"keeps its distance to the bottom-right corner",
       11,
       {11, 100, 100, 0, 0},
       {300, 240, 380, 260},
       {400, 290, 480, 310}},
      {"grows with the window", 12, {12, 0, 0, 100, 100}, {0, 0, 300, 200}, {0, 0, 400, 250}},
      {"moves down and takes 40% of the width change",
       13,
       {13, 0, 100, 40, 0},
       {10, 210, 110, 230},
       {10, 260, 150, 280}},
      {"unregistered: stays put", 14, {0, 0, 0, 0, 0}, {5, 5, 25, 25}, {5, 5, 25, 25}},
  };
  std::vector<CResizeInfo> table;
  for (const Row& row : rows) {
    ASSERT_NE(nullptr, MakeChild(parent, row.id, row.before));
    if (row.shares.id > 0) table.push_back(row.shares);
  }
  // An entry with id 0 ends the table. The unregistered row is left out of the table, so it must
  // not move.
  table.push_back(CResizeInfo{0, 0, 0, 0, 0});

  CResizeCtrl layout;
  ASSERT_TRUE(layout.Create(parent, TRUE, 100));
  EXPECT_FALSE(layout.Create(parent, TRUE, 100)) << "only once";
  ASSERT_TRUE(layout.AddControls(table.data()));

  const SIZE start = WindowSize(parent);
  Resize(parent, start.cx + 100, start.cy + 50);
  for (const Row& row : rows) ExpectRect(row.after, ChildRect(GetDlgItem(parent, row.id)), row.what);

  Resize(parent, start.cx, start.cy);
  for (const Row& row : rows) ExpectRect(row.before, ChildRect(GetDlgItem(parent, row.id)), row.what);
}

TEST_F(ResizeCtrlTest, AddControlsStopsAtTheFirstEntryItCannotRegister) {
  HWND parent = MakeParent(WS_OVERLAPPEDWINDOW);
  for (int id : {21, 22, 23}) ASSERT_NE(nullptr, MakeChild(parent, id, RECT{0, 0, 50, 20}));
  CResizeCtrl layout;
  ASSERT_TRUE(layout.Create(parent, TRUE, 100));

  // AddControls reads only up to the first id 0, so the entry after it is never looked at, and the
  // call succeeds having added nothing.
  const CResizeInfo empty[] = {{0, 100, 100, 0, 0}, {21, 100, 100, 0, 0}};
  EXPECT_TRUE(layout.AddControls(empty)) << "a table that starts with id 0 is empty";
  // The middle entry's left 60 plus width 50 exceeds 100, so it is refused. The first entry is
  // already registered by then, and the third is never reached.
  const CResizeInfo too_wide[] = {
      {21, 100, 0, 0, 0}, {22, 60, 0, 50, 0}, {23, 100, 0, 0, 0}, {0, 0, 0, 0, 0}};
  EXPECT_FALSE(layout.AddControls(too_wide));
  const CResizeInfo missing[] = {{99, 0, 0, 0, 0}, {0, 0, 0, 0, 0}};
  EXPECT_FALSE(layout.AddControls(missing)) << "no such control";
  EXPECT_FALSE(layout.Add(nullptr, 0, 0, 0, 0));

  // Widening by 30 shows which entries took effect: only control 21, with a full left share, moves
  // by 30.
  Resize(parent, WindowSize(parent).cx + 30, WindowSize(parent).cy);
  EXPECT_EQ(30, ChildRect(GetDlgItem(parent, 21)).left) << "registered before the bad entry";
  EXPECT_EQ(0, ChildRect(GetDlgItem(parent, 22)).left) << "the bad entry";
  EXPECT_EQ(0, ChildRect(GetDlgItem(parent, 23)).left) << "after the bad entry";
}

TEST_F(ResizeCtrlTest, CreateRefusesAMissingParentOrAScaleOfNothing) {
  CResizeCtrl no_parent;
  EXPECT_FALSE(no_parent.Create(nullptr, TRUE, 100));
  CResizeCtrl no_scale;
  EXPECT_FALSE(no_scale.Create(MakeParent(WS_OVERLAPPEDWINDOW), TRUE, 0));
}

TEST_F(ResizeCtrlTest, TrackingSizesAnswerTheSystemsQuestion) {
  // SetMinTrackSize without arguments takes the window's size at that moment, 500 x 420, as the
  // smallest size a drag may reach.
  HWND parent = MakeParent(WS_OVERLAPPEDWINDOW, 500, 420);
  CResizeCtrl layout;
  ASSERT_TRUE(layout.Create(parent, TRUE, 100));
  layout.SetMinTrackSize();
  layout.SetMaxTrackSize(825, 825);
  MINMAXINFO info{};
  // The harness fills in what the system would offer before the layout object answers
  // WM_GETMINMAXINFO.
  kt::ui::DefaultMinMaxInfo(parent, &info);
  SendMessageA(parent, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(500, info.ptMinTrackSize.x) << "no smaller than at start-up";
  EXPECT_EQ(420, info.ptMinTrackSize.y);
  EXPECT_EQ(825, info.ptMaxTrackSize.x) << "no larger than 825 x 825";
  EXPECT_EQ(825, info.ptMaxTrackSize.y);

  // Sizes never set take what the system offers the first time.
  HWND other = MakeParent(WS_OVERLAPPEDWINDOW);
  // This object sets only a largest size. Its smallest tracking size therefore stays as the system
  // first offered it, and GetMinTrackSize reports that value.
  CResizeCtrl unset;
  ASSERT_TRUE(unset.Create(other, TRUE, 100));
  unset.SetMaxTrackSize(700, 600);
  MINMAXINFO offered{};
  kt::ui::DefaultMinMaxInfo(other, &offered);
  MINMAXINFO answer = offered;
  SendMessageA(other, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&answer));
  EXPECT_EQ(offered.ptMinTrackSize.x, unset.GetMinTrackSize().cx);
  EXPECT_EQ(offered.ptMinTrackSize.y, answer.ptMinTrackSize.y);
  EXPECT_EQ(700, answer.ptMaxTrackSize.x);
  EXPECT_EQ(600, answer.ptMaxTrackSize.y);
}

TEST_F(ResizeCtrlTest, AFrameItAddsKeepsTheClientAreaAndGoesAgainWithIt) {
  // WS_BORDER without WS_THICKFRAME gives a window with no sizing frame of its own, so the layout
  // object adds one.
  HWND parent = MakeParent(WS_POPUP | WS_BORDER);
  HWND child = MakeChild(parent, 31, RECT{0, 0, 100, 100});
  POINT origin{0, 0};
  ClientToScreen(parent, &origin);
  RECT client_before{};
  GetClientRect(parent, &client_before);
  // The window procedure is kept here to check that the layout object's procedure is taken off the
  // window again when the object is destroyed.
  WNDPROC own = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(parent, GWLP_WNDPROC));
  {
    // The object lives only to the end of this block, so its destructor has run before the checks
    // that follow.
    CResizeCtrl layout;
    ASSERT_TRUE(layout.Create(parent, TRUE, 100));
    ASSERT_TRUE(layout.Add(child, 0, 0, 100, 100));
    // The frame is added around the window, not taken from the client area, so the client origin
    // on screen and the client size both stay the same.
    EXPECT_TRUE(GetWindowLongA(parent, GWL_STYLE) & WS_THICKFRAME);
    POINT origin_now{0, 0};
    ClientToScreen(parent, &origin_now);
    EXPECT_EQ(origin.x, origin_now.x);
    EXPECT_EQ(origin.y, origin_now.y);
    RECT client_now{};
    GetClientRect(parent, &client_now);
    ExpectRect(client_before, client_now, "the client area did not change");
    EXPECT_EQ(0, ChildRect(child).left);
    EXPECT_EQ(100, ChildRect(child).right) << "adding the frame laid nothing out";
  }
  EXPECT_FALSE(GetWindowLongA(parent, GWL_STYLE) & WS_THICKFRAME) << "the layout object took its frame away";
  EXPECT_EQ(own, reinterpret_cast<WNDPROC>(GetWindowLongPtrA(parent, GWLP_WNDPROC)));
  EXPECT_EQ(nullptr, GetPropA(parent, "___CResizeCtrl___Class___"));
  RECT client_after{};
  GetClientRect(parent, &client_after);
  ExpectRect(client_before, client_after, "and the client area is as before");
}

TEST_F(ResizeCtrlTest, ItDragsTheFrameItAddedWithinTheTrackingSizes) {
  // A parent without its own frame, so the layout object does the dragging. The child's width
  // share of 100 makes it take the whole width change.
  HWND parent = MakeParent(WS_POPUP | WS_BORDER, 400, 300);
  HWND child = MakeChild(parent, 41, RECT{10, 10, 110, 30});
  CResizeCtrl layout;
  ASSERT_TRUE(layout.Create(parent, TRUE, 100));
  ASSERT_TRUE(layout.Add(child, 0, 0, 100, 0));
  layout.SetMinTrackSize();
  layout.SetMaxTrackSize(500, 500);
  RECT start{};
  GetWindowRect(parent, &start);
  const LONG width = start.right - start.left;

  // Press on the right edge two pixels inside it, move 50 to the right.
  POINT press{start.right - 2, start.top + 100};
  // A press on the right edge starts the drag and takes the mouse capture. The moves after it
  // carry client co-ordinates, which is why move_to converts the screen points first.
  SendMessageA(parent, WM_NCLBUTTONDOWN, HTRIGHT, MAKELPARAM(press.x, press.y));
  EXPECT_EQ(parent, GetCapture());
  auto move_to = [&](POINT screen) {
    POINT client = screen;
    ScreenToClient(parent, &client);
    SendMessageA(parent, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(client.x, client.y));
  };
  move_to(POINT{press.x + 50, press.y});
  EXPECT_EQ(width + 50, WindowSize(parent).cx);
  // The child's right edge was 110 and takes all 50 pixels.
  EXPECT_EQ(160, ChildRect(child).right) << "the child took the whole width change";
  move_to(POINT{press.x + 400, press.y});
  EXPECT_EQ(500, WindowSize(parent).cx) << "no wider than the largest tracking size";
  // Dragging 200 to the left would go below the smallest tracking size set from the starting size,
  // so the width stops at the starting width.
  move_to(POINT{press.x - 200, press.y});
  EXPECT_EQ(width, WindowSize(parent).cx) << "no narrower than at the start";
  RECT now{};
  GetWindowRect(parent, &now);
  EXPECT_EQ(start.left, now.left) << "the left edge stays where it is";

  // Releasing the button ends the drag and the capture, so later moves change nothing.
  SendMessageA(parent, WM_LBUTTONUP, 0, 0);
  EXPECT_EQ(nullptr, GetCapture());
  move_to(POINT{press.x + 30, press.y});
  EXPECT_EQ(width, WindowSize(parent).cx) << "no drag after the button is up";
}

TEST_F(ResizeCtrlTest, AWindowWithItsOwnFrameIsNotDraggedByTheLayoutObject) {
  // WS_OVERLAPPEDWINDOW already has a sizing frame, so the layout object leaves the same press and
  // move to the window: it neither captures the mouse nor resizes.
  HWND parent = MakeParent(WS_OVERLAPPEDWINDOW);
  CResizeCtrl layout;
  ASSERT_TRUE(layout.Create(parent, TRUE, 100));
  const SIZE before = WindowSize(parent);
  RECT r{};
  GetWindowRect(parent, &r);
  SendMessageA(parent, WM_NCLBUTTONDOWN, HTRIGHT, MAKELPARAM(r.right - 1, r.top + 50));
  SendMessageA(parent, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(before.cx + 100, 50));
  EXPECT_EQ(before.cx, WindowSize(parent).cx);
  EXPECT_EQ(nullptr, GetCapture());
}

TEST_F(ResizeCtrlTest, TheGripAnswersHitTestsAndIsPaintedAfterTheWindow) {
  HWND parent = MakeParent(WS_OVERLAPPEDWINDOW);
  CResizeCtrl layout;
  ASSERT_TRUE(layout.Create(parent, TRUE, 100));
  POINT corner{0, 0};
  RECT client{};
  GetClientRect(parent, &client);
  ClientToScreen(parent, &corner);
  // A point two pixels inside the client's bottom-right corner, in screen co-ordinates, as
  // WM_NCHITTEST takes them.
  const LPARAM inside = MAKELPARAM(corner.x + client.right - 2, corner.y + client.bottom - 2);
  EXPECT_NE(HTBOTTOMRIGHT, SendMessageA(parent, WM_NCHITTEST, 0, inside)) << "no grip yet";

  layout.SetGripVisible(TRUE);
  // The grip is the rectangle GripRect gives for the client area, the same rule the share tests
  // check.
  const RECT grip = kt::client::GripRect(client);
  ExpectRect(grip, layout.GetGripRect(), "grip in the client corner");
  EXPECT_EQ(HTBOTTOMRIGHT, SendMessageA(parent, WM_NCHITTEST, 0, inside));
  EXPECT_NE(HTBOTTOMRIGHT, SendMessageA(parent, WM_NCHITTEST, 0, MAKELPARAM(corner.x + 5, corner.y + 5)));

  kt::ui::ClearDrawnOps(parent);
  InvalidateRect(parent, nullptr, TRUE);
  UpdateWindow(parent);
  const auto ops = kt::ui::DrawnOps(parent);
  ASSERT_FALSE(ops.empty());
  // The grip has to be the last thing drawn so that nothing the window paints covers it. The
  // recorded flags hold the frame-control type above the state.
  EXPECT_EQ("frame-control", ops.back().kind);
  EXPECT_EQ(static_cast<UINT>(DFC_SCROLL << 16 | DFCS_SCROLLSIZEGRIP), ops.back().flags);
  ExpectRect(grip, ops.back().rect, "drawn into the grip");

  // After the window grows by 40 x 20, the grip moves by the same amounts and stays in the client
  // corner.
  Resize(parent, WindowSize(parent).cx + 40, WindowSize(parent).cy + 20);
  ExpectRect(RECT{grip.left + 40, grip.top + 20, grip.right + 40, grip.bottom + 20}, layout.GetGripRect(),
             "the grip follows the corner");
}

// The main window and the conference panel are dialogs of the class
// library: their own handlers keep running under the layout object, which
// lets go of the window when it is destroyed.
constexpr UINT IDD_PANEL = 187;
constexpr int IDC_STATUS = 1297;

// The harness builds the panel dialog from this template: a 100-wide status text near the bottom
// of a 200 x 120 dialog.
const kt::ui::DialogTemplate kTemplates[] = {
    {.id = IDD_PANEL,
     .caption = "Panel",
     .cx = 200,
     .cy = 120,
     .style = WS_POPUP | WS_CAPTION | WS_SYSMENU,
     .items = {{.id = IDC_STATUS,
                .kind = "Static",
                .text = "Please Log In",
                .x = 0,
                .y = 100,
                .cx = 100,
                .cy = 10}}},
};

// The dialog counts its own WM_SIZE calls, so the test can see they still reach it once the layout
// object has taken over the window's procedure.
class CPanel : public CDialog {
 public:
  CPanel() : CDialog(IDD_PANEL) {}
  int m_sizes = 0;
  CResizeCtrl m_resize;

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    // The status text moves down by the full height change and widens by 40 of every 100 pixels of
    // width change.
    static const CResizeInfo kLayout[] = {{IDC_STATUS, 0, 100, 40, 0}, {0, 0, 0, 0, 0}};
    m_resize.Create(m_hWnd, TRUE, 100);
    m_resize.AddControls(kLayout);
    return TRUE;
  }
  // Counts only. Layout is left entirely to m_resize.
  afx_msg void OnSize(UINT, int, int) { ++m_sizes; }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPanel, CDialog)
ON_WM_SIZE()
END_MESSAGE_MAP()

TEST_F(ResizeCtrlTest, ADialogKeepsItsOwnHandlersUnderTheLayoutObject) {
  kt::ui::RegisterDialogTemplates(nullptr, kTemplates);
  CPanel panel;
  ASSERT_TRUE(panel.Create(IDD_PANEL));
  const RECT status = ChildRect(panel.GetDlgItem(IDC_STATUS)->m_hWnd);
  const SIZE size = WindowSize(panel);
  const int sizes = panel.m_sizes;
  // Growing by 50 x 30 moves the status down 30 and widens it by 40% of 50, that is 20.
  Resize(panel, size.cx + 50, size.cy + 30);
  EXPECT_EQ(sizes + 1, panel.m_sizes) << "the dialog's own OnSize still runs";
  const RECT moved = ChildRect(panel.GetDlgItem(IDC_STATUS)->m_hWnd);
  EXPECT_EQ(status.top + 30, moved.top);
  EXPECT_EQ(status.right + 20, moved.right);
  // Destroying the window while the dialog object still exists lets the check after it see the
  // layout object's state after WM_DESTROY.
  panel.DestroyWindow();
  EXPECT_FALSE(panel.m_resize.IsEnabled()) << "let go at WM_DESTROY";
}

}  // namespace
