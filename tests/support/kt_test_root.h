// Gives each test its own TESSAROVAL_ROOT, so that registry hives, data
// folders, keys, named objects and runtime files of one test never meet
// another's.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

class KtTestRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/kttest.XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(tmpl));
    root_ = tmpl;
    setenv("TESSAROVAL_ROOT", root_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("TESSAROVAL_ROOT");
    std::filesystem::remove_all(root_);
  }
  // The runtime folder below the root.
  std::filesystem::path run() const { return root_ / "run"; }

  std::filesystem::path root_;
};
