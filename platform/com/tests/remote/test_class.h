// The class the out-of-process tests serve, in a thread of the test and in
// the test host program: it echoes values, hands out a child object, takes
// objects back, fails, hangs, and counts its live objects.
#pragma once

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include "com/dispatch_object.h"
#include "com/variant_value.h"

namespace remote_test {

inline constexpr CLSID kClsid = kt::com::Guid("{2E0B7C41-9A13-4F6D-8C25-6B1E0A9D3F71}");
inline constexpr const char* kProgId = "KtRemoteTest.Echo";

enum Dispid : DISPID { kEcho = 1, kChild = 2, kIsChild = 3, kName = 4, kFail = 5, kHang = 6, kLive = 7 };

// Objects of the class alive in this process; waited on by the tests.
struct LiveCount {
  std::mutex lock;
  std::condition_variable changed;
  int count = 0;  // guarded by lock

  void Add(int n) {
    std::lock_guard<std::mutex> hold(lock);
    count += n;
    changed.notify_all();
  }
  int Get() {
    std::lock_guard<std::mutex> hold(lock);
    return count;
  }
  // True when the count reaches `want` within 10 s.
  bool WaitFor(int want) {
    std::unique_lock<std::mutex> hold(lock);
    return changed.wait_for(hold, std::chrono::seconds(10), [&] { return count == want; });
  }
};

inline LiveCount& Live() {
  static LiveCount live;
  return live;
}

class Echo : public kt::com::DispatchObject<IDispatch> {
 public:
  explicit Echo(bool root = true) {
    Live().Add(1);
    Members().Method("Echo", kEcho, 1, 1, [](const kt::com::DispArgs& a, VARIANT* result) {
      return VariantCopy(result, a.Raw(0));
    });
    if (root) {
      Members().Property("Child", kChild, [this](const kt::com::DispArgs&, VARIANT* result) {
        if (!child_) child_.Attach(new Echo(false));
        result->vt = VT_DISPATCH;
        result->pdispVal = child_.Get();
        child_->AddRef();
        return S_OK;
      });
      Members().Method("IsChild", kIsChild, 1, 1, [this](const kt::com::DispArgs& a, VARIANT* result) {
        ComPtr<IDispatch> given;
        if (HRESULT hr = a.GetDispatch(0, &given); FAILED(hr)) return hr;
        *static_cast<kt::com::Variant*>(result) = kt::com::Variant(given && given.Get() == child_.Get());
        return S_OK;
      });
    }
    Members().Property(
        "Name", kName,
        [this](const kt::com::DispArgs&, VARIANT* result) {
          *static_cast<kt::com::Variant*>(result) = kt::com::Variant(std::u16string_view(name_));
          return S_OK;
        },
        [this](const kt::com::DispArgs&, const VARIANT& value) {
          kt::com::Variant text(value);
          if (HRESULT hr = text.ChangeType(VT_BSTR); FAILED(hr)) return hr;
          name_ = text.ToText();
          return S_OK;
        });
    Members().Method("Fail", kFail, 0, 0, [](const kt::com::DispArgs&, VARIANT*) -> HRESULT {
      throw std::runtime_error("the store is locked");
    });
    Members().Method("Hang", kHang, 0, 0, [](const kt::com::DispArgs&, VARIANT*) -> HRESULT {
      // Tells the test it has begun (the program's standard output), then never ends.
      [[maybe_unused]] ssize_t n = write(STDOUT_FILENO, "hang\n", 5);
      for (;;) pause();
    });
    Members().Property("Live", kLive, [](const kt::com::DispArgs&, VARIANT* result) {
      result->vt = VT_I4;
      result->lVal = Live().Get();
      return S_OK;
    });
  }
  ~Echo() override { Live().Add(-1); }

 private:
  ComPtr<IDispatch> child_;
  std::u16string name_;
};

}  // namespace remote_test
