/*
 * Checks the event, mutex, thread and critical-section calls against the Win32 behaviour they
 * copy: manual versus auto reset, which index a wait-any takes, the codes left in GetLastError on
 * failure, recursive and abandoned mutex ownership, mutexes shared by name, suspended threads and
 * mutual exclusion. Each test runs under KtTestRoot, whose run() folder holds the files that named
 * objects create. One test checks the modes of those files and that no object name reaches outside
 * that folder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <future>
#include <set>
#include <thread>

#include "kt_test_root.h"
#include "win32/sync.h"
#include "win32/thread.h"

namespace {

namespace fs = std::filesystem;

class SyncTest : public KtTestRoot {};

// A manual-reset event stays signalled through a zero-timeout wait. An auto-reset event is
// consumed by that wait, so the second wait times out. ResetEvent clears both kinds.
TEST_F(SyncTest, ManualResetEventsStaySetAutoResetEventsReleaseOneWait) {
  struct Case {
    BOOL manual;
    DWORD second_wait;
  } cases[] = {{TRUE, WAIT_OBJECT_0}, {FALSE, WAIT_TIMEOUT}};
  for (const Case& c : cases) {
    HANDLE e = CreateEventA(nullptr, c.manual, TRUE, nullptr);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(e, 0));
    EXPECT_EQ(c.second_wait, WaitForSingleObject(e, 0));
    ResetEvent(e);
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(e, 0));
    CloseHandle(e);
  }
}

// With e[1] and e[2] both set, a wait-any returns index 1, the lowest. Because these are
// auto-reset events, only e[1] is consumed, so the next wait returns 2 and the third finds
// nothing.
TEST_F(SyncTest, WaitForAnyTakesOnlyTheLowestSignalledIndex) {
  HANDLE e[3];
  for (HANDLE& h : e) h = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  SetEvent(e[2]);
  SetEvent(e[1]);
  EXPECT_EQ(WAIT_OBJECT_0 + 1, WaitForMultipleObjects(3, e, FALSE, 0));
  EXPECT_EQ(WAIT_OBJECT_0 + 2, WaitForMultipleObjects(3, e, FALSE, 0));
  EXPECT_EQ(WAIT_TIMEOUT, WaitForMultipleObjects(3, e, FALSE, 0));

  // A waiter blocked without a time limit wakes when another thread sets one.
  auto waited = std::async(std::launch::async, [&] { return WaitForMultipleObjects(3, e, FALSE, INFINITE); });
  // Setting e[0] from this thread releases the async waiter blocked with INFINITE. get() joins it,
  // so the handles are still open while it waits.
  SetEvent(e[0]);
  EXPECT_EQ(WAIT_OBJECT_0, waited.get());
  for (HANDLE h : e) CloseHandle(h);
}

// This wait-all fails with ERROR_NOT_SUPPORTED and a count of zero fails with
// ERROR_INVALID_PARAMETER. A second CloseHandle, or any wait on a closed handle, gives
// ERROR_INVALID_HANDLE. A named event is refused.
TEST_F(SyncTest, BadWaitsAndClosesFailWithTheirCodes) {
  HANDLE e = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE two[2] = {e, e};
  EXPECT_EQ(WAIT_FAILED, WaitForMultipleObjects(2, two, TRUE, 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_SUPPORTED), GetLastError());
  EXPECT_EQ(WAIT_FAILED, WaitForMultipleObjects(0, two, FALSE, 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
  EXPECT_TRUE(CloseHandle(e));
  EXPECT_FALSE(CloseHandle(e));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
  EXPECT_EQ(WAIT_FAILED, WaitForSingleObject(e, 0));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
  EXPECT_EQ(nullptr, CreateEventA(nullptr, TRUE, FALSE, "shared"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_SUPPORTED), GetLastError());
}

TEST_F(SyncTest, AMutexIsRecursiveForItsOwnerAndClosedToOtherThreads) {
  HANDLE m = CreateMutexA(nullptr, TRUE, nullptr);
  ASSERT_NE(nullptr, m);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(m, 0));  // owned twice now
  // Runs a zero-timeout wait and then a release on a new thread. It returns the wait result and,
  // if the release failed, its error code, else 0.
  auto other = [m] {
    return std::async(std::launch::async,
                      [m] {
                        DWORD r = WaitForSingleObject(m, 0);
                        BOOL released = ReleaseMutex(m);
                        return std::make_pair(r, released ? 0u : GetLastError());
                      })
        .get();
  };
  // The mutex is held twice by this thread, so the other thread times out and its release fails
  // with ERROR_NOT_OWNER.
  EXPECT_EQ(std::make_pair(WAIT_TIMEOUT, static_cast<DWORD>(ERROR_NOT_OWNER)), other());
  EXPECT_TRUE(ReleaseMutex(m));
  // One release leaves one hold, so the mutex is still closed to other threads.
  EXPECT_EQ(WAIT_TIMEOUT, other().first);
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_EQ(std::make_pair(WAIT_OBJECT_0, 0u), other());  // taken and given back by the other thread
  // After the two releases this thread no longer owns the mutex, so a further release fails.
  EXPECT_FALSE(ReleaseMutex(m));
  CloseHandle(m);
}

// Takes the mutex and returns without releasing it, which leaves it abandoned when the thread
// ends.
DWORD WINAPI TakeAndReturn(LPVOID mutex) { return WaitForSingleObject(static_cast<HANDLE>(mutex), 0); }

TEST_F(SyncTest, AMutexWhoseOwnerThreadEndsIsAbandonedToTheNextWaiter) {
  HANDLE m = CreateMutexA(nullptr, FALSE, "Tessaroval App");
  HANDLE t = CreateThread(nullptr, 0, TakeAndReturn, m, 0, nullptr);
  ASSERT_NE(nullptr, t);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(t, INFINITE));
  // The first wait after the owner's thread ends receives WAIT_ABANDONED and also takes ownership.
  // That makes two holds in all, matched by the two releases.
  EXPECT_EQ(WAIT_ABANDONED, WaitForSingleObject(m, 0));  // owned by this thread now
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(m, 0));
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_TRUE(ReleaseMutex(m));
  CloseHandle(t);
  CloseHandle(m);
}

TEST_F(SyncTest, NamedMutexesOfOneNameAreOneLockThatExistsWhileHeld) {
  HANDLE first = CreateMutexA(nullptr, TRUE, "Tessaroval");
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), GetLastError());
  // Creating an existing name returns the same mutex with ERROR_ALREADY_EXISTS. The initial-owner
  // flag does not add a second hold, as the single release below shows.
  HANDLE second = CreateMutexA(nullptr, TRUE, "Tessaroval");  // must not block
  EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
  HANDLE opened = OpenMutexA(SYNCHRONIZE, FALSE, "Tessaroval");
  ASSERT_NE(nullptr, opened);
  EXPECT_EQ(WAIT_TIMEOUT,
            std::async(std::launch::async, [opened] { return WaitForSingleObject(opened, 0); }).get());
  EXPECT_TRUE(ReleaseMutex(second));  // the same mutex, owned once by this thread
  EXPECT_EQ(WAIT_OBJECT_0, std::async(std::launch::async, [opened] {
                             DWORD r = WaitForSingleObject(opened, 0);
                             ReleaseMutex(opened);
                             return r;
                           }).get());
  struct stat st {};
  ASSERT_EQ(0, stat(run().c_str(), &st));
  EXPECT_EQ(0700u, st.st_mode & 0777);
  for (const auto& entry : fs::directory_iterator(run())) {
    ASSERT_EQ(0, stat(entry.path().c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777) << entry.path();
  }
  for (HANDLE h : {first, second, opened}) CloseHandle(h);
  // Once every handle to the name is closed, the mutex no longer exists, so opening it fails with
  // ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(nullptr, OpenMutexA(SYNCHRONIZE, FALSE, "Tessaroval"));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), GetLastError());
}

// Names containing separators, dot segments, percent escapes, a drive prefix or a space each map
// to their own file directly inside run(). ERROR_SUCCESS on each create shows that no two names
// collided. Each entry must be a regular file, not a link.
TEST_F(SyncTest, ObjectNamesNeverLeaveTheRuntimeFolder) {
  const char* names[] = {"../../escaped", "a/b", "..", ".", "%2E%2E", "C:\\x", "_Add_Leg_Mutex_", "a b"};
  std::vector<HANDLE> handles;
  for (const char* name : names) {
    HANDLE h = CreateMutexA(nullptr, FALSE, name);
    ASSERT_NE(nullptr, h) << name;
    EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), GetLastError()) << name;  // no two names share a file
    handles.push_back(h);
  }
  std::set<fs::path> everything;
  for (const auto& entry : fs::recursive_directory_iterator(root_)) everything.insert(entry.path());
  for (const auto& path : everything) {
    EXPECT_TRUE(path == run() || path.parent_path() == run()) << path;
    EXPECT_TRUE(fs::is_directory(path) || fs::is_regular_file(fs::symlink_status(path))) << path;
  }
  // A 300-character name is refused with ERROR_FILENAME_EXCED_RANGE rather than producing an
  // overlong file name.
  EXPECT_EQ(nullptr, CreateMutexA(nullptr, FALSE, std::string(300, 'x').c_str()));
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE), GetLastError());
  for (HANDLE h : handles) CloseHandle(h);
}

DWORD WINAPI MarkRan(LPVOID flag) {
  static_cast<std::atomic<bool>*>(flag)->store(true);
  return 0;
}

TEST_F(SyncTest, ASuspendedThreadRunsOnlyAfterResume) {
  std::atomic<bool> ran{false};
  DWORD id = 0;
  HANDLE t = CreateThread(nullptr, 0, MarkRan, &ran, CREATE_SUSPENDED, &id);
  ASSERT_NE(nullptr, t);
  EXPECT_NE(0u, id);
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(t, 0));
  EXPECT_FALSE(ran);
  // ResumeThread returns the previous suspend count: 1 here, since the thread was created
  // suspended. On the finished thread it returns 0.
  EXPECT_EQ(1u, ResumeThread(t));
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(t, INFINITE));
  EXPECT_TRUE(ran);
  EXPECT_EQ(0u, ResumeThread(t));
  CloseHandle(t);
}

// Each worker enters the section twice before leaving twice, so recursion must not deadlock. The
// total of 40000 (2 threads × 20000) holds only if no two increments overlap.
TEST_F(SyncTest, ACriticalSectionIsRecursiveAndExclusive) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  long counter = 0;
  auto work = [&] {
    for (int i = 0; i < 20000; ++i) {
      EnterCriticalSection(&cs);
      EnterCriticalSection(&cs);
      ++counter;
      LeaveCriticalSection(&cs);
      LeaveCriticalSection(&cs);
    }
  };
  std::thread a(work), b(work);
  a.join();
  b.join();
  EXPECT_EQ(40000, counter);
  DeleteCriticalSection(&cs);
}

}  // namespace
