// Helpers shared by the VARIANT and SAFEARRAY functions.
#pragma once

#include "win32/safearray.h"
#include "win32/variant.h"

namespace kt::com::internal {

// True for a kind a VARIANT may hold (with VT_ARRAY and VT_BYREF as allowed).
bool ValidVariantType(VARTYPE vt);
// True for an element kind a SAFEARRAY may hold.
bool ValidElementType(VARTYPE vt);

// A borrowed view of the value a variant holds, read through VT_BYREF (one
// level; a reference to a reference is E_INVALIDARG). The view owns nothing
// and must not be cleared.
HRESULT Deref(const VARIANT& in, VARIANT* view);

}  // namespace kt::com::internal

namespace kt::com::internal {

// The local date and time of a DATE, rounded to the second; false outside
// the years 100 to 9999.
bool DateToSystemTime(DATE date, SYSTEMTIME* out);

}  // namespace kt::com::internal
