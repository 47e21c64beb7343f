// VARIANT life cycle: initialise, clear, copy.
#include "win32/variant.h"

#include "variant_internal.h"
#include "win32/dispatch.h"
#include "win32/safearray.h"

namespace kt::com::internal {

// VT_EMPTY and VT_NULL are absent, so they cannot be array elements, though a variant may hold
// them bare.
bool ValidElementType(VARTYPE vt) {
  switch (vt) {
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_DATE:
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_ERROR:
    case VT_BOOL:
    case VT_VARIANT:
    case VT_UNKNOWN:
    case VT_UI1:
      return true;
    default:
      return false;
  }
}

// Only VT_ARRAY and VT_BYREF may be set beside the base kind. Example: VT_ARRAY|VT_BYREF|VT_I4
// passes and VT_BYREF|VT_NULL fails. A bare VT_VARIANT also fails, because it is valid only as a
// reference or as an array's element kind.
bool ValidVariantType(VARTYPE vt) {
  VARTYPE base = vt & VT_TYPEMASK;
  VARTYPE flags = vt & ~VT_TYPEMASK;
  if ((flags & ~(VT_ARRAY | VT_BYREF)) != 0) return false;
  if (base == VT_EMPTY || base == VT_NULL) return flags == 0;
  if (base == VT_VARIANT) return flags != 0;
  return ValidElementType(base);
}

HRESULT Deref(const VARIANT& in, VARIANT* view) {
  if (!ValidVariantType(in.vt)) return DISP_E_BADVARTYPE;
  VariantInit(view);
  if (!(in.vt & VT_BYREF)) {
    *view = in;
    return S_OK;
  }
  if (!in.byref) return E_INVALIDARG;
  VARTYPE vt = in.vt & ~VT_BYREF;
  // A variant reached by reference must hold its value directly, which keeps the view to one
  // level.
  if (vt == VT_VARIANT) {
    const VARIANT& inner = *in.pvarVal;
    if ((inner.vt & VT_BYREF) || !ValidVariantType(inner.vt)) return E_INVALIDARG;
    *view = inner;
    return S_OK;
  }
  view->vt = vt;
  // vt still carries VT_ARRAY here, so VT_BYREF|VT_ARRAY|VT_VARIANT skips the VT_VARIANT branch
  // above and arrives here as an array of variants.
  if (vt & VT_ARRAY) {
    view->parray = *in.pparray;
    return S_OK;
  }
  switch (vt) {
    case VT_I2:
      view->iVal = *in.piVal;
      break;
    case VT_I4:
      view->lVal = *in.plVal;
      break;
    case VT_R4:
      view->fltVal = *in.pfltVal;
      break;
    case VT_R8:
      view->dblVal = *in.pdblVal;
      break;
    case VT_DATE:
      view->date = *in.pdate;
      break;
    case VT_BSTR:
      view->bstrVal = *in.pbstrVal;
      break;
    case VT_DISPATCH:
      view->pdispVal = *in.ppdispVal;
      break;
    case VT_ERROR:
      view->scode = *in.pscode;
      break;
    case VT_BOOL:
      view->boolVal = *in.pboolVal;
      break;
    case VT_UNKNOWN:
      view->punkVal = *in.ppunkVal;
      break;
    case VT_UI1:
      view->bVal = *in.pbVal;
      break;
    default:
      return DISP_E_BADVARTYPE;
  }
  return S_OK;
}

}  // namespace kt::com::internal

using kt::com::internal::ValidVariantType;

void VariantInit(VARIANTARG* pvarg) {
  if (!pvarg) return;
  pvarg->vt = VT_EMPTY;
  pvarg->wReserved1 = pvarg->wReserved2 = pvarg->wReserved3 = 0;
  pvarg->llReserved = 0;
}

// A by-reference variant owns nothing, so only its kind is reset. If destroying an array fails,
// the variant is left as it was and the error is returned. Ending in VariantInit makes a second
// clear do nothing.
HRESULT VariantClear(VARIANTARG* pvarg) {
  if (!pvarg) return E_INVALIDARG;
  if (!ValidVariantType(pvarg->vt)) return DISP_E_BADVARTYPE;
  if (!(pvarg->vt & VT_BYREF)) {
    if (pvarg->vt & VT_ARRAY) {
      if (pvarg->parray) {
        if (HRESULT hr = SafeArrayDestroy(pvarg->parray); FAILED(hr)) return hr;
      }
    } else if (pvarg->vt == VT_BSTR) {
      SysFreeString(pvarg->bstrVal);
    } else if (pvarg->vt == VT_DISPATCH || pvarg->vt == VT_UNKNOWN) {
      if (pvarg->punkVal) pvarg->punkVal->Release();
    }
  }
  VariantInit(pvarg);
  return S_OK;
}

namespace {

// A deep copy of a variant that is not VT_BYREF (or is copied as a reference).
HRESULT CopyValue(const VARIANT& src, VARIANT* out) {
  // out is emptied first, so after a failed copy the caller holds a variant it can clear or drop.
  // The BSTR copy uses the stored length, which keeps embedded NULs. Interfaces are shared by
  // AddRef rather than duplicated, and by-reference values keep the same pointers.
  VariantInit(out);
  VARIANT copy = src;
  if (!(src.vt & VT_BYREF)) {
    if (src.vt & VT_ARRAY) {
      copy.parray = nullptr;
      if (src.parray) {
        if (HRESULT hr = SafeArrayCopy(src.parray, &copy.parray); FAILED(hr)) return hr;
      }
    } else if (src.vt == VT_BSTR) {
      if (src.bstrVal) {
        copy.bstrVal = SysAllocStringLen(src.bstrVal, SysStringLen(src.bstrVal));
        if (!copy.bstrVal) return E_OUTOFMEMORY;
      }
    } else if (src.vt == VT_DISPATCH || src.vt == VT_UNKNOWN) {
      if (src.punkVal) src.punkVal->AddRef();
    }
  }
  *out = copy;
  return S_OK;
}

// value is owned on entry. If dest cannot be cleared, value is cleared instead so that its copy is
// not leaked, and dest stays as it was.
HRESULT Replace(VARIANT* dest, const VARIANT& value) {
  if (HRESULT hr = VariantClear(dest); FAILED(hr)) {
    VARIANT doomed = value;
    VariantClear(&doomed);
    return hr;
  }
  *dest = value;
  return S_OK;
}

}  // namespace

HRESULT VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc) {
  if (!pvargDest || !pvargSrc) return E_INVALIDARG;
  // Copying a variant onto itself would make a deep copy and then free the original; returning
  // early avoids that work.
  if (pvargDest == pvargSrc) return S_OK;
  if (!ValidVariantType(pvargSrc->vt)) return DISP_E_BADVARTYPE;
  VARIANT copy;
  if (HRESULT hr = CopyValue(*pvargSrc, &copy); FAILED(hr)) return hr;
  return Replace(pvargDest, copy);
}

// The source is read through one level of VT_BYREF first, so dest gets an owned copy of the
// referenced value and never a reference. The borrowed view is copied, not cleared.
HRESULT VariantCopyInd(VARIANT* pvarDest, const VARIANTARG* pvargSrc) {
  if (!pvarDest || !pvargSrc) return E_INVALIDARG;
  VARIANT view;
  if (HRESULT hr = kt::com::internal::Deref(*pvargSrc, &view); FAILED(hr)) return hr;
  VARIANT copy;
  if (HRESULT hr = CopyValue(view, &copy); FAILED(hr)) return hr;
  return Replace(pvarDest, copy);
}
