// Places the recording stand-in program under a name and reads back how it
// was started.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

namespace addin_test {

// Copies the recorder to `path` (so it runs under that name).
inline void PlaceRecorder(const std::filesystem::path& path) {
  std::filesystem::copy_file(KT_RECORDER_PATH, path, std::filesystem::copy_options::overwrite_existing);
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

struct StartRecord {
  std::string program;    // as the command line named it
  std::string arguments;  // the raw argument text
};

// How the program at `path` was started; waits up to 20 s for it to record.
inline std::optional<StartRecord> WaitForStart(const std::filesystem::path& path) {
  const std::filesystem::path record = path.string() + ".args";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!std::filesystem::exists(record)) {
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::ifstream in(record);
  StartRecord started;
  std::getline(in, started.program);
  std::getline(in, started.arguments);
  return started;
}

}  // namespace addin_test
