// Gives each test its own TESSAROVAL_ROOT, so that data folders, registry
// hives and keys of one test never meet another's.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

class ClientTestRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/ktclient.XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(tmpl));
    root_ = tmpl;
    setenv("TESSAROVAL_ROOT", root_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("TESSAROVAL_ROOT");
    std::filesystem::remove_all(root_);
  }

  std::filesystem::path root_;
};
