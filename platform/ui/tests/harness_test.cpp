// The harness itself: waiting for other threads, keys with modifiers, and
// what it leaves behind.
#include <latch>
#include <thread>
#include <vector>

#include "ui_test_root.h"
#include "win32/controls.h"

namespace {

// Messages SeenProc has recorded. SetUp empties it so each test starts with none.
std::vector<UINT> g_seen;

LRESULT CALLBACK SeenProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  // Only WM_USER, WM_SYSCOMMAND and WM_CLOSE are recorded. Every message still reaches
  // DefWindowProcA, which turns Alt+F4's system command into WM_CLOSE and then destroys the
  // window.
  if (msg == WM_USER || msg == WM_SYSCOMMAND || msg == WM_CLOSE) g_seen.push_back(msg);
  return DefWindowProcA(hwnd, msg, wparam, lparam);
}

class HarnessTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    g_seen.clear();
    WNDCLASSA wc{};
    wc.lpfnWndProc = &SeenProc;
    wc.lpszClassName = "KtSeen";
    RegisterClassA(&wc);
    window_ = CreateWindowExA(0, "KtSeen", "Seen", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100, nullptr,
                              nullptr, nullptr, nullptr);
  }
  HWND window_ = nullptr;
};

TEST_F(HarnessTest, RunUntilWaitsForWhatAnotherThreadPosts) {
  std::latch go(1);
  std::thread worker([&] {
    go.wait();
    PostMessageA(window_, WM_USER, 0, 0);
  });
  go.count_down();
  // The worker may post before or after RunUntil starts pumping. Either way the predicate turns
  // true once the WM_USER message is dispatched to SeenProc.
  EXPECT_TRUE(ui().RunUntil([] { return !g_seen.empty(); }));
  worker.join();
  // With nothing more posted, RunUntil gives up after 20 ms and returns false.
  EXPECT_FALSE(ui().RunUntil([] { return g_seen.size() > 1; }, std::chrono::milliseconds(20)));
}

TEST_F(HarnessTest, AltF4ClosesTheTopLevelWindowThroughItsSystemCommand) {
  EXPECT_TRUE(ui().PressKey(VK_F4, {VK_MENU}));
  EXPECT_EQ((std::vector<UINT>{WM_SYSCOMMAND, WM_CLOSE}), g_seen);
  EXPECT_FALSE(IsWindow(window_));
  EXPECT_FALSE(GetKeyState(VK_MENU) & 0x8000) << "the modifier is let go";
}

TEST_F(HarnessTest, AtItsEndUnusedScriptFailsAndItsWindowsAndTimersGo) {
  std::vector<std::string> failures;
  HWND left;
  {
    // The inner harness reports failures through this callback instead of failing the test. That
    // lets the test read back what its destructor reports about the unused ExpectBox.
    kt::ui::Harness inner([&](const std::string& m) { failures.push_back(m); });
    inner.script().ExpectBox("Log In", "You are logged in", IDOK);
    left = CreateWindowExA(0, "KtSeen", "Left", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    SetTimer(window_, 1, 10, nullptr);
  }
  ASSERT_EQ(1u, failures.size());
  EXPECT_NE(std::string::npos, failures[0].find("You are logged in"));
  EXPECT_FALSE(IsWindow(left));
  EXPECT_TRUE(IsWindow(window_)) << "made before the inner harness";
  ui().Advance(100);
  EXPECT_TRUE(g_seen.empty());
}

}  // namespace
