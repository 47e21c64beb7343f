// The ACT! host's objects in the test's own process: a host over a database
// in the test root, its classes registered for this process, so that
// "ACTOLE.APPOBJECT" and "ACTOLE.DATABASE" reach it as a client reaches the
// program. Script() runs the host's script commands.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "act_host/host.h"
#include "act_host/script.h"
#include "com/classes.h"
#include "win32/com.h"

class ActHostObjects {
 public:
  explicit ActHostObjects(const std::string& store_path) {
    std::string error;
    auto store = kt::act_host::Store::Open(store_path, &error);
    EXPECT_TRUE(store) << error;
    host_ = std::make_shared<kt::act_host::Host>(std::move(store));
    for (auto& entry : host_->Classes()) registrations_.push_back(kt::com::RegisterProcessClass(std::move(entry)));
  }

  // The answer of one script command, without its line end.
  std::string Script(const std::string& line) {
    std::string out = kt::act_host::RunCommand(*host_, line);
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  std::string Dump() { return kt::act_host::Dump(*host_); }
  kt::act_host::Host& host() { return *host_; }

 private:
  std::shared_ptr<kt::act_host::Host> host_;
  std::vector<kt::com::ClassRegistration> registrations_;
};
