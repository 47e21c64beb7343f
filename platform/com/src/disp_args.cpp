// DispArgs: typed access to an Invoke's positional arguments.
#include "com/disp_args.h"

#include "variant_internal.h"

namespace kt::com {

// `count_` is the number of positional arguments only. For example, a property put with cArgs 2
// and cNamedArgs 1 has one positional argument. The subtraction requires cNamedArgs <= cArgs,
// which DispatchTable::Invoke checks before building a DispArgs.
DispArgs::DispArgs(const DISPPARAMS& params, UINT* argErr)
    : rgvarg_(params.rgvarg),
      total_(params.cArgs),
      count_(params.cArgs - params.cNamedArgs),
      arg_err_(argErr) {}

// An index past the positional arguments yields null, which Missing treats as an absent argument.
const VARIANT* DispArgs::Raw(UINT i) const { return i < count_ ? &rgvarg_[Slot(i)] : nullptr; }

bool DispArgs::Missing(UINT i) const {
  const VARIANT* v = Raw(i);
  return !v || (v->vt == VT_ERROR && v->scode == DISP_E_PARAMNOTFOUND);
}

HRESULT DispArgs::Fail(UINT i, HRESULT hr) const {
  // `argErr` receives the rgvarg slot rather than the positional index. It is written only for an
  // index in range.
  if (arg_err_ && i < count_) *arg_err_ = Slot(i);
  return hr;
}

HRESULT DispArgs::Get(UINT i, VARTYPE vt, VARIANT* out) const {
  // `out` is initialised first, so it is always safe to clear, even after a failure.
  VariantInit(out);
  if (Missing(i)) return Fail(i, DISP_E_PARAMNOTOPTIONAL);
  HRESULT hr = VariantChangeType(out, Raw(i), 0, vt);
  // Only overflow keeps its own code; every other conversion failure is reported as a type
  // mismatch. For example, 70000 asked as I2 gives DISP_E_OVERFLOW, and "abc" asked as I4 gives
  // DISP_E_TYPEMISMATCH.
  if (FAILED(hr)) return Fail(i, hr == DISP_E_OVERFLOW ? hr : DISP_E_TYPEMISMATCH);
  return S_OK;
}

namespace {

// One scalar field of a converted argument.
template <class T>
HRESULT GetScalar(const DispArgs& args, UINT i, VARTYPE vt, T VARIANT::*field, T* out) {
  // Scalar kinds own nothing, so the converted VARIANT needs no clearing.
  VARIANT v;
  if (HRESULT hr = args.Get(i, vt, &v); FAILED(hr)) return hr;
  *out = v.*field;
  return S_OK;
}

}  // namespace

HRESULT DispArgs::GetLong(UINT i, LONG* out) const { return GetScalar(*this, i, VT_I4, &VARIANT::lVal, out); }

HRESULT DispArgs::GetShort(UINT i, SHORT* out) const {
  return GetScalar(*this, i, VT_I2, &VARIANT::iVal, out);
}

HRESULT DispArgs::GetBool(UINT i, bool* out) const {
  VARIANT_BOOL value = VARIANT_FALSE;
  HRESULT hr = GetScalar(*this, i, VT_BOOL, &VARIANT::boolVal, &value);
  // Any nonzero VARIANT_BOOL reads as true, not only VARIANT_TRUE.
  if (SUCCEEDED(hr)) *out = value != VARIANT_FALSE;
  return hr;
}

HRESULT DispArgs::GetDate(UINT i, DATE* out) const {
  return GetScalar(*this, i, VT_DATE, &VARIANT::date, out);
}

HRESULT DispArgs::GetText(UINT i, std::u16string* out) const {
  VARIANT v;
  if (HRESULT hr = Get(i, VT_BSTR, &v); FAILED(hr)) return hr;
  // The text is copied out of the converted BSTR before the BSTR is freed.
  out->assign(BstrView(v.bstrVal));
  VariantClear(&v);
  return S_OK;
}

HRESULT DispArgs::GetAnsi(UINT i, std::string* out) const {
  std::u16string text;
  if (HRESULT hr = GetText(i, &text); FAILED(hr)) return hr;
  *out = AnsiFromUtf16(text);
  return S_OK;
}

HRESULT DispArgs::GetDispatch(UINT i, ComPtr<IDispatch>* out) const {
  VARIANT v;
  if (HRESULT hr = Get(i, VT_DISPATCH, &v); FAILED(hr)) return hr;
  // Attach takes over the reference the conversion produced, with no extra AddRef. That is why `v`
  // is not cleared.
  out->Attach(v.pdispVal);
  return S_OK;
}

HRESULT DispArgs::GetUnknown(UINT i, ComPtr<IUnknown>* out) const {
  VARIANT v;
  if (HRESULT hr = Get(i, VT_UNKNOWN, &v); FAILED(hr)) return hr;
  out->Attach(v.punkVal);
  return S_OK;
}

// The array is handed out as-is, not copied, and stays owned by the argument. Any argument that is
// not an array is a type mismatch; nothing is converted.
HRESULT DispArgs::GetArray(UINT i, SAFEARRAY** out) const {
  *out = nullptr;
  if (Missing(i)) return Fail(i, DISP_E_PARAMNOTOPTIONAL);
  VARIANT view;
  if (FAILED(internal::Deref(*Raw(i), &view)) || !(view.vt & VT_ARRAY) || !view.parray) {
    return Fail(i, DISP_E_TYPEMISMATCH);
  }
  *out = view.parray;
  return S_OK;
}

HRESULT DispArgs::OptionalLong(UINT i, LONG fallback, LONG* out) const {
  // A missing optional argument takes the fallback. A present one must still convert, or the call
  // fails.
  if (Missing(i)) {
    *out = fallback;
    return S_OK;
  }
  return GetLong(i, out);
}

HRESULT DispArgs::OptionalText(UINT i, std::u16string_view fallback, std::u16string* out) const {
  if (Missing(i)) {
    out->assign(fallback);
    return S_OK;
  }
  return GetText(i, out);
}

// The value is written into a by-reference argument, which must be VT_BYREF with a non-null
// pointer. A VARIANT target takes a copy, which first clears what it held. Any other target is
// converted to the referenced kind and then stored.
HRESULT DispArgs::SetRef(UINT i, const VARIANT& value) const {
  const VARIANT* arg = Raw(i);
  if (!arg || !(arg->vt & VT_BYREF) || !arg->byref) return Fail(i, DISP_E_TYPEMISMATCH);
  VARTYPE vt = arg->vt & ~VT_BYREF;
  if (vt == VT_VARIANT) return VariantCopy(arg->pvarVal, &value);
  VARIANT converted;
  VariantInit(&converted);
  HRESULT hr = VariantChangeType(&converted, &value, 0, vt);
  if (FAILED(hr)) return Fail(i, DISP_E_TYPEMISMATCH);
  // The referenced storage takes the new value; what it held before is freed.
  if (vt & VT_ARRAY) {
    // The array previously held by reference is destroyed before the converted array replaces it.
    SafeArrayDestroy(*arg->pparray);
    *arg->pparray = converted.parray;
    return S_OK;
  }
  switch (vt) {
    case VT_I2:
      *arg->piVal = converted.iVal;
      break;
    case VT_I4:
      *arg->plVal = converted.lVal;
      break;
    case VT_UI1:
      *arg->pbVal = converted.bVal;
      break;
    case VT_BOOL:
      *arg->pboolVal = converted.boolVal;
      break;
    case VT_DATE:
      *arg->pdate = converted.date;
      break;
    case VT_ERROR:
      *arg->pscode = converted.scode;
      break;
    case VT_BSTR:
      SysFreeString(*arg->pbstrVal);
      *arg->pbstrVal = converted.bstrVal;
      break;
    case VT_DISPATCH:
    case VT_UNKNOWN:
      // DISPATCH and UNKNOWN share `ppunkVal` through the union. The old reference is released
      // before the new one is stored.
      if (*arg->ppunkVal) (*arg->ppunkVal)->Release();
      *arg->ppunkVal = converted.punkVal;
      break;
    default:
      // A referenced kind with no case here, such as VT_R8, has its converted value freed and is
      // reported as a mismatch.
      VariantClear(&converted);
      return Fail(i, DISP_E_TYPEMISMATCH);
  }
  return S_OK;
}

}  // namespace kt::com
