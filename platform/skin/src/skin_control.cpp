/*
 * Implements the headless skin control. Each Invoke copies the dispatch id, flags and arguments
 * into a SkinCall, decides the answer, and appends the call to one process-wide log that SkinCalls
 * copies out and ClearSkinCalls empties. Calls are recorded whatever they answer, failures
 * included.
 */
#include "skin/skin_control.h"

#include <mutex>

#include "com/disp_args.h"
#include "com/dispatch_object.h"

namespace kt::skin {
namespace {

struct CallLog {
  std::mutex lock;  // guards calls
  std::vector<SkinCall> calls;
};

CallLog& Log() {
  // This static is built on first use and shared by every SkinControl instance, and it outlives
  // any registration.
  static CallLog log;
  return log;
}

// The argument counts of the members the program uses, by dispatch id.
int ArgumentCount(DISPID dispid) {
  // Answers -1 for an id with no member, and Invoke turns that into DISP_E_MEMBERNOTFOUND.
  switch (dispid) {
    case 17:
    case 1:
    case 2:
      return 1;
    case 18:
    case 7:
      return 0;
    case 21:
      return 3;
    case 6:
      return 2;
    default:
      return -1;
  }
}

class SkinControl : public kt::com::DispatchObject<IDispatch> {
 public:
  HRESULT Invoke(DISPID dispid, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excepInfo, UINT* argErr) override {
    SkinCall call;
    call.dispid = dispid;
    call.flags = flags;
    if (params) {
      // The arguments come last first.
      for (UINT i = params->cArgs; i > 0; --i) call.args.emplace_back(params->rgvarg[i - 1]);
    }
    // When this answers a failure, the checks below are skipped, and that failure is both returned
    // and recorded.
    HRESULT hr = kt::com::InjectedInvokeFailure(dispid, flags);
    if (SUCCEEDED(hr)) {
      const int expected = ArgumentCount(dispid);
      // The checks run in order, and the first that matches wins. A call to id 99 with two
      // arguments reports MEMBERNOTFOUND, not a count error.
      if (riid != IID_NULL)
        hr = DISP_E_UNKNOWNINTERFACE;
      else if (!params)
        hr = E_INVALIDARG;
      else if (expected < 0)
        hr = DISP_E_MEMBERNOTFOUND;
      else if (params->cNamedArgs != 0)
        hr = DISP_E_NONAMEDARGS;
      else if (static_cast<int>(params->cArgs) != expected)
        hr = DISP_E_BADPARAMCOUNT;
      else
        hr = S_OK;
    }
    (void)lcid;
    (void)excepInfo;
    (void)argErr;
    // Every member answers no value, so the result is left empty on success and failure alike.
    if (result) VariantInit(result);
    call.result = hr;
    CallLog& log = Log();
    std::lock_guard<std::mutex> g(log.lock);
    log.calls.push_back(std::move(call));
    return hr;
  }
};

}  // namespace

kt::com::ClassRegistration RegisterSkinControl() {
  return kt::com::RegisterProcessClass({kSkinClsid, kSkinProgId, kt::com::CreatorOf<SkinControl>()});
}

std::vector<SkinCall> SkinCalls() {
  CallLog& log = Log();
  std::lock_guard<std::mutex> g(log.lock);
  // Returns a copy taken under the lock, so the caller can read it while other calls keep
  // appending.
  return log.calls;
}

void ClearSkinCalls() {
  CallLog& log = Log();
  std::lock_guard<std::mutex> g(log.lock);
  log.calls.clear();
}

}  // namespace kt::skin
