// Implementing IDispatch from a table of members.
//
//   class Calculator : public kt::com::DispatchObject<IDispatch> {
//    public:
//     Calculator() {
//       Members().Method("Add", 1, 2, 2, [](const DispArgs& a, VARIANT* result) { ... });
//       Members().Property("Name", 2, getter, putter);
//     }
//   };
//
// A member has a name (found by GetIDsOfNames without regard to case), a
// dispatch id, and up to three handlers: a method, a property get and a
// property put, each with its range of positional arguments (a put's value
// not counted). Invoke applies the automation rules:
//   - riid other than IID_NULL: DISP_E_UNKNOWNINTERFACE; no DISPPARAMS: E_INVALIDARG;
//   - unknown dispatch id, or no handler for the flags: DISP_E_MEMBERNOTFOUND
//     (a table set to AcceptUnknown answers S_OK instead, as event sinks do);
//   - DISPATCH_METHOD | DISPATCH_PROPERTYGET (as Basic calls) runs the method
//     when there is one, else the get;
//   - a put needs its value as the one named argument DISPID_PROPERTYPUT
//     (DISP_E_PARAMNOTFOUND otherwise); other named arguments: DISP_E_NONAMEDARGS;
//   - more arguments than the member takes: DISP_E_BADPARAMCOUNT; fewer than
//     it needs: DISP_E_BADPARAMCOUNT too (a missing optional argument is passed
//     as VT_ERROR DISP_E_PARAMNOTFOUND, which counts as passed);
//   - the handler's result goes to pVarResult (a handler always gets a
//     variable, whether the caller wants the result or not);
//   - an exception thrown by a handler ends as DISP_E_EXCEPTION with its text
//     in EXCEPINFO; nothing is thrown to the caller.
// Before all that, Invoke consults the failure hook (com/failure.h).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "com/disp_args.h"
#include "com/object.h"

namespace kt::com {

class DispatchTable {
 public:
  using Handler = std::function<HRESULT(const DispArgs& args, VARIANT* result)>;
  using PutHandler = std::function<HRESULT(const DispArgs& args, const VARIANT& value)>;

  struct Member {
    std::string name;
    DISPID dispid;
    Handler method;
    UINT methodMin = 0, methodMax = 0;
    Handler get;
    UINT getMin = 0, getMax = 0;
    PutHandler put;
    UINT putMin = 0, putMax = 0;
  };

  // Adds (or extends) a method taking minArgs to maxArgs arguments.
  DispatchTable& Method(std::string_view name, DISPID dispid, UINT minArgs, UINT maxArgs, Handler handler);
  // Adds (or extends) a property without arguments; either handler may be empty.
  DispatchTable& Property(std::string_view name, DISPID dispid, Handler get, PutHandler put = {});
  // A property with arguments (an indexed property).
  DispatchTable& Indexed(std::string_view name, DISPID dispid, UINT minArgs, UINT maxArgs, Handler get,
                         PutHandler put = {});
  // Unknown dispatch ids answer S_OK instead of DISP_E_MEMBERNOTFOUND.
  void AcceptUnknown(bool accept) { accept_unknown_ = accept; }

  const Member* Find(DISPID dispid) const;
  const Member* Find(std::string_view name) const;

  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, DISPID* ids) const;
  HRESULT Invoke(DISPID dispid, REFIID riid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excepInfo, UINT* argErr) const;

 private:
  Member& Entry(std::string_view name, DISPID dispid);

  std::vector<Member> members_;
  bool accept_unknown_ = false;
};

// ComObject whose IDispatch is served by a DispatchTable. The first listed
// interface must be IDispatch or extend it.
template <class First, class... Rest>
class DispatchObject : public ComObject<First, Rest...> {
 public:
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    return table_.GetIDsOfNames(riid, names, count, ids);
  }
  HRESULT Invoke(DISPID dispid, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excepInfo, UINT* argErr) override {
    if (HRESULT hr = InjectedInvokeFailure(dispid, flags); FAILED(hr)) return hr;
    return table_.Invoke(dispid, riid, flags, params, result, excepInfo, argErr);
  }

 protected:
  DispatchTable& Members() { return table_; }

 private:
  DispatchTable table_;
};

}  // namespace kt::com
