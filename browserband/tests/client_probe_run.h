// Runs the client stand-in (client_probe.cpp) for a test and reads back the
// requests it got.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "qvshared/QvContracts.h"
#include "win32/filemapping.h"
#include "win32/handles.h"

extern char** environ;

// True once a client window is published; false after two minutes of real
// time (a bound that only ends a broken test).
// The single-instance block exists, zeroed, a moment before the client
// writes its window into it: only the window counts.
inline bool WaitForPublishedClient() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (std::chrono::steady_clock::now() < deadline) {
    std::uint32_t window = 0;
    if (HANDLE mapping = OpenFileMappingA(FILE_MAP_READ, FALSE, QV_INSTANCE_MAPPING_NAME)) {
      if (const void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, QV_INSTANCE_MAPPING_SIZE)) {
        std::memcpy(&window, view, sizeof window);
        UnmapViewOfFile(view);
      }
      CloseHandle(mapping);
    }
    if (window != 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// The request lines a probe wrote to `out`.
inline std::vector<std::string> ProbeRequests(const std::filesystem::path& out) {
  std::vector<std::string> lines;
  std::ifstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A running client stand-in answering `reply`; ended (by its pid) when this goes.
class ClientProbe {
 public:
  ClientProbe(int reply, std::filesystem::path out) : out_(std::move(out)) {
    std::vector<std::string> line{KT_CLIENT_PROBE_PATH, "reply=" + std::to_string(reply),
                                  "out=" + out_.string()};
    std::vector<char*> argv;
    for (std::string& arg : line) argv.push_back(arg.data());
    argv.push_back(nullptr);
    EXPECT_EQ(0, posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ));
    EXPECT_TRUE(WaitForPublishedClient());
  }
  ~ClientProbe() { End(pid_); }
  ClientProbe(const ClientProbe&) = delete;
  ClientProbe& operator=(const ClientProbe&) = delete;

  std::vector<std::string> Requests() const { return ProbeRequests(out_); }
  // The requests once at least `count` came; what came after two minutes of
  // real time (a bound that only ends a broken test).
  std::vector<std::string> AwaitRequests(std::size_t count) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    std::vector<std::string> got = Requests();
    while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      got = Requests();
    }
    return got;
  }

  // Ends a probe this test started.
  static void End(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }

 private:
  std::filesystem::path out_;
  pid_t pid_ = -1;
};
