/*
 * Carries messages to windows of other processes over Unix sockets, one per slot in the runtime
 * folder. Post and Query connect, write one encoded request and block for the reply on the calling
 * thread. Send writes its request, then hands the connection to the link thread, which reads the
 * reply while the caller waits in AwaitSent. EnsureStarted claims a slot, listens on its socket
 * and starts that thread; Stop and the destructor take all of it down. mu_ guards folder, slot,
 * lock and thread, and is not held while connecting or waiting for a reply.
 */
#include "cross/cross_process_link.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "cross/link_thread.h"
#include "cross/process_slots.h"
#include "cross/wire_format.h"
#include "message_routing.h"
#include "ui/cross_process.h"
#include "ui_lock.h"
#include "win32/roots.h"
#include "window_table.h"

namespace kt::ui::detail {
namespace {

namespace fs = std::filesystem;

// How long a post or a query waits for the other process's link thread,
// which answers them without waiting for any window.
constexpr int kQuickReplyMs = 5000;

// Refuses a path of sizeof sun_path bytes or more, since the terminating null must fit; the copy
// includes it.
bool FillAddress(const fs::path& path, sockaddr_un* address) {
  std::memset(address, 0, sizeof *address);
  address->sun_family = AF_UNIX;
  const std::string text = path.string();
  if (text.size() >= sizeof address->sun_path) return false;
  std::memcpy(address->sun_path, text.c_str(), text.size() + 1);
  return true;
}

UniqueFd Listen(const fs::path& path) {
  sockaddr_un address{};
  if (!FillAddress(path, &address)) return UniqueFd();
  UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd) return UniqueFd();
  // bind fails on an existing path, so a stale socket file is removed first.
  unlink(path.c_str());  // left by the slot's previous process
  if (bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return UniqueFd();
  // Mode 0600 keeps other users from connecting; on failure the bound file is removed. The
  // listener is non-blocking because the link thread accepts until none are left.
  if (chmod(path.c_str(), 0600) != 0 || listen(fd.get(), 64) != 0) {
    unlink(path.c_str());
    return UniqueFd();
  }
  return fd;
}

bool WriteAll(int fd, const std::vector<char>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // MSG_NOSIGNAL makes a write to a closed peer an error instead of SIGPIPE; interrupted sends
    // are retried.
    ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool ReadReply(int fd, WireReply* reply) {
  std::vector<char> in;
  char buffer[kReplySize];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    // Each wait lasts up to kQuickReplyMs and restarts after every chunk, so a reply trickling in
    // can take longer in total.
    if (poll(&p, 1, kQuickReplyMs) <= 0) return false;
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    in.insert(in.end(), buffer, buffer + n);
    switch (DecodeReply(in, reply)) {
      case DecodeResult::kComplete:
        return true;
      case DecodeResult::kBad:
        return false;
      case DecodeResult::kNeedMore:
        break;
    }
  }
}

// The request for `msg`; false (last error set) when it cannot cross.
bool MakeRequest(RequestKind kind, HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, WireRequest* request) {
  if (kind != RequestKind::kQuery && !MayCrossProcesses(msg, kind == RequestKind::kPost)) {
    SetLastError(ERROR_MESSAGE_SYNC_ONLY);
    return false;
  }
  request->kind = kind;
  request->window = HwndToValue(hwnd);
  request->message = msg;
  request->wparam = static_cast<std::uint64_t>(wparam);
  request->lparam = static_cast<std::uint64_t>(lparam);
  // A pointer cannot cross processes: a sent WM_COPYDATA carries dwData in lparam plus a copy of
  // the bytes; more than kMaxCopyDataBytes fails with ERROR_INVALID_PARAMETER, and a null or empty
  // block sends no data.
  if (msg == WM_COPYDATA && kind == RequestKind::kSend) {
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
    request->lparam = cds ? static_cast<std::uint64_t>(cds->dwData) : 0;
    if (cds && cds->cbData > 0 && cds->lpData) {
      if (cds->cbData > kMaxCopyDataBytes) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
      }
      const char* bytes = static_cast<const char*>(cds->lpData);
      request->data.assign(bytes, bytes + cds->cbData);
    }
  }
  return true;
}

}  // namespace

CrossProcessLink& CrossProcessLink::Get() {
  static CrossProcessLink link;
  return link;
}

CrossProcessLink::~CrossProcessLink() { Stop(); }

std::uint32_t CrossProcessLink::EnsureStarted() {
  fs::path folder = SlotFolder(kt::roots::RuntimeDir());
  std::lock_guard<std::mutex> g(mu_);
  if (thread_ && folder == dir_) return slot_;
  if (thread_) {
    {
      // Handles already given out keep their slot.
      UiGuard ui(UiLock());
      // Handles carry their slot, so while any window exists the old slot is kept even though the
      // folder changed.
      if (WindowTable::Get().Count() > 0) return slot_;
    }
    // The thread is joined first, then the socket file removed, and only then the slot's lock
    // released for another process to claim.
    thread_.reset();
    unlink(SlotSocketPath(dir_, slot_).c_str());
    claim_.reset();
    slot_ = 0;
    dir_.clear();
  }
  if (folder.empty()) return 0;
  std::optional<SlotClaim> claim = ClaimSlot(folder);
  if (!claim) return 0;
  UniqueFd listener = Listen(SlotSocketPath(folder, claim->slot));
  if (!listener) return 0;
  thread_ = std::make_unique<LinkThread>(std::move(listener), claim->slot);
  claim_ = std::move(claim->lock);
  dir_ = folder;
  slot_ = claim->slot;
  return slot_;
}

void CrossProcessLink::Stop() {
  std::lock_guard<std::mutex> g(mu_);
  if (!thread_) return;
  thread_.reset();
  unlink(SlotSocketPath(dir_, slot_).c_str());
  claim_.reset();
  slot_ = 0;
  dir_.clear();
}

UniqueFd CrossProcessLink::Connect(HWND hwnd) {
  fs::path folder;
  {
    std::lock_guard<std::mutex> g(mu_);
    // The folder is copied and the lock released before connecting.
    folder = dir_;
  }
  // Not listening yet: the folder is computed directly, so posts and queries work without a slot
  // of our own.
  if (folder.empty()) folder = SlotFolder(kt::roots::RuntimeDir());
  sockaddr_un address{};
  if (folder.empty() || !FillAddress(SlotSocketPath(folder, SlotOf(hwnd)), &address)) return UniqueFd();
  UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd || connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return UniqueFd();
  if (!PeerIsOurUser(fd.get(), "listener")) return UniqueFd();
  return fd;
}

bool CrossProcessLink::Post(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  WireRequest request;
  if (!MakeRequest(RequestKind::kPost, hwnd, msg, wparam, lparam, &request)) return false;
  UniqueFd fd = Connect(hwnd);
  WireReply reply;
  if (!fd || !WriteAll(fd.get(), EncodeRequest(request)) || !ReadReply(fd.get(), &reply) ||
      reply.status != ReplyStatus::kDone) {
    // A kRefused reply sets ERROR_ACCESS_DENIED; other failures set ERROR_INVALID_WINDOW_HANDLE.
    SetLastError(reply.status == ReplyStatus::kRefused ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  return true;
}

bool CrossProcessLink::Query(HWND hwnd, DWORD* thread_id, DWORD* process_id) {
  WireRequest request;
  // Queries skip the MayCrossProcesses check and carry no data, so this cannot fail.
  MakeRequest(RequestKind::kQuery, hwnd, 0, 0, 0, &request);
  UniqueFd fd = Connect(hwnd);
  WireReply reply;
  if (!fd || !WriteAll(fd.get(), EncodeRequest(request)) || !ReadReply(fd.get(), &reply) ||
      reply.status != ReplyStatus::kDone) {
    return false;
  }
  if (thread_id) *thread_id = reply.thread_id;
  if (process_id) *process_id = reply.process_id;
  return true;
}

bool CrossProcessLink::Send(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, UINT flags,
                            std::uint64_t deadline, LRESULT* result) {
  *result = 0;
  WireRequest request;
  if (!MakeRequest(RequestKind::kSend, hwnd, msg, wparam, lparam, &request)) return false;
  // Our own link thread reads the answer, so that this thread can handle
  // messages sent to it while it waits.
  EnsureStarted();
  UniqueFd fd = Connect(hwnd);
  if (!fd || !WriteAll(fd.get(), EncodeRequest(request))) return InvalidWindow(false);
  auto me = CurrentQueue();
  auto sent = std::make_shared<SentMessage>();
  sent->hwnd = hwnd;
  sent->msg = msg;
  sent->sender = me;
  {
    std::lock_guard<std::mutex> g(mu_);
    // The link thread may have stopped, or never started, since EnsureStarted; the connection is
    // then dropped and the send fails.
    if (!thread_) return InvalidWindow(false);
    thread_->AwaitReply(std::move(fd), sent);
  }
  // Returns once the link thread completes `sent`, or as flags and deadline decide; only then is
  // its result read.
  if (!AwaitSent(me, sent, flags, deadline)) return false;
  *result = sent->result;
  return true;
}

fs::path CrossProcessLink::SocketPath() {
  std::lock_guard<std::mutex> g(mu_);
  return thread_ ? SlotSocketPath(dir_, slot_) : fs::path();
}

}  // namespace kt::ui::detail

namespace kt::ui {

bool StartCrossProcessMessages() { return detail::CrossProcessLink::Get().EnsureStarted() != 0; }

void StopCrossProcessMessages() { detail::CrossProcessLink::Get().Stop(); }

std::filesystem::path CrossProcessSocketPath() { return detail::CrossProcessLink::Get().SocketPath(); }

}  // namespace kt::ui
