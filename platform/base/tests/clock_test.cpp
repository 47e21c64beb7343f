#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <atomic>
#include <future>
#include <thread>

#include "win32/clock.h"
#include "win32/fake_clock.h"
#include "win32/handles.h"
#include "win32/sync.h"

namespace {

using kt::clock::FakeClock;
using kt::clock::ScopedClock;
using namespace std::chrono_literals;

TEST(FakeClockTest, ATenSecondWaitTimesOutOnlyWhenTheClockPassesItsDeadline) {
  FakeClock fake;
  ScopedClock use(fake);
  HANDLE events[2] = {CreateEventA(nullptr, TRUE, FALSE, nullptr),
                      CreateEventA(nullptr, FALSE, FALSE, nullptr)};
  auto waited =
      std::async(std::launch::async, [&] { return WaitForMultipleObjects(2, events, FALSE, 10000); });
  ASSERT_TRUE(fake.WaitForWaiters(1));
  fake.Advance(9999);
  EXPECT_EQ(1u, fake.Waiters());
  fake.Advance(1);
  EXPECT_EQ(WAIT_TIMEOUT, waited.get());

  // An event set before the deadline ends the wait without any time passing.
  auto second = std::async(std::launch::async, [&] { return WaitForSingleObject(events[1], 10000); });
  ASSERT_TRUE(fake.WaitForWaiters(1));
  SetEvent(events[1]);
  EXPECT_EQ(WAIT_OBJECT_0, second.get());
  for (HANDLE h : events) CloseHandle(h);
}

// A timed wait on the thread that moves the clock: another thread may end it
// in real time; when none does within the grace, the clock moves on to its
// deadline (no one else would) and other waiters whose deadline passed wake.
TEST(FakeClockTest, AWaitOnTheDriverThreadMovesTheClockWhenNothingEndsIt) {
  FakeClock fake;
  ScopedClock use(fake);
  fake.SetDriverThread(std::this_thread::get_id(), 50ms);
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  auto other = std::async(std::launch::async, [&] { return WaitForSingleObject(event, 3000); });
  ASSERT_TRUE(fake.WaitForWaiters(1));
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(event, 5000));
  EXPECT_EQ(5000u, fake.Ticks());
  EXPECT_EQ(WAIT_TIMEOUT, other.get());

  // Set by another thread in time: no time passes.
  auto setter = std::async(std::launch::async, [&] {
    fake.WaitForWaiters(1);
    SetEvent(event);
  });
  fake.SetDriverThread(std::this_thread::get_id(), 20s);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(event, 5000));
  setter.get();
  EXPECT_EQ(5000u, fake.Ticks());
  CloseHandle(event);
}

TEST(FakeClockTest, WaitForDeadlineFindsThePauseOfThatLengthOnly) {
  FakeClock fake;
  ScopedClock use(fake);
  auto heartbeat = std::async(std::launch::async, [] { Sleep(90000); });
  ASSERT_TRUE(fake.WaitForWaiters(1));
  // Another waiter is there, but not the one asked for.
  EXPECT_FALSE(fake.WaitForDeadline(fake.Ticks() + 10000, 50ms));
  auto retry = std::async(std::launch::async, [] { Sleep(10000); });
  ASSERT_TRUE(fake.WaitForDeadline(fake.Ticks() + 10000));
  fake.Advance(10000);
  retry.get();
  fake.Advance(80000);
  heartbeat.get();
}

TEST(FakeClockTest, SleepLastsUntilTheTestAdvancesTheClock) {
  FakeClock fake;
  ScopedClock use(fake);
  std::atomic<bool> woke{false};
  std::thread sleeper([&] {
    Sleep(10000);
    woke = true;
  });
  ASSERT_TRUE(fake.WaitForWaiters(1));
  fake.Advance(9999);
  EXPECT_FALSE(woke);
  fake.Advance(1);
  sleeper.join();
  EXPECT_TRUE(woke);
  EXPECT_EQ(std::vector<std::uint64_t>{10000}, fake.Pauses());
}

TEST(FakeClockTest, AutoAdvanceLetsPausesOnTheTestThreadPassAtOnce) {
  FakeClock fake;
  ScopedClock use(fake);
  fake.SetAutoAdvance(true);
  const DWORD before = GetTickCount();
  Sleep(5000);
  Sleep(1000);
  EXPECT_EQ(before + 6000, GetTickCount());
  EXPECT_EQ((std::vector<std::uint64_t>{5000, 1000}), fake.Pauses());
}

TEST(FakeClockTest, TimeLocalTimeAndTicksFollowTheInstalledClock) {
  setenv("TZ", "UTC", 1);
  tzset();
  FakeClock fake;  // 2020-01-01 00:00:00 UTC, tick 0
  {
    ScopedClock use(fake);
    fake.Advance(90500);
    EXPECT_EQ(1577836890, kt::clock::Time());
    EXPECT_EQ(90500u, GetTickCount());
    SYSTEMTIME st{};
    GetLocalTime(&st);
    EXPECT_EQ(2020, st.wYear);
    EXPECT_EQ(1, st.wMonth);
    EXPECT_EQ(1, st.wDay);
    EXPECT_EQ(0, st.wHour);
    EXPECT_EQ(1, st.wMinute);
    EXPECT_EQ(30, st.wSecond);
    EXPECT_EQ(500, st.wMilliseconds);
  }
  // Restored: the real clock again.
  EXPECT_GT(kt::clock::Time(), 1577836890 + 86400);
  unsetenv("TZ");
  tzset();
}

}  // namespace
