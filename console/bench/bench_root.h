// A TESSAROVAL_ROOT of the benchmark run's own (its log and data), removed
// at the end.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <system_error>

struct BenchRoot {
  BenchRoot() {
    char tmpl[] = "/tmp/ktbench.XXXXXX";
    if (mkdtemp(tmpl) != nullptr) path = tmpl;
    setenv("TESSAROVAL_ROOT", path.c_str(), 1);
  }
  ~BenchRoot() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  BenchRoot(const BenchRoot&) = delete;
  BenchRoot& operator=(const BenchRoot&) = delete;

  std::filesystem::path path;
};
