// A spy between the client and the ACT! host's objects: every call the
// client makes passes through it (the objects a call answers are wrapped in
// turn), so tests see which members were called, and in what state the
// client was at that moment.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "com/object.h"
#include "win32/comptr.h"

struct ActCallLog {
  std::vector<DISPID> calls;
  // Runs before each call is passed on.
  std::function<void(DISPID)> before;

  int Count(DISPID dispid) const {
    int n = 0;
    for (DISPID d : calls) n += d == dispid;
    return n;
  }
};

class ActSpy : public kt::com::ComObject<IDispatch> {
 public:
  ActSpy(ComPtr<IDispatch> inner, std::shared_ptr<ActCallLog> log)
      : inner_(std::move(inner)), log_(std::move(log)) {}

  static ComPtr<IDispatch> Wrap(ComPtr<IDispatch> inner, const std::shared_ptr<ActCallLog>& log) {
    return kt::com::Make<ActSpy>(std::move(inner), log);
  }

  HRESULT GetTypeInfoCount(UINT* count) override { return inner_->GetTypeInfoCount(count); }
  HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override {
    return inner_->GetTypeInfo(index, lcid, info);
  }
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override {
    return inner_->GetIDsOfNames(riid, names, count, lcid, ids);
  }
  HRESULT Invoke(DISPID dispid, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excepInfo, UINT* argErr) override {
    log_->calls.push_back(dispid);
    if (log_->before) log_->before(dispid);
    const HRESULT hr = inner_->Invoke(dispid, riid, lcid, flags, params, result, excepInfo, argErr);
    if (SUCCEEDED(hr) && result && result->vt == VT_DISPATCH && result->pdispVal) {
      ComPtr<IDispatch> inner;
      inner.Attach(result->pdispVal);
      result->pdispVal = Wrap(std::move(inner), log_).Detach();
    }
    return hr;
  }

 private:
  ComPtr<IDispatch> inner_;
  std::shared_ptr<ActCallLog> log_;
};
