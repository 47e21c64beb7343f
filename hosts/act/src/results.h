// Small helpers for the host's automation members: results and arguments.
#pragma once

#include <string>
#include <string_view>

#include "com/disp_args.h"
#include "com/variant_value.h"

namespace kt::act_host {

inline HRESULT TextResult(VARIANT* result, std::string_view text) {
  kt::com::Variant(text).Detach(result);
  return S_OK;
}

inline HRESULT LongResult(VARIANT* result, long value) {
  result->vt = VT_I4;
  result->lVal = static_cast<LONG>(value);
  return S_OK;
}

inline HRESULT ShortResult(VARIANT* result, int value) {
  result->vt = VT_I2;
  result->iVal = static_cast<SHORT>(value);
  return S_OK;
}

inline HRESULT BoolResult(VARIANT* result, bool value) {
  result->vt = VT_BOOL;
  result->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  return S_OK;
}

// An object, or the null object callers test for.
inline HRESULT ObjectResult(VARIANT* result, IDispatch* object) {
  result->vt = VT_DISPATCH;
  result->pdispVal = object;
  if (object) object->AddRef();
  return S_OK;
}

}  // namespace kt::act_host
