// The ACT! host's objects in the test's own process: a host over a database
// in the test root, its classes registered for this process, so that
// "ACTOLE.APPOBJECT" and "ACTOLE.DATABASE" reach it as a client reaches the
// program. Script() runs the host's script commands.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "act_host/host.h"
#include "act_host/script.h"
#include "com/classes.h"
#include "win32/com.h"

class ActHostObjects {
 public:
  // Hands each object a client creates to `wrap` first (a test's spy), when given.
  using Wrap = std::function<ComPtr<IDispatch>(ComPtr<IDispatch>)>;

  explicit ActHostObjects(const std::string& store_path, Wrap wrap = {}) {
    std::string error;
    auto store = kt::act_host::Store::Open(store_path, &error);
    EXPECT_TRUE(store) << error;
    host_ = std::make_shared<kt::act_host::Host>(std::move(store));
    for (auto& entry : host_->Classes()) {
      if (wrap) {
        entry.create = [create = entry.create, wrap](REFIID riid, void** ppv) -> HRESULT {
          ComPtr<IDispatch> object;
          if (HRESULT hr = create(IID_IDispatch, reinterpret_cast<void**>(object.GetAddressOf()));
              FAILED(hr)) {
            return hr;
          }
          return wrap(object)->QueryInterface(riid, ppv);
        };
      }
      registrations_.push_back(kt::com::RegisterProcessClass(std::move(entry)));
    }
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
