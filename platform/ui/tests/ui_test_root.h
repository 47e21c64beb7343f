// A fresh TESSAROVAL_ROOT for each test (so that slots, sockets and registered
// names of one test never meet another's) and a harness whose failures fail
// the test.
#pragma once

#include <memory>
#include <string>

#include "kt_test_root.h"
#include "ui/cross_process.h"
#include "ui/harness.h"

class UiTest : public KtTestRoot {
 protected:
  void SetUp() override {
    KtTestRoot::SetUp();
    ui_ = std::make_unique<kt::ui::Harness>([](const std::string& m) { ADD_FAILURE() << m; });
  }
  void TearDown() override {
    // The link thread reads the harness's clock: it stops before the clock goes.
    kt::ui::StopCrossProcessMessages();
    ui_.reset();
    KtTestRoot::TearDown();
  }
  kt::ui::Harness& ui() { return *ui_; }

  std::unique_ptr<kt::ui::Harness> ui_;
};
