// Whether a call waits on a FIFO put where it expects a file. A reader that
// opens a FIFO without O_NONBLOCK waits for a writer for good; the guard
// frees such a reader by opening the FIFO's writing end, and says so. The
// verdict does not depend on time: the writing end opens only while someone
// holds the FIFO open for reading, which a call that refuses the FIFO does
// for no more than an open, an fstat and a close. The guard's pauses only
// space its attempts to free a stuck call (the first comes late, so that a
// sound call is nearly always over by then).
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

// Makes a FIFO at `path` (its folder must exist); false when it cannot.
inline bool KtMakeFifo(const std::filesystem::path& path) { return mkfifo(path.c_str(), 0600) == 0; }

// Runs `call`; true when it had to be freed from the FIFO at `fifo`.
inline bool KtBlocksOnFifo(const std::filesystem::path& fifo, const std::function<void()>& call) {
  std::mutex lock;
  std::condition_variable changed;
  bool done = false;
  bool freed = false;
  std::thread guard([&] {
    std::unique_lock<std::mutex> held(lock);
    auto pause = std::chrono::milliseconds(2000);
    while (!changed.wait_for(held, pause, [&] { return done; })) {
      pause = std::chrono::milliseconds(200);
      const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0) continue;
      struct stat st {};
      if (fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode)) freed = true;
      close(fd);
    }
  });
  call();
  {
    std::lock_guard<std::mutex> held(lock);
    done = true;
  }
  changed.notify_all();
  guard.join();
  return freed;
}
