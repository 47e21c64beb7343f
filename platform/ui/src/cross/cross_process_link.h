// The process's end of cross-process messages: its slot in the runtime
// folder, the socket it listens on, and the one thread that does all socket
// work (accepting, reading requests, writing answers, reading answers to our
// own sends). The wire form is in wire_format.h.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "base/unique_fd.h"
#include "cross/link_thread.h"
#include "thread_queue.h"
#include "win32/messages.h"

namespace kt::ui::detail {

using kt::base::UniqueFd;

class CrossProcessLink {
 public:
  static CrossProcessLink& Get();

  // Starts listening (when not yet, or when the runtime folder changed) and
  // returns this process's slot; 0 when the runtime folder cannot be used
  // (windows then work inside the process only). Call without UiLock().
  std::uint32_t EnsureStarted();
  // Stops listening and joins the link thread.
  void Stop();

  // Posts to a window of another process. False (last error set) when it is
  // not reachable, refused, or not a live window.
  bool Post(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
  // Sends to a window of another process and waits as a local send does
  // (handling messages sent to this thread meanwhile unless SMTO_BLOCK).
  bool Send(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam, UINT flags, std::uint64_t deadline,
            LRESULT* result);
  // Asks whether a window of another process lives, and its thread and process.
  bool Query(HWND hwnd, DWORD* thread_id, DWORD* process_id);

  // This process's socket (empty when not listening).
  std::filesystem::path SocketPath();

 private:
  CrossProcessLink() = default;
  ~CrossProcessLink();

  // A connection to the listener of `hwnd`'s slot whose user is ours.
  UniqueFd Connect(HWND hwnd);

  std::mutex mu_;  // guards everything below
  std::filesystem::path dir_;
  std::uint32_t slot_ = 0;
  UniqueFd claim_;  // the slot's lock
  std::unique_ptr<LinkThread> thread_;
};

}  // namespace kt::ui::detail
