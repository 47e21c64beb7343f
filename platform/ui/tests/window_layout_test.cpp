// Deferred positioning and the frame arithmetic of the headless frame model.
#include "win32/window_layout.h"
#include "ui_test_root.h"

namespace {

class WindowLayoutTest : public UiTest {};

TEST_F(WindowLayoutTest, DeferredMovesHappenOnlyWhenTheQueueEnds) {
  HWND parent = CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                                nullptr, nullptr);
  HWND a = CreateWindowExA(0, "Static", "", WS_CHILD, 0, 0, 10, 10, parent, nullptr, nullptr, nullptr);
  HWND b = CreateWindowExA(0, "Static", "", WS_CHILD, 0, 0, 10, 10, parent, nullptr, nullptr, nullptr);
  // DeferWindowPos may return a different handle, so each result replaces q and only the last is
  // ended.
  HDWP q = BeginDeferWindowPos(2);
  ASSERT_NE(nullptr, q);
  q = DeferWindowPos(q, a, nullptr, 5, 6, 70, 80, SWP_NOZORDER);
  // SWP_NOMOVE: b keeps its position and only its size becomes 40 x 50.
  q = DeferWindowPos(q, b, nullptr, 0, 0, 40, 50, SWP_NOZORDER | SWP_NOMOVE);
  ASSERT_NE(nullptr, q);
  RECT r{};
  GetWindowRect(a, &r);
  EXPECT_EQ(10, r.right - r.left) << "nothing moves before the end";
  EXPECT_TRUE(EndDeferWindowPos(q));
  GetWindowRect(a, &r);
  // Converts both corners to the parent's coordinates: 5,6 to 5 + 70, 6 + 80.
  MapWindowPoints(nullptr, parent, reinterpret_cast<LPPOINT>(&r), 2);
  EXPECT_EQ(5, r.left);
  EXPECT_EQ(6, r.top);
  EXPECT_EQ(75, r.right);
  EXPECT_EQ(86, r.bottom);
  GetWindowRect(b, &r);
  EXPECT_EQ(40, r.right - r.left);
  EXPECT_EQ(50, r.bottom - r.top);

  // A window that is gone ends the queue; the moves queued before it are dropped.
  HDWP failing = DeferWindowPos(BeginDeferWindowPos(1), a, nullptr, 0, 0, 1, 1, SWP_NOZORDER);
  // b is destroyed after a was queued, so deferring b fails and returns null.
  DestroyWindow(b);
  EXPECT_EQ(nullptr, DeferWindowPos(failing, b, nullptr, 0, 0, 1, 1, SWP_NOZORDER));
  EXPECT_EQ(ERROR_INVALID_WINDOW_HANDLE, static_cast<long>(GetLastError()));
  // The failed queue is gone; ending null fails, and a keeps the 70-wide size from the first
  // queue.
  EXPECT_FALSE(EndDeferWindowPos(nullptr));
  GetWindowRect(a, &r);
  EXPECT_EQ(70, r.right - r.left);
}

TEST_F(WindowLayoutTest, AdjustWindowRectIsTheInverseOfTheClientArea) {
  const DWORD styles[] = {WS_POPUP,
                          WS_POPUP | WS_BORDER,
                          WS_POPUP | WS_THICKFRAME,
                          WS_POPUP | WS_BORDER | WS_THICKFRAME,
                          WS_OVERLAPPEDWINDOW,
                          WS_POPUP | WS_CAPTION | WS_SYSMENU};
  for (DWORD style : styles) {
    HWND w = CreateWindowExA(0, "Static", "", style, 50, 60, 300, 200, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, w);
    RECT client{};
    GetClientRect(w, &client);
    POINT origin{0, 0};
    ClientToScreen(w, &origin);
    // Client area in screen coordinates; AdjustWindowRectEx must grow it to exactly the window
    // rectangle for each style, with no menu and no extended style.
    RECT r{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
    ASSERT_TRUE(AdjustWindowRectEx(&r, style, FALSE, 0));
    RECT window{};
    GetWindowRect(w, &window);
    EXPECT_EQ(window.left, r.left) << std::hex << style;
    EXPECT_EQ(window.top, r.top) << std::hex << style;
    EXPECT_EQ(window.right, r.right) << std::hex << style;
    EXPECT_EQ(window.bottom, r.bottom) << std::hex << style;
    DestroyWindow(w);
  }
  // A null rectangle is refused.
  EXPECT_FALSE(AdjustWindowRect(nullptr, WS_POPUP, FALSE));
}

}  // namespace
