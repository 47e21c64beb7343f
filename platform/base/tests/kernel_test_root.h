// A fresh TESSAROVAL_ROOT for each test, so that named objects and runtime
// files of one test never meet another's.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

class KernelTestRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/ktkernel.XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(tmpl));
    root_ = tmpl;
    setenv("TESSAROVAL_ROOT", root_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("TESSAROVAL_ROOT");
    std::filesystem::remove_all(root_);
  }
  std::filesystem::path run() const { return root_ / "run"; }

  std::filesystem::path root_;
};
