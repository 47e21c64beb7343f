// A fresh TESSAROVAL_ROOT for each test and a harness on this thread whose
// failures fail the test; the client's small windows run under it.
#pragma once

#include <memory>
#include <string>

#include "kt_test_root.h"
#include "ui/harness.h"

class UiHarnessRoot : public KtTestRoot {
 protected:
  void SetUp() override {
    KtTestRoot::SetUp();
    ui_ = std::make_unique<kt::ui::Harness>([](const std::string& m) { ADD_FAILURE() << m; });
  }
  void TearDown() override {
    ui_.reset();
    KtTestRoot::TearDown();
  }
  kt::ui::Harness& ui() { return *ui_; }

  std::unique_ptr<kt::ui::Harness> ui_;
};
