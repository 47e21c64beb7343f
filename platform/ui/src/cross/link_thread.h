// The one thread that does this process's socket work for cross-process
// messages: it accepts connections on the slot's socket (peer uid checked),
// reads requests, hands them to the target window's thread, writes the
// answers, and reads the answers to sends this process made. The protocol
// is described in wire_format.h. Idle and slow peers cannot crowd out a
// request: see the limits below.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>

#include "base/unique_fd.h"
#include "thread_queue.h"

namespace kt::ui::detail {

using kt::base::UniqueFd;

// A connection must deliver its whole request header within this many
// milliseconds of the installed clock, and its whole request within
// kRequestTimeLimitMs; it is closed otherwise.
inline constexpr std::uint64_t kHeaderTimeLimitMs = 1000;
inline constexpr std::uint64_t kRequestTimeLimitMs = 10000;
// Connections served at once. When a new one finds them all taken, the oldest
// one still sending its request is closed to make room; only when every one
// is being served is the new one refused.
inline constexpr std::size_t kMaxIncoming = 64;

class LinkThread {
 public:
  // `listener` is a bound, listening, non-blocking socket.
  LinkThread(UniqueFd listener, std::uint32_t slot);
  // Stops and joins the thread; answers still to come are dropped.
  ~LinkThread();
  LinkThread(const LinkThread&) = delete;
  LinkThread& operator=(const LinkThread&) = delete;

  // Takes over a connection on which a send request has gone out; `sent` is
  // completed when its reply arrives (or the peer hangs up without one).
  void AwaitReply(UniqueFd connection, std::shared_ptr<SentMessage> sent);

  struct Shared;

 private:
  void Run();

  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

// Reports a refused peer or a malformed request (through the installed log).
void LinkLog(const std::string& line);

// Our own user id must be the peer's. Logs and answers false otherwise.
bool PeerIsOurUser(int fd, const char* who);

}  // namespace kt::ui::detail
