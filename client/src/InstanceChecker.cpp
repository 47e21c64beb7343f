/*
 * Keeps one primary copy of the program per session through a named file-mapping block that holds
 * the primary's main window handle as four bytes, low byte first, read and written under guard_. A
 * named mutex makes each starting copy decide in turn. PublishMainWindow waits for an old block to
 * go and then calls TryPublish; if that fails, a window timer calls RetryPublication, which runs
 * RetryOnce until the block is published, another copy's value appears or time runs out, and then
 * posts WM_FORCE_CLOSE. The published handle stays open in process globals until
 * ReleaseInstanceMapping runs or statics are destroyed. WaitToOwnInstance lets a copy with no
 * window wait for the running one to end.
 */
#include "client/InstanceChecker.h"

#include <cctype>
#include <cstring>
#include <mutex>

#include "afx/win_app.h"
#include "client/LogMessage.h"
#include "client/MainWindowMessages.h"
#include "qvshared/QvContracts.h"
#include "win32/clock.h"
#include "win32/filemapping.h"
#include "win32/messages.h"
#include "win32/sync.h"

namespace kt::client {
namespace {

// The process's one handle to the block it published, and the checker that
// published it.
std::mutex g_mapping_lock;
// The mapping is kept open here, so the named block lives at least as long as this process holds
// it.
HANDLE g_mapping = nullptr;
// Published compares against this; it is null whenever no mapping is held.
const CInstanceChecker* g_publisher = nullptr;

// The checker whose window's timer retries the publication, and that window.
std::mutex g_retry_lock;
// Set only after SetTimer succeeds, and cleared when the timer ends or by StopRetrying.
CInstanceChecker* g_retrying = nullptr;
HWND g_retry_window = nullptr;

// Its destructor releases the held mapping when statics are destroyed at process end.
struct MappingHolder {
  ~MappingHolder() { ReleaseInstanceMapping(); }
} g_mapping_holder;

// Closes any handle already held before taking the new one; passing null releases the block and
// clears the publisher.
void HoldMapping(HANDLE mapping, const CInstanceChecker* publisher) {
  std::lock_guard<std::mutex> lock(g_mapping_lock);
  if (g_mapping) CloseHandle(g_mapping);
  g_mapping = mapping;
  g_publisher = mapping ? publisher : nullptr;
}

// Only tells whether the block exists at the moment of the call; the handle is closed at once.
bool BlockExists(const std::string& name) {
  HANDLE existing = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name.c_str());
  if (!existing) return false;
  CloseHandle(existing);
  return true;
}

}  // namespace

void ReleaseInstanceMapping() { HoldMapping(nullptr, nullptr); }

}  // namespace kt::client

// guard_ is created without a name, while named_ is shared by every copy that passes the same
// name. Either handle can be null, and the methods check for that.
CInstanceChecker::CInstanceChecker(LPCSTR mutex_name)
    : guard_(CreateMutexA(nullptr, FALSE, nullptr)), named_(CreateMutexA(nullptr, FALSE, mutex_name)) {}

// The retry timer is stopped first, so its callback can no longer reach this checker once it is
// destroyed.
CInstanceChecker::~CInstanceChecker() {
  StopRetrying();
  ReleaseLock();
  if (named_) CloseHandle(named_);
  if (guard_) CloseHandle(guard_);
}

// Blocks until the named mutex is owned. An abandoned mutex counts as owned, since its last owner
// ended without releasing it.
void CInstanceChecker::LockInstanceMutex() {
  if (!named_ || locked_) return;
  const DWORD result = WaitForSingleObject(named_, INFINITE);
  locked_ = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
}

// Returns kOwned at once when there is no block. Otherwise it records the block's value, gives up
// the lock, and polls until the block is gone (kOwned, with the lock still held), its value
// changes (kAnotherPublished) or give_up_ms_ passes (kGaveUp).
CInstanceChecker::Ownership CInstanceChecker::WaitToOwnInstance() {
  const std::string name = GetMappingName();
  if (!kt::client::BlockExists(name)) return Ownership::kOwned;
  publish_started_ = kt::clock::Get().Ticks();
  waited_for_ = 0;
  ReadBlock(name, waited_for_);
  ReleaseLock();
  LogMessage(
      "The running copy has not ended yet: this copy waits for it with no window (WaitToOwnInstance())");
  while (true) {
    Sleep(kt::client::kPublishPollMs);
    // The look is one step under the named mutex: a copy that holds it is
    // deciding whether it is the primary, and goes first.
    bool mine = !named_;
    // A zero timeout never blocks. Without a named mutex, every round is treated as this copy's
    // turn.
    if (named_) {
      const DWORD taken = WaitForSingleObject(named_, 0);
      mine = locked_ = taken == WAIT_OBJECT_0 || taken == WAIT_ABANDONED;
    }
    if (mine) {
      DWORD value = 0;
      const BlockRead read = ReadBlock(name, value);
      if (read == BlockRead::kNoBlock) return Ownership::kOwned;
      ReleaseLock();
      // A block whose view failed, or whose value is unchanged, keeps the wait going.
      if (read == BlockRead::kRead && value != waited_for_) return Ownership::kAnotherPublished;
    }
    if (kt::clock::Get().Ticks() - publish_started_ >= give_up_ms_) return Ownership::kGaveUp;
  }
}

void CInstanceChecker::ReleaseLock() {
  if (!locked_) return;
  ReleaseMutex(named_);
  locked_ = false;
}

std::string CInstanceChecker::GetMappingName() {
  std::string guid = QV_INSTANCE_GUID;
  // Lower-casing makes every copy build the same name, whatever the case of the constant.
  for (char& c : guid) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return QV_INSTANCE_MAPPING_PREFIX + guid;
}

HWND CInstanceChecker::GetWindowToPublish() {
  CWnd* main = AfxGetMainWnd();
  return main ? main->GetSafeHwnd() : nullptr;
}

// Returns TRUE only when the block is published at once. FALSE means either the retry timer is
// running, or nothing is pending because there is no window or SetTimer failed.
BOOL CInstanceChecker::PublishMainWindow() {
  const std::string name = GetMappingName();
  publish_started_ = kt::clock::Get().Ticks();
  gave_up_.store(false);
  // A copy replaced after "-r" may still be ending: give it time to go.
  for (DWORD waited = 0; kt::client::BlockExists(name) && waited < publish_wait_ms_;
       waited += kt::client::kPublishPollMs) {
    Sleep(kt::client::kPublishPollMs);
  }
  if (TryPublish(name)) return TRUE;
  // The block waited for (read under the lock, so it is the replaced copy's):
  // another value later is another copy that published meanwhile.
  waited_for_ = 0;
  ReadBlock(name, waited_for_);
  // Later copies must not wait for this one: the lock goes now, and the
  // window's timer keeps trying until the other block has gone.
  ReleaseLock();
  const HWND window = GetWindowToPublish();
  if (window) {
    std::lock_guard<std::mutex> lock(kt::client::g_retry_lock);
    if (::SetTimer(window, kt::client::kPublishRetryTimer, kt::client::kPublishPollMs,
                   &CInstanceChecker::RetryPublication)) {
      kt::client::g_retrying = this;
      kt::client::g_retry_window = window;
      LogMessage(
          "Another copy's block is still there: the main window is published once it has gone "
          "(PublishMainWindow())");
    }
  }
  return FALSE;
}

// Checks, creates, writes and holds the block in one pass, then gives up the named lock.
// ERROR_ALREADY_EXISTS after creation means the block existed before, so only the copy that made
// it goes on to write.
bool CInstanceChecker::TryPublish(const std::string& name) {
  if (kt::client::BlockExists(name)) return false;
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                      QV_INSTANCE_MAPPING_SIZE, name.c_str());
  if (!mapping) return false;
  // Another copy published between the look and the creation: it is the primary.
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mapping);
    return false;
  }
  auto* view =
      static_cast<unsigned char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, QV_INSTANCE_MAPPING_SIZE));
  if (!view) {
    CloseHandle(mapping);
    return false;
  }
  const DWORD value = kt::ui::HwndToValue(GetWindowToPublish());
  WaitForSingleObject(guard_, INFINITE);
  // Value 0x00010203 is stored as the bytes 03 02 01 00; ReadBlock puts them back in the same
  // order.
  for (int i = 0; i < 4; ++i) view[i] = static_cast<unsigned char>(value >> (8 * i));
  ReleaseMutex(guard_);
  UnmapViewOfFile(view);
  // The handle goes to the process global, so the block outlives the unmapped view.
  kt::client::HoldMapping(mapping, this);
  ReleaseLock();
  return true;
}

// One timer tick. It follows the same steps as a round of WaitToOwnInstance but tries to publish
// instead. A busy mutex, or a block still holding the old value, leaves the result at kWaiting.
CInstanceChecker::Retry CInstanceChecker::RetryOnce() {
  const std::string name = GetMappingName();
  // The look and the creation are one step under the named mutex: a copy
  // that holds it is deciding whether it is the primary, and goes first.
  bool mine = !named_;
  if (named_) {
    const DWORD taken = WaitForSingleObject(named_, 0);
    mine = locked_ = taken == WAIT_OBJECT_0 || taken == WAIT_ABANDONED;
  }
  if (mine) {
    if (TryPublish(name)) return Retry::kPublished;
    DWORD value = 0;
    const bool another = ReadBlock(name, value) == BlockRead::kRead && value != waited_for_;
    ReleaseLock();
    if (another) return Retry::kAnotherPublished;
  }
  return kt::clock::Get().Ticks() - publish_started_ >= give_up_ms_ ? Retry::kGiveUp : Retry::kWaiting;
}

// Runs on the window's thread. A tick for another window, or one that comes with no checker
// registered, just stops its timer. Any result other than kWaiting stops the timer and clears both
// globals before logging.
void CALLBACK CInstanceChecker::RetryPublication(HWND hwnd, UINT, UINT_PTR, DWORD) {
  std::lock_guard<std::mutex> lock(kt::client::g_retry_lock);
  CInstanceChecker* checker = kt::client::g_retrying;
  if (!checker || kt::client::g_retry_window != hwnd) {
    ::KillTimer(hwnd, kt::client::kPublishRetryTimer);
    return;
  }
  const Retry result = checker->RetryOnce();
  if (result == Retry::kWaiting) return;
  ::KillTimer(hwnd, kt::client::kPublishRetryTimer);
  kt::client::g_retrying = nullptr;
  kt::client::g_retry_window = nullptr;
  if (result == Retry::kPublished) {
    LogMessage("The other copy's block has gone: the main window is published (RetryPublication())");
    return;
  }
  // Set both when another copy took over and when time ran out; in each case the main window is
  // then told to close.
  checker->gave_up_.store(true);
  if (result == Retry::kAnotherPublished) {
    LogMessage(
        "Another copy published its main window meanwhile: this copy hands over to it and ends "
        "(RetryPublication())");
  } else {
    LogMessage(
        "@E The other copy's block is still there after %lu s: this copy hands over to it and ends "
        "(RetryPublication())",
        static_cast<unsigned long>(checker->give_up_ms_ / 1000));
  }
  if (!::PostMessageA(hwnd, WM_FORCE_CLOSE, 0, 0)) {
    LogMessage("@E The main window could not be told to close (error %lu) (RetryPublication())",
               static_cast<unsigned long>(GetLastError()));
  }
}

// Only the checker that started the retry can stop it. IsWindow avoids killing a timer on a window
// that has already been destroyed.
void CInstanceChecker::StopRetrying() {
  std::lock_guard<std::mutex> lock(kt::client::g_retry_lock);
  if (kt::client::g_retrying != this) return;
  if (::IsWindow(kt::client::g_retry_window))
    ::KillTimer(kt::client::g_retry_window, kt::client::kPublishRetryTimer);
  kt::client::g_retrying = nullptr;
  kt::client::g_retry_window = nullptr;
}

bool CInstanceChecker::Published() const {
  std::lock_guard<std::mutex> lock(kt::client::g_mapping_lock);
  return kt::client::g_publisher == this;
}

// The mapping is released only when this checker published it, so a block held for another checker
// stays.
void CInstanceChecker::WithdrawPublication() {
  StopRetrying();
  if (Published()) kt::client::ReleaseInstanceMapping();
}

// Also TRUE when this process published the block itself, because the check is by name alone.
BOOL CInstanceChecker::IsAnotherInstanceRunning() {
  return kt::client::BlockExists(GetMappingName()) ? TRUE : FALSE;
}

// Returns kNoBlock when there is no mapping and kNoView when the mapping could not be viewed; in
// both cases value is left untouched. kRead decodes the four bytes low byte first.
CInstanceChecker::BlockRead CInstanceChecker::ReadBlock(const std::string& name, DWORD& value) {
  HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name.c_str());
  if (!mapping) return BlockRead::kNoBlock;
  auto* view = static_cast<const unsigned char*>(
      MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, QV_INSTANCE_MAPPING_SIZE));
  if (!view) {
    CloseHandle(mapping);
    return BlockRead::kNoView;
  }
  WaitForSingleObject(guard_, INFINITE);
  value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<DWORD>(view[i]) << (8 * i);
  ReleaseMutex(guard_);
  UnmapViewOfFile(view);
  CloseHandle(mapping);
  return BlockRead::kRead;
}

// Only returns the published handle; no window is activated here. It gives null when there is no
// block or no view, and a failed view also releases the named lock.
HWND CInstanceChecker::ActivateRunningInstance() {
  DWORD value = 0;
  const BlockRead read = ReadBlock(GetMappingName(), value);
  if (read == BlockRead::kNoView) ReleaseLock();
  if (read != BlockRead::kRead) return nullptr;
  return kt::ui::HwndFromValue(value);
}
