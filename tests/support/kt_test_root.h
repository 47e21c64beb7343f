// Gives each test its own TESSAROVAL_ROOT, so that registry hives, data
// folders, keys, named objects and runtime files of one test never meet
// another's. The root is made when the fixture is constructed and removed when
// it is destroyed, so that a derived fixture's members, built before SetUp and
// destroyed after TearDown, live inside it too.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

class KtTestRoot : public ::testing::Test {
 protected:
  KtTestRoot() {
    if (const char* old = getenv("TESSAROVAL_ROOT")) previous_ = old;
    MakeRoot();
  }
  ~KtTestRoot() override {
    if (previous_) {
      setenv("TESSAROVAL_ROOT", previous_->c_str(), 1);
    } else {
      unsetenv("TESSAROVAL_ROOT");
    }
    RemoveRoot();
  }
  // Replaces the root with a new, empty one, for a test that runs a table of
  // cases each from nothing: TearDown(); RenewRoot(); SetUp();
  void RenewRoot() {
    RemoveRoot();
    MakeRoot();
  }
  void SetUp() override { ASSERT_FALSE(root_.empty()) << "cannot make a test root below /tmp"; }
  void TearDown() override {}
  // The runtime folder below the root.
  std::filesystem::path run() const { return root_ / "run"; }

  std::filesystem::path root_;

 private:
  void MakeRoot() {
    root_.clear();
    char tmpl[] = "/tmp/kttest.XXXXXX";
    if (mkdtemp(tmpl) == nullptr) return;
    root_ = tmpl;
    setenv("TESSAROVAL_ROOT", root_.c_str(), 1);
  }
  void RemoveRoot() {
    if (root_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  std::optional<std::string> previous_;
};
