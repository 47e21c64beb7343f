// Calling IDispatch members with arguments in their natural order.
#include "com/invoke.h"

#include <vector>

namespace kt::com {

// args[0] is the first parameter in natural order.
HRESULT Invoke(IDispatch* object, DISPID dispid, WORD flags, VARIANT* result, std::span<const VARIANT> args,
               EXCEPINFO* excepInfo, UINT* argErr) {
  // Cleared before anything else, so result is empty on every failure, a null object included; it
  // must already hold a valid VARIANT.
  if (result) VariantClear(result);
  if (!object) return E_POINTER;
  // DISPPARAMS wants the last argument first; the copies are shallow, the arguments stay the caller's.
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  DISPID putId = DISPID_PROPERTYPUT;
  DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
  // For a property put, the last natural argument becomes rgvarg[0] and is named
  // DISPID_PROPERTYPUT. Args {index, value} become rgvarg {value, index}, and the named slot
  // refers to value.
  if ((flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) && !reversed.empty()) {
    params.rgdispidNamedArgs = &putId;
    params.cNamedArgs = 1;
  }
  // The object always gets a non-null argErr to write to.
  UINT errorArg = 0;
  return object->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, excepInfo,
                        argErr ? argErr : &errorArg);
}

HRESULT Invoke(IDispatch* object, DISPID dispid, WORD flags, VARIANT* result,
               std::initializer_list<Variant> args) {
  std::vector<VARIANT> plain(args.begin(), args.end());  // shallow: the Variants keep ownership
  // plain outlives the inner call, which only reads it.
  return Invoke(object, dispid, flags, result, std::span<const VARIANT>(plain));
}

HRESULT GetDispId(IDispatch* object, std::string_view name, DISPID* dispid) {
  if (!object || !dispid) return E_POINTER;
  // GetIDsOfNames wants UTF-16. One name is looked up, with no parameter names.
  std::u16string wide = Utf16FromAnsi(name);
  LPOLESTR names[1] = {wide.data()};
  return object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, dispid);
}

HRESULT InvokeByName(IDispatch* object, std::string_view name, WORD flags, VARIANT* result,
                     std::initializer_list<Variant> args) {
  // Cleared even when the name lookup fails.
  if (result) VariantClear(result);
  DISPID dispid = DISPID_UNKNOWN;
  // A lookup failure is returned unchanged, and the object is not invoked.
  if (HRESULT hr = GetDispId(object, name, &dispid); FAILED(hr)) return hr;
  return Invoke(object, dispid, flags, result, args);
}

HRESULT CreateDispatch(std::string_view progId, ComPtr<IDispatch>* out) {
  if (!out) return E_POINTER;
  // Emptied first, so out is empty on every failure.
  out->Reset();
  std::u16string wide = Utf16FromAnsi(progId);
  CLSID clsid{};
  if (HRESULT hr = CLSIDFromProgID(wide.c_str(), &clsid); FAILED(hr)) return hr;
  ComPtr<IUnknown> unknown;
  HRESULT hr =
      CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, unknown.ReleaseAndGetVoidAddressOf());
  if (FAILED(hr)) return hr;
  return unknown->QueryInterface(IID_IDispatch, out->ReleaseAndGetVoidAddressOf());
}

}  // namespace kt::com
