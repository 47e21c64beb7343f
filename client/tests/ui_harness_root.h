// A fresh TESSAROVAL_ROOT for each test and a harness on this thread whose
// failures fail the test; the client's small windows run under it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "ui/harness.h"

class UiHarnessRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/ktclientui.XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(tmpl));
    root_ = tmpl;
    setenv("TESSAROVAL_ROOT", root_.c_str(), 1);
    ui_ = std::make_unique<kt::ui::Harness>([](const std::string& m) { ADD_FAILURE() << m; });
  }
  void TearDown() override {
    ui_.reset();
    unsetenv("TESSAROVAL_ROOT");
    std::filesystem::remove_all(root_);
  }
  kt::ui::Harness& ui() { return *ui_; }

  std::filesystem::path root_;
  std::unique_ptr<kt::ui::Harness> ui_;
};
