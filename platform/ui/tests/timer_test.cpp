// Timers on the fake clock: order, coalescing, priority below posted
// messages, a handler that takes long, killing and restarting.
#include <vector>

#include "ui_test_root.h"

namespace {

// Ids of timers handled by TimerProc in arrival order, with 0 recording a kPosted message; cleared
// in SetUp.
std::vector<UINT_PTR> g_fired;
kt::clock::FakeClock* g_clock_in_handler = nullptr;  // set: the first WM_TIMER takes 550 ms
constexpr UINT kPosted = WM_USER + 5;

LRESULT CALLBACK TimerProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_TIMER) {
    g_fired.push_back(static_cast<UINT_PTR>(wparam));
    // std::exchange clears the pointer before advancing, so only the first WM_TIMER takes 550 ms
    // and later ones return at once.
    if (g_clock_in_handler) std::exchange(g_clock_in_handler, nullptr)->Advance(550);
    return 0;
  }
  if (msg == kPosted) {
    g_fired.push_back(0);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wparam, lparam);
}

class TimerTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    WNDCLASSA wc{};
    wc.lpfnWndProc = &TimerProc;
    wc.lpszClassName = "KtTimers";
    RegisterClassA(&wc);
    g_fired.clear();
    window_ =
        CreateWindowExA(0, "KtTimers", "Timers", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  }
  HWND window_ = nullptr;
};

TEST_F(TimerTest, DueTimersComeEarliestFirstAndTiesInTheOrderTheyWereSet) {
  // For a window, SetTimer returns the id passed in, here 1.
  EXPECT_EQ(1u, SetTimer(window_, 1, 300, nullptr));
  SetTimer(window_, 2, 200, nullptr);
  SetTimer(window_, 3, 200, nullptr);
  // At 199 ms nothing is due yet: timers 2 and 3 are due at 200.
  ui().clock().Advance(199);
  ui().RunUntilIdle();
  EXPECT_TRUE(g_fired.empty());
  // Now at 300 ms all three are due: 2 and 3 (due at 200) in the order set, then 1 (due at 300).
  ui().clock().Advance(101);
  ui().RunUntilIdle();
  EXPECT_EQ((std::vector<UINT_PTR>{2, 3, 1}), g_fired);
}

TEST_F(TimerTest, ALateTimerComesOnceAndIsDueAgainAPeriodAfterItWasTaken) {
  SetTimer(window_, 1, 100, nullptr);
  ui().clock().Advance(1000);  // ten periods pass while nobody takes messages
  ui().RunUntilIdle();
  // Ten missed periods give one WM_TIMER, not ten.
  EXPECT_EQ(std::vector<UINT_PTR>{1}, g_fired);
  // The next expiry counts from when it was taken (1000), so at 1099 it is not due and at 1100 it
  // is.
  ui().clock().Advance(99);
  ui().RunUntilIdle();
  EXPECT_EQ(1u, g_fired.size());
  ui().clock().Advance(1);
  ui().RunUntilIdle();
  EXPECT_EQ(2u, g_fired.size());
}

TEST_F(TimerTest, TheHarnessStopsAtEachExpiryAsAWaitingLoopWould) {
  SetTimer(window_, 1, 100, nullptr);
  SetTimer(window_, 2, 250, nullptr);
  // Unlike clock().Advance, this runs messages at each expiry on the way: timer 1 fires at 100,
  // 200 .. 1000 (10 times) and timer 2 at 250, 500, 750, 1000 (4 times).
  ui().Advance(1000);
  EXPECT_EQ(10, std::count(g_fired.begin(), g_fired.end(), 1u));
  EXPECT_EQ(4, std::count(g_fired.begin(), g_fired.end(), 2u));
}

TEST_F(TimerTest, PostedMessagesComeBeforeADueTimer) {
  SetTimer(window_, 1, 100, nullptr);
  ui().clock().Advance(100);
  PostMessageA(window_, kPosted, 0, 0);
  MSG msg;
  // Both are ready at once; the posted message is removed first although the timer fell due before
  // it was posted.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(kPosted, msg.message);
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(static_cast<UINT>(WM_TIMER), msg.message);
  EXPECT_EQ(1u, msg.wParam);
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(TimerTest, AHandlerThatTakesLongGetsOneMoreTimerNotOnePerPeriodItMissed) {
  SetTimer(window_, 1, 100, nullptr);
  g_clock_in_handler = &ui().clock();
  ui().clock().Advance(100);
  ui().RunUntilIdle();  // the first handler runs from 100 to 650
  // The second entry comes at 650: by then the timer is overdue, so it fires once more and is next
  // due at 750.
  EXPECT_EQ((std::vector<UINT_PTR>{1, 1}), g_fired);
  ui().clock().Advance(99);
  ui().RunUntilIdle();
  EXPECT_EQ(2u, g_fired.size()) << "due again 100 ms after it was last taken (650)";
}

TEST_F(TimerTest, KillingDropsADueTimerAndSettingAgainRestartsIt) {
  SetTimer(window_, 1, 100, nullptr);
  ui().clock().Advance(100);
  // KillTimer drops a timer even after it fell due; the second kill finds none and returns FALSE.
  EXPECT_TRUE(KillTimer(window_, 1));
  EXPECT_FALSE(KillTimer(window_, 1));
  ui().RunUntilIdle();
  EXPECT_TRUE(g_fired.empty());
  SetTimer(window_, 2, 100, nullptr);
  ui().clock().Advance(60);
  SetTimer(window_, 2, 100, nullptr);  // restarted: due 100 ms from now
  ui().clock().Advance(60);
  ui().RunUntilIdle();
  EXPECT_TRUE(g_fired.empty());
  // 40 more ms reach 160, exactly 100 after the restart at 60.
  ui().clock().Advance(40);
  ui().RunUntilIdle();
  EXPECT_EQ(std::vector<UINT_PTR>{2}, g_fired);
}

std::vector<UINT_PTR> g_thread_timers;
// Procedure for thread timers: it gets a null window and the id SetTimer returned.
void CALLBACK OnThreadTimer(HWND hwnd, UINT msg, UINT_PTR id, DWORD) {
  EXPECT_EQ(nullptr, hwnd);
  EXPECT_EQ(static_cast<UINT>(WM_TIMER), msg);
  g_thread_timers.push_back(id);
}

TEST_F(TimerTest, AThreadTimerGetsAFreshIdAndRunsItsProcedure) {
  g_thread_timers.clear();
  // With no window the id argument 0 is not used; a nonzero id is returned, and a second call must
  // get a different one.
  UINT_PTR id = SetTimer(nullptr, 0, 500, &OnThreadTimer);
  ASSERT_NE(0u, id);
  EXPECT_NE(id, SetTimer(nullptr, 0, 500, &OnThreadTimer));
  // Both 500 ms timers fire inside the harness's Advance, the first one set first.
  ui().Advance(500);
  EXPECT_EQ(2u, g_thread_timers.size());
  EXPECT_EQ(id, g_thread_timers.front());
  // The value names no live window, so SetTimer returns 0.
  EXPECT_EQ(0u, SetTimer(kt::ui::HwndFromValue(0x00000123), 1, 100, nullptr)) << "no timer for a dead window";
}

}  // namespace
