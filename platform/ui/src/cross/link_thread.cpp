/*
 * Runs the one thread that does all socket work: a poll loop over an eventfd for wake-ups, the
 * listening socket, incoming connections and outgoing ones. Incoming connections are read until
 * their request decodes, then served, and either answered at once or marked as awaiting an answer
 * that the window's thread later hands back through Shared::Answer. Outgoing connections arrive
 * through AwaitReply; the loop reads their replies and completes the waiting SentMessage. UI
 * threads touch only Shared, under its mutex, and wake the loop through the eventfd; once the
 * destructor sets stopping, every pending send completes as failed.
 */
#include "cross/link_thread.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cross/copy_data_answers.h"
#include "cross/wire_format.h"
#include "message_routing.h"
#include "ui/cross_process.h"
#include "ui_lock.h"
#include "win32/clock.h"
#include "win32/log_line.h"
#include "window_table.h"

namespace kt::ui::detail {
namespace {

std::mutex& LogLock() {
  // Never freed, so logging still works during static destruction.
  static auto* lock = new std::mutex;
  return *lock;
}

std::function<void(const std::string&)>& LogHandler() {
  static auto* handler = new std::function<void(const std::string&)>;
  return *handler;
}

// A connection that brought (or is bringing) a request.
struct Incoming {
  UniqueFd fd;
  // Request bytes received so far; out holds the encoded reply and written how much of it has gone
  // out.
  std::vector<char> in;
  std::vector<char> out;
  std::size_t written = 0;
  // Set while a served send waits for the window's thread; the connection then only watches for a
  // hang-up.
  bool awaiting_answer = false;
  std::uint64_t since = 0;  // ticks of the installed clock at accept

  // Still sending its request (neither served nor being answered).
  bool Receiving() const { return out.empty() && !awaiting_answer; }
  // When a receiving connection runs out of time.
  std::uint64_t Deadline() const {
    // Both limits count from accept: no whole header within kHeaderTimeLimitMs, or no whole
    // request within kRequestTimeLimitMs, and the connection is closed.
    return since + (in.size() < kRequestHeaderSize ? kHeaderTimeLimitMs : kRequestTimeLimitMs);
  }
};

// The receiving connection accepted first, or end().
std::map<std::uint64_t, Incoming>::iterator OldestReceiving(std::map<std::uint64_t, Incoming>& incoming) {
  // Ids grow with each accept: the first found is the oldest.
  for (auto it = incoming.begin(); it != incoming.end(); ++it) {
    if (it->second.Receiving()) return it;
  }
  return incoming.end();
}

// How long poll may wait: until the next receiving connection's deadline, at
// most a second. The clock is read only while a connection is receiving, so
// an idle link thread never touches a clock that a test is about to remove.
int PollTimeout(const std::map<std::uint64_t, Incoming>& incoming) {
  constexpr std::uint64_t kLongest = 1000;
  std::uint64_t next = kt::clock::kForever;
  for (const auto& [id, c] : incoming) {
    if (c.Receiving()) next = std::min(next, c.Deadline());
  }
  if (next == kt::clock::kForever) return static_cast<int>(kLongest);
  const std::uint64_t now = kt::clock::Get().Ticks();
  // Example: a deadline at tick 1500 with now 1200 gives 300; one already passed gives 0, so the
  // loop closes it without sleeping; one 5000 ticks away is capped at 1000.
  return static_cast<int>(next <= now ? 0 : std::min(next - now, kLongest));
}

// A connection on which we sent a request and wait for its reply.
struct Outgoing {
  UniqueFd fd;
  std::vector<char> in;
  std::shared_ptr<SentMessage> sent;
};

}  // namespace

// What the UI threads share with the link thread: answers to write and
// connections to watch, handed over under `mu` with a wake-up.
struct LinkThread::Shared {
  std::mutex mu;  // guards everything below
  bool stopping = false;
  std::vector<std::pair<std::uint64_t, WireReply>> answers;
  std::vector<Outgoing> new_outgoing;
  // Non-blocking, so neither draining it nor writing to a full counter blocks.
  UniqueFd wake{eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)};
  UniqueFd listener;
  std::uint32_t slot = 0;

  void Wake() {
    const std::uint64_t one = 1;
    if (write(wake.get(), &one, sizeof one) < 0) {
      // The counter is full: the thread is woken already.
    }
  }

  // Called when a send finishes; `connection` is the incoming connection's id, and the reply is
  // dropped once stopping is set.
  void Answer(std::uint64_t connection, const WireReply& reply) {
    std::lock_guard<std::mutex> g(mu);
    if (stopping) return;
    answers.emplace_back(connection, reply);
    Wake();
  }
};

void LinkLog(const std::string& line) {
  std::lock_guard<std::mutex> g(LogLock());
  if (LogHandler()) {
    // The handler runs under LogLock, so lines never interleave and a handler is not replaced
    // while it runs.
    LogHandler()(line);
  } else {
    std::fprintf(stderr, "platform/ui: %s\n", kt::log::Escaped(line).c_str());
  }
}

bool PeerIsOurUser(int fd, const char* who) {
  ucred cred{};
  socklen_t size = sizeof cred;
  // SO_PEERCRED gives the credentials the peer had when it connected; its user id must equal our
  // effective user id.
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0) {
    LinkLog(std::string("refused a ") + who + ": its user cannot be read");
    return false;
  }
  if (cred.uid != geteuid()) {
    LinkLog(std::string("refused a ") + who + " from user " + std::to_string(cred.uid) + " (process " +
            std::to_string(cred.pid) + ")");
    return false;
  }
  return true;
}

namespace {

// Serves one complete request. Returns the reply to write now, or nothing
// when the answer comes later (a send handed to the window's thread).
std::optional<WireReply> Serve(const WireRequest& request, std::uint32_t slot,
                               const std::function<void(const SentMessage&)>& on_done) {
  WireReply reply;
  reply.process_id = static_cast<std::uint32_t>(getpid());
  const HWND target = HwndFromValue(request.window);
  const auto msg = static_cast<UINT>(request.message);
  bool alive = false;
  bool child = false;
  {
    UiGuard g(UiLock());
    // A handle from another slot is never looked up; a window being destroyed counts as gone.
    auto w = SlotOf(target) == slot ? FindWindowObject(target) : nullptr;
    alive = w && !w->destroying;
    if (alive) {
      child = w->IsChild();
      if (request.kind == RequestKind::kQuery) reply.thread_id = w->thread_id;
    }
  }
  if (!alive) {
    reply.status = ReplyStatus::kNoWindow;
    return reply;
  }
  if (request.kind == RequestKind::kQuery) return reply;
  const bool posted = request.kind == RequestKind::kPost;
  // Refused: messages not allowed across processes, anything but WM_COPYDATA to a child window,
  // and data attached to any other message.
  if (!MayCrossProcesses(msg, posted) || (child && msg != WM_COPYDATA) ||
      (!request.data.empty() && msg != WM_COPYDATA)) {
    LinkLog("refused message " + std::to_string(msg) + (posted ? " posted" : " sent") +
            " from another process");
    reply.status = ReplyStatus::kRefused;
    return reply;
  }
  if (posted) {
    if (!PostLocal(target, msg, static_cast<WPARAM>(request.wparam), static_cast<LPARAM>(request.lparam),
                   std::nullopt)) {
      reply.status = ReplyStatus::kNoWindow;
    }
    return reply;
  }
  // A window whose owner answers its records here: the sender does not wait
  // for the window's thread.
  if (msg == WM_COPYDATA) {
    if (const auto answered = AnswerCopyData(target, static_cast<ULONG_PTR>(request.lparam), request.data)) {
      reply.result = *answered;
      return reply;
    }
  }
  auto sent = std::make_shared<SentMessage>();
  sent->hwnd = target;
  sent->msg = msg;
  sent->wparam = static_cast<WPARAM>(request.wparam);
  sent->lparam = static_cast<LPARAM>(request.lparam);
  if (msg == WM_COPYDATA) {
    sent->payload = request.data;
    // lpData is left null; the bytes travel in payload, flagged by uses_payload.
    sent->copy_data = COPYDATASTRUCT{static_cast<ULONG_PTR>(request.lparam),
                                     static_cast<DWORD>(request.data.size()), nullptr};
    sent->uses_payload = true;
  }
  sent->on_done = on_done;
  if (!SendLocal(sent, false, 0, kt::clock::kForever)) {
    reply.status = ReplyStatus::kNoWindow;
    return reply;
  }
  // Nothing to write yet: on_done supplies the reply once the window's thread has handled the
  // message.
  return std::nullopt;
}

void SetReply(Incoming& connection, const WireReply& reply) {
  auto bytes = EncodeReply(reply);
  connection.out.assign(bytes.begin(), bytes.end());
  connection.written = 0;
  // The connection stops counting as receiving, so its deadline no longer applies.
  connection.awaiting_answer = false;
}

// Reads what is there; false when the peer hung up or failed.
bool ReadSome(int fd, std::vector<char>* into, std::size_t limit) {
  char buffer[16384];
  for (;;) {
    ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      // More than `limit` bytes in all counts as a failure, so the caller closes the connection.
      if (into->size() + static_cast<std::size_t>(n) > limit) return false;
      into->insert(into->end(), buffer, buffer + n);
      continue;
    }
    if (n == 0) return false;
    // No data left, or an interrupt, keeps the connection; end of stream or any other error
    // reports failure.
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
  }
}

}  // namespace

// Shared is set up before the thread starts, since Run reads it at once.
LinkThread::LinkThread(UniqueFd listener, std::uint32_t slot) : shared_(std::make_shared<Shared>()) {
  shared_->listener = std::move(listener);
  shared_->slot = slot;
  thread_ = std::thread([this] { Run(); });
}

LinkThread::~LinkThread() {
  {
    std::lock_guard<std::mutex> g(shared_->mu);
    shared_->stopping = true;
    shared_->Wake();
  }
  thread_.join();
}

void LinkThread::AwaitReply(UniqueFd connection, std::shared_ptr<SentMessage> sent) {
  {
    std::lock_guard<std::mutex> g(shared_->mu);
    if (!shared_->stopping) {
      shared_->new_outgoing.push_back(Outgoing{std::move(connection), {}, std::move(sent)});
      shared_->Wake();
      return;
    }
  }
  // After stopping, the send completes as failed at once, outside the lock.
  CompleteSent(sent, 0, false);
}

void LinkThread::Run() {
  std::map<std::uint64_t, Incoming> incoming;
  std::vector<Outgoing> outgoing;
  std::uint64_t next_id = 1;
  // on_done holds only a weak pointer, so an answer arriving after this LinkThread is gone is
  // dropped instead of touching freed state.
  std::weak_ptr<Shared> weak = shared_;
  const std::uint32_t slot = shared_->slot;
  const std::size_t request_limit = kRequestHeaderSize + kMaxCopyDataBytes;

  for (;;) {
    std::vector<std::pair<std::uint64_t, WireReply>> answers;
    {
      std::lock_guard<std::mutex> g(shared_->mu);
      if (shared_->stopping) break;
      answers.swap(shared_->answers);
      for (auto& o : shared_->new_outgoing) outgoing.push_back(std::move(o));
      shared_->new_outgoing.clear();
    }
    for (auto& [id, reply] : answers) {
      // An answer for a connection already closed is dropped.
      auto it = incoming.find(id);
      if (it != incoming.end()) SetReply(it->second, reply);
    }

    std::vector<pollfd> fds;
    fds.push_back(pollfd{shared_->wake.get(), POLLIN, 0});
    fds.push_back(pollfd{shared_->listener.get(), POLLIN, 0});
    // pollfd layout: [0] wake, [1] listener, then incoming connections in id order, then outgoing
    // ones; ids are recorded because the map changes while results are handled.
    std::vector<std::uint64_t> incoming_order;
    for (auto& [id, c] : incoming) {
      fds.push_back(pollfd{c.fd.get(), static_cast<short>(c.out.empty() ? POLLIN : POLLOUT), 0});
      incoming_order.push_back(id);
    }
    for (auto& o : outgoing) fds.push_back(pollfd{o.fd.get(), POLLIN, 0});
    // Any poll error but an interrupt ends the loop, which then fails every pending send.
    if (poll(fds.data(), fds.size(), PollTimeout(incoming)) < 0 && errno != EINTR) break;

    if (fds[0].revents & POLLIN) {
      std::uint64_t count;
      // Reads until the non-blocking eventfd is empty, so one pass covers any number of Wake
      // calls.
      while (read(shared_->wake.get(), &count, sizeof count) > 0) {
      }
    }
    const std::uint64_t now = incoming.empty() ? 0 : kt::clock::Get().Ticks();
    for (std::size_t i = 0; i < incoming_order.size(); ++i) {
      const std::uint64_t id = incoming_order[i];
      const short events = fds[2 + i].revents;
      auto it = incoming.find(id);
      if (it == incoming.end()) continue;
      Incoming& c = it->second;
      bool close = false;
      if (!c.out.empty()) {
        // An error or hang-up also tries the send, so the failure shows and the connection closes;
        // it also closes once the whole reply is written.
        if (events & (POLLOUT | POLLERR | POLLHUP)) {
          ssize_t n = send(c.fd.get(), c.out.data() + c.written, c.out.size() - c.written,
                           MSG_DONTWAIT | MSG_NOSIGNAL);
          if (n > 0) c.written += static_cast<std::size_t>(n);
          close = n < 0 ? (errno != EAGAIN && errno != EWOULDBLOCK) : c.written == c.out.size();
        }
      } else if (events & (POLLIN | POLLERR | POLLHUP)) {
        if (c.awaiting_answer) {
          // Nothing more may come; a hang-up means the sender gave up.
          char byte;
          ssize_t n = recv(c.fd.get(), &byte, 1, MSG_DONTWAIT);
          // Any byte, end of stream or hard error closes it; only a would-block keeps it waiting.
          close = n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) || n > 0;
        } else if (!ReadSome(c.fd.get(), &c.in, request_limit)) {
          close = true;
        } else {
          WireRequest request;
          switch (DecodeRequest(c.in, &request)) {
            case DecodeResult::kNeedMore:
              break;
            case DecodeResult::kBad:
              LinkLog("malformed request from another process");
              // A malformed request still gets a reply, and the connection closes once it is
              // written.
              SetReply(c, WireReply{ReplyStatus::kMalformed, 0, 0, static_cast<std::uint32_t>(getpid())});
              break;
            case DecodeResult::kComplete: {
              auto on_done = [weak, id](const SentMessage& s) {
                if (auto shared = weak.lock()) {
                  shared->Answer(id, WireReply{s.delivered ? ReplyStatus::kDone : ReplyStatus::kNoWindow,
                                               s.result, 0, static_cast<std::uint32_t>(getpid())});
                }
              };
              if (auto reply = Serve(request, slot, on_done)) {
                SetReply(c, *reply);
              } else {
                c.awaiting_answer = true;
              }
              break;
            }
          }
        }
      }
      // Only a connection still receiving can time out; one just served is writing or awaiting.
      if (!close && c.Receiving() && now >= c.Deadline()) close = true;
      if (close) incoming.erase(it);
    }

    // New connections come after the requests read above, so that one that
    // has just completed its request is not taken for an idle one.
    if (fds[1].revents & POLLIN) {
      for (;;) {
        UniqueFd fd(accept4(shared_->listener.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!fd) break;
        if (!PeerIsOurUser(fd.get(), "connection")) continue;
        // At kMaxIncoming the oldest connection still receiving is closed to make room; if none is
        // receiving, the new one is refused and closed as its handle goes out of scope.
        if (incoming.size() >= kMaxIncoming) {
          auto oldest = OldestReceiving(incoming);
          if (oldest == incoming.end()) {
            LinkLog("refused a connection: too many at once");
            continue;
          }
          LinkLog("closed a connection that had not sent its request, to make room");
          incoming.erase(oldest);
        }
        Incoming connection;
        connection.fd = std::move(fd);
        connection.since = kt::clock::Get().Ticks();
        incoming.emplace(next_id++, std::move(connection));
      }
    }

    const std::size_t base = 2 + incoming_order.size();
    std::vector<Outgoing> still;
    for (std::size_t i = 0; i < outgoing.size(); ++i) {
      Outgoing& o = outgoing[i];
      bool abandoned;
      {
        UiGuard g(UiLock());
        abandoned = o.sent->abandoned;
      }
      if (abandoned) continue;  // a late reply is dropped with the connection
      const short events = i + base < fds.size() ? fds[i + base].revents : 0;
      if (!(events & (POLLIN | POLLERR | POLLHUP))) {
        still.push_back(std::move(o));
        continue;
      }
      WireReply reply;
      const bool open = ReadSome(o.fd.get(), &o.in, kReplySize);
      DecodeResult r = DecodeReply(o.in, &reply);
      if (r == DecodeResult::kComplete) {
        // Only a kDone reply carries a result; any other status completes the send as undelivered
        // with 0.
        CompleteSent(o.sent, reply.status == ReplyStatus::kDone ? static_cast<LRESULT>(reply.result) : 0,
                     reply.status == ReplyStatus::kDone);
      } else if (r == DecodeResult::kBad || !open) {
        CompleteSent(o.sent, 0, false);
      } else {
        still.push_back(std::move(o));
      }
    }
    outgoing.swap(still);
  }
  // Senders still waiting hear that no answer comes.
  {
    std::lock_guard<std::mutex> g(shared_->mu);
    // Connections handed over before stopping but not yet taken would otherwise never complete.
    for (auto& o : shared_->new_outgoing) outgoing.push_back(std::move(o));
    shared_->new_outgoing.clear();
  }
  for (auto& o : outgoing) CompleteSent(o.sent, 0, false);
}

}  // namespace kt::ui::detail

namespace kt::ui {

void SetCrossProcessLog(std::function<void(const std::string&)> log) {
  std::lock_guard<std::mutex> g(detail::LogLock());
  // An empty function restores writing to stderr.
  detail::LogHandler() = std::move(log);
}

}  // namespace kt::ui
