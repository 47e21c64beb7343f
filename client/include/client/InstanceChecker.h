// Single-instance machinery: the named block QV_INSTANCE_MAPPING in which the
// running client (the primary copy) publishes its main window's handle for
// every other process, and the named mutex that a second copy waits on while
// a primary copy is still starting.
//
//   primary:  checker.LockInstanceMutex();  ... create the main window ...
//             checker.PublishMainWindow();  // also releases the lock
//   second:   checker.LockInstanceMutex();
//             if (checker.IsAnotherInstanceRunning())
//               HWND primary = checker.ActivateRunningInstance();
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "afx/afx_types.h"
#include "win32/window.h"
#include "win32/wintypes.h"

namespace kt::client {

// The named mutex the client's checker uses.
inline constexpr char kInstanceMutexName[] = "Tessaroval App";

// How long PublishMainWindow waits for the block of a copy that is being
// replaced (after "-r") to go away, and how often it looks. After the wait
// a timer of the window to publish keeps looking at the same pace.
inline constexpr DWORD kPublishWaitMs = 10'000;
inline constexpr DWORD kPublishPollMs = 250;
// The id of that timer on the window (its procedure is the checker's own).
inline constexpr UINT_PTR kPublishRetryTimer = 0x5B1;
// How long, all told, a copy waits while another copy's block stays (the
// copy a take-over replaces still runs): then it gives up and hands over to
// the running copy, rather than run on unpublished beside it.
inline constexpr DWORD kPublishGiveUpMs = 60'000;

// Closes this process's handle to the block (held from a successful
// publication until the process ends); the block goes once no process holds it.
void ReleaseInstanceMapping();

}  // namespace kt::client

class CInstanceChecker : public CObject {
 public:
  // Opens or creates the named mutex (not owned) and the in-process guard.
  explicit CInstanceChecker(LPCSTR mutex_name);
  // Releases a lock still held and closes both mutexes.
  ~CInstanceChecker() override;
  CInstanceChecker(const CInstanceChecker&) = delete;
  CInstanceChecker& operator=(const CInstanceChecker&) = delete;

  // Takes the named mutex, waiting without a limit.
  void LockInstanceMutex();
  // What a copy that is to become the primary found while it waited to own
  // the single instance.
  enum class Ownership { kOwned, kAnotherPublished, kGaveUp };
  // Called with the lock held, before the main window exists. While another
  // copy's block is there (the copy a take-over replaces has not ended yet:
  // it may be asking whether to end its conference), the lock is released
  // (later copies go to the running copy meanwhile) and this copy waits,
  // with no window, looking every kPublishPollMs under the named mutex:
  // kOwned, with the lock held again, once the block has gone;
  // kAnotherPublished when another copy published in place of the one it
  // waited for; kGaveUp after the give-up time. kOwned at once, the lock
  // kept, when there is no block.
  Ownership WaitToOwnInstance();
  // Creates the block and stores GetWindowToPublish() in it, then releases
  // the lock. While a replaced copy's block is still there it waits up to
  // the publish wait for it to go; when it stays, nothing is published yet,
  // the lock is released all the same (later copies must not wait for this
  // one to end), a timer of that window keeps trying until the block has
  // gone, and the answer is FALSE. Each of the timer's tries looks and
  // creates under the named mutex, so that a copy starting meanwhile, which
  // holds it from its own look until its publication, is either found or
  // finds this one. The timer gives up (GaveUp()) once another copy has
  // published in place of the one it waited for, or after the give-up time.
  // Exactly one copy is ever published: a block another copy made first is
  // never taken over.
  BOOL PublishMainWindow();
  // Whether this checker's window is published now.
  bool Published() const;
  // Whether the publication was given up: another copy's block stayed for
  // the give-up time, or another copy published instead of the one it waited
  // for.
  bool GaveUp() const { return gave_up_.load(); }
  // How long WaitToOwnInstance waits, and the publication keeps trying, in
  // all (kPublishGiveUpMs unless set).
  void SetGiveUpAfter(DWORD ms) { give_up_ms_ = ms; }
  // Takes the window out of the block (the window is going): the block goes
  // once no process holds it, and a retry still running stops.
  void WithdrawPublication();
  // How long PublishMainWindow waits (kPublishWaitMs unless set).
  void SetPublishWait(DWORD ms) { publish_wait_ms_ = ms; }
  // TRUE when a running copy's block can be opened.
  BOOL IsAnotherInstanceRunning();
  // The handle in the block; NULL when there is no block. The window is
  // another process's: only that process can raise it, so the caller asks it
  // to (BringToFront) rather than raise it from here.
  HWND ActivateRunningInstance();

  virtual std::string GetMappingName();
  // The calling thread's main window as the class library knows it.
  virtual HWND GetWindowToPublish();

  bool HoldsLock() const { return locked_; }
  // Releases the named mutex when this checker holds it.
  void ReleaseLock();

  // The retry timer's procedure (on the window's thread).
  static void CALLBACK RetryPublication(HWND hwnd, UINT msg, UINT_PTR id, DWORD ticks);

 private:
  // One attempt without waiting: true when this checker's window is published.
  bool TryPublish(const std::string& name);
  // One try of the retry timer.
  enum class Retry { kWaiting, kPublished, kAnotherPublished, kGiveUp };
  Retry RetryOnce();
  // The window value the block `name` holds.
  enum class BlockRead { kNoBlock, kNoView, kRead };
  BlockRead ReadBlock(const std::string& name, DWORD& value);
  void StopRetrying();

  HANDLE guard_ = nullptr;  // serialises this process's reads and writes of the value
  HANDLE named_ = nullptr;
  bool locked_ = false;
  DWORD publish_wait_ms_ = kt::client::kPublishWaitMs;
  DWORD give_up_ms_ = kt::client::kPublishGiveUpMs;
  // Set by PublishMainWindow and WaitToOwnInstance: when the wait began
  // (clock ticks) and the window value of the block it waits to go.
  std::uint64_t publish_started_ = 0;
  DWORD waited_for_ = 0;
  std::atomic<bool> gave_up_{false};
};
