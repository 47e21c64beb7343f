// The progress pop-up: the step that wraps past the upper bound, the layout
// arithmetic, and the window as the console drives it.
#include <climits>
#include <string>
#include <vector>

#include "afx/afxwin.h"
#include "client/ProgressPopup.h"
#include "ui/message_wait.h"
#include "ui_harness_root.h"
#include "win32/common_controls.h"
#include "win32/gdi.h"

namespace {

using kt::client::LayoutProgressPopup;
using kt::client::NextProgressPosition;

TEST(ProgressStepTest, AStepPastTheUpperBoundStartsAgainFromTheFirstStep) {
  struct Case {
    int position, step, upper, next;
  } const cases[] = {
      {0, 1, 3, 1},      {1, 1, 3, 2},    {2, 1, 3, 3},
      {3, 1, 3, 1},                                                  // four steps over 0..3
      {0, 5, 3, 5},                                                  // a step wider than the range
      {95, 5, 100, 100}, {96, 5, 100, 5}, {INT_MAX, 1, INT_MAX, 1},  // no overflow at the top
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.next, NextProgressPosition(c.position, c.step, c.upper))
        << c.position << " + " << c.step << " up to " << c.upper;
  }
}

TEST(ProgressLayoutTest, FourTextLinesThenTheBarWithRoomForTheLabelOnItsRight) {
  // Lines 12 high; the label " Cancel " and two spaces 50 x 12; edges of 2.
  const auto layout = LayoutProgressPopup(4, 390, 12, SIZE{50, 12}, SIZE{2, 2});
  EXPECT_EQ(10, layout.text.left);
  EXPECT_EQ(10, layout.text.top);
  EXPECT_EQ(400, layout.text.right);
  EXPECT_EQ(58, layout.text.bottom);
  // Label 58 x 18; the bar row from 68 to 86, the bar inset by an edge.
  EXPECT_EQ(10, layout.bar.left);
  EXPECT_EQ(70, layout.bar.top);
  EXPECT_EQ(400 - 58 - 10, layout.bar.right);
  EXPECT_EQ(84, layout.bar.bottom);
  EXPECT_EQ(410, layout.client.cx);
  EXPECT_EQ(96, layout.client.cy);
}

class ProgressPopupTest : public UiHarnessRoot {
 protected:
  void SetUp() override {
    UiHarnessRoot::SetUp();
    ASSERT_TRUE(main_.CreateEx(0, "Static", "Tessaroval", WS_POPUP | WS_CAPTION | WS_VISIBLE, 100, 100, 600,
                               400, nullptr, nullptr));
    app_.m_pMainWnd = &main_;
  }
  void TearDown() override {
    app_.m_pMainWnd = nullptr;
    main_.DestroyWindow();
    UiHarnessRoot::TearDown();
  }
  static kt::ui::WindowSnapshot Snapshot(HWND hwnd) {
    kt::ui::WindowSnapshot s;
    EXPECT_TRUE(kt::ui::GetWindowSnapshot(hwnd, &s));
    return s;
  }

  // A child's rectangle in its parent's client co-ordinates.
  static CRect ChildRect(CWnd& parent, CWnd& child) {
    CRect r;
    child.GetWindowRect(&r);
    parent.ScreenToClient(&r);
    return r;
  }

  CWinApp app_{"Tessaroval"};
  CWnd main_;
};

TEST_F(ProgressPopupTest, CreateShowsTheTextAndBarLaidOutAndCentredOverTheMainWindow) {
  const std::size_t objects_before = kt::ui::LiveGdiObjects();
  HWND popup_hwnd = nullptr;
  {
    CProgressPopup popup;
    ASSERT_EQ(1, popup.Create(nullptr, "Importing Outlook contacts", 1));
    popup_hwnd = popup.m_hWnd;
    const auto window = Snapshot(popup.m_hWnd);
    EXPECT_TRUE(window.visible);
    EXPECT_EQ("Importing Outlook contacts", window.text);
    EXPECT_EQ(main_.m_hWnd, window.owner);
    EXPECT_EQ(WS_POPUP | WS_CAPTION, window.style & (WS_POPUP | WS_CAPTION | WS_SYSMENU));
    EXPECT_TRUE(window.ex_style & WS_EX_DLGMODALFRAME);
    EXPECT_EQ(popup.m_hWnd, ::GetForegroundWindow());
    EXPECT_TRUE(main_.IsWindowEnabled());  // not modal: the main window stays usable

    // The message font is 12 high and 5 wide a character: see the layout test.
    EXPECT_EQ(410, window.client_rect.right);
    EXPECT_EQ(96, window.client_rect.bottom);
    const CRect main_rect = Snapshot(main_.m_hWnd).window_rect;
    const CRect rect = window.window_rect;
    EXPECT_NEAR(main_rect.CenterPoint().x, rect.CenterPoint().x, 1);
    EXPECT_NEAR(main_rect.CenterPoint().y, rect.CenterPoint().y, 1);

    CWnd* text = popup.GetDlgItem(11);
    CWnd* bar = popup.GetDlgItem(12);
    ASSERT_NE(nullptr, text);
    ASSERT_NE(nullptr, bar);
    EXPECT_EQ(CRect(10, 10, 400, 58), ChildRect(popup, *text));
    EXPECT_TRUE(Snapshot(*bar).style & PBS_SMOOTH);
    EXPECT_EQ(CRect(10, 70, 332, 84), ChildRect(popup, *bar));
    EXPECT_GT(kt::ui::LiveGdiObjects(), objects_before);
  }
  EXPECT_FALSE(::IsWindow(popup_hwnd));
  EXPECT_EQ(objects_before, kt::ui::LiveGdiObjects());  // the font went with it
}

TEST_F(ProgressPopupTest, TheConsolesSequenceStepsTheBarAndWrapsPastTheEnd) {
  CProgressPopup popup;
  ASSERT_EQ(1, popup.Create(nullptr, "Removing parties", 0));
  popup.SetRange(0, 3, 1);
  popup.SetText("%s", "Removing parties");
  EXPECT_EQ("Removing parties", ui().Text(popup, 11));
  HWND bar = ::GetDlgItem(popup, 12);
  EXPECT_FALSE(::GetWindowLongA(bar, GWL_STYLE) & PBS_SMOOTH);
  PBRANGE range{};
  ::SendMessageA(bar, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
  EXPECT_EQ(0, range.iLow);
  EXPECT_EQ(3, range.iHigh);

  std::vector<int> positions;
  std::vector<int> bar_positions;
  for (int i = 0; i < 4; ++i) {
    positions.push_back(popup.StepIt());
    bar_positions.push_back(static_cast<int>(::SendMessageA(bar, PBM_GETPOS, 0, 0)));
  }
  EXPECT_EQ((std::vector<int>{1, 2, 3, 1}), positions);
  EXPECT_EQ(positions, bar_positions);

  popup.SetText("Removing %d of %d", 2, 7);
  EXPECT_EQ("Removing 2 of 7", ui().Text(popup, 11));
}

TEST_F(ProgressPopupTest, ALongTextStaysOnOneLineInsideTheWindow) {
  CProgressPopup popup;
  ASSERT_EQ(1, popup.Create(nullptr, "Importing ACT! contacts", 1));
  popup.SetText("%s", std::string(700, 'W').c_str());
  EXPECT_EQ(std::string(511, 'W'), ui().Text(popup, 11));  // the 512-byte buffer

  HWND text = ::GetDlgItem(popup, 11);
  kt::ui::ClearDrawnOps(text);
  ::InvalidateRect(text, nullptr, TRUE);
  ui().RunUntilIdle();
  bool drawn = false;
  for (const auto& op : kt::ui::DrawnOps(text)) {
    if (op.kind != "text") continue;
    drawn = true;
    EXPECT_EQ(std::string::npos, op.text.find('\n'));
    EXPECT_EQ(op.font_height, op.rect.bottom - op.rect.top);
  }
  EXPECT_TRUE(drawn);
  RECT text_rect{};
  ::GetWindowRect(text, &text_rect);
  RECT window_rect{};
  popup.GetWindowRect(&window_rect);
  EXPECT_LT(text_rect.right, window_rect.right);  // cut at the window's edge
}

TEST_F(ProgressPopupTest, TheBackgroundIsErasedWithTheButtonFaceColour) {
  CProgressPopup popup;
  ASSERT_EQ(1, popup.Create(nullptr, "Removing parties", 1));
  kt::ui::ClearDrawnOps(popup);
  HDC dc = ::GetDC(popup);
  EXPECT_EQ(TRUE, popup.SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc)));
  ::ReleaseDC(popup, dc);
  bool filled = false;
  for (const auto& op : kt::ui::DrawnOps(popup)) {
    if (op.kind == "fill" && op.color == ::GetSysColor(COLOR_BTNFACE) &&
        CRect(op.rect) == CRect(0, 0, 410, 96)) {
      filled = true;
    }
  }
  EXPECT_TRUE(filled);
}

// A pop-up whose window fails in WM_CREATE.
class CRefusedPopup : public CProgressPopup {
 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    return message == WM_CREATE ? -1 : CProgressPopup::WindowProc(message, wParam, lParam);
  }
};

TEST_F(ProgressPopupTest, WithoutAWindowEveryCallDoesNothing) {
  // Never created.
  CProgressPopup idle;
  idle.SetRange(0, 10, 1);
  idle.SetText("Removing %d", 1);
  idle.PumpMessages();
  EXPECT_EQ(0, idle.StepIt());
  EXPECT_EQ(nullptr, idle.m_hWnd);

  // Its window refused to be made.
  const auto windows_before = kt::ui::ListWindows();
  CRefusedPopup failed;
  EXPECT_EQ(0, failed.Create(nullptr, "Removing parties", 1));
  EXPECT_EQ(nullptr, failed.m_hWnd);
  EXPECT_EQ(windows_before, kt::ui::ListWindows());
  failed.SetRange(0, 3, 1);
  failed.SetText("Removing %d", 1);
  EXPECT_EQ(0, failed.StepIt());
}

// Records the messages it is sent or posted.
class CRecorderWnd : public CWnd {
 public:
  std::vector<UINT> m_seen;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message >= WM_USER) m_seen.push_back(message);
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

TEST_F(ProgressPopupTest, PumpingRunsWaitingMessagesAndLeavesAQuitForTheCallersLoop) {
  CProgressPopup popup;
  ASSERT_EQ(1, popup.Create(nullptr, "Removing parties", 1));
  CRecorderWnd panel;
  ASSERT_TRUE(panel.CreateEx(0, "Static", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  ui().RunUntilIdle();

  panel.PostMessage(WM_USER + 1);
  popup.PumpMessages();
  EXPECT_EQ(std::vector<UINT>{WM_USER + 1}, panel.m_seen);

  ::PostQuitMessage(3);
  popup.PumpMessages();
  MSG msg{};
  ASSERT_TRUE(::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(static_cast<UINT>(WM_QUIT), msg.message);
  EXPECT_EQ(3u, msg.wParam);
}

// Re-posts each message it handles, up to `limit`: a flood that never
// leaves the queue empty.
class CFloodWnd : public CWnd {
 public:
  int m_nHandled = 0;
  int m_nLimit = 0;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_USER + 2) {
      if (++m_nHandled < m_nLimit) PostMessage(WM_USER + 2);
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

// Offers the display its turn as a loop does; waits as the headless wait.
class BreathCount : public kt::ui::MessageWait {
 public:
  void Wait(std::unique_lock<std::mutex>& lock, std::condition_variable_any& changed, std::uint64_t deadline,
            const std::function<bool()>& ready, std::chrono::milliseconds poll) override {
    kt::ui::HeadlessMessageWait().Wait(lock, changed, deadline, ready, poll);
  }
  void Breathe() override { ++breaths; }
  int breaths = 0;
};

// A stream of messages that never empties the queue does not keep the
// caller's work: pumping returns with the flood still waiting, and it gave
// the display its turn first.
TEST_F(ProgressPopupTest, PumpingReturnsUnderAFloodAfterTheDisplaysTurn) {
  CProgressPopup popup;
  ASSERT_EQ(1, popup.Create(nullptr, "Removing parties", 1));
  CFloodWnd flood;
  ASSERT_TRUE(flood.CreateEx(0, "Static", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  ui().RunUntilIdle();
  flood.m_nLimit = 1'000'000;
  flood.PostMessage(WM_USER + 2);
  BreathCount breaths;
  kt::ui::MessageWait* previous = kt::ui::SetMessageWait(&breaths);
  popup.PumpMessages();
  kt::ui::SetMessageWait(previous);
  EXPECT_EQ(1, breaths.breaths);
  EXPECT_GT(flood.m_nHandled, 0);
  EXPECT_LT(flood.m_nHandled, flood.m_nLimit);
  MSG msg{};
  EXPECT_TRUE(::PeekMessageA(&msg, flood.m_hWnd, WM_USER + 2, WM_USER + 2, PM_NOREMOVE));
  flood.m_nLimit = 0;  // the next one ends it
  ui().RunUntilIdle();
  flood.DestroyWindow();
}

}  // namespace
