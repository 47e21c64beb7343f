// The one thread that does this process's socket work for cross-process
// messages: it accepts connections on the slot's socket (peer uid checked),
// reads requests, hands them to the target window's thread, writes the
// answers, and reads the answers to sends this process made. The protocol
// is described in wire_format.h.
#pragma once

#include <cstdint>
#include <memory>
#include <thread>

#include "cross/unique_fd.h"
#include "thread_queue.h"

namespace kt::ui::detail {

class LinkThread {
 public:
  // `listener` is a bound, listening, non-blocking socket.
  LinkThread(Fd listener, std::uint32_t slot);
  // Stops and joins the thread; answers still to come are dropped.
  ~LinkThread();
  LinkThread(const LinkThread&) = delete;
  LinkThread& operator=(const LinkThread&) = delete;

  // Takes over a connection on which a send request has gone out; `sent` is
  // completed when its reply arrives (or the peer hangs up without one).
  void AwaitReply(Fd connection, std::shared_ptr<SentMessage> sent);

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
